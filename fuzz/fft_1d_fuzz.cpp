// Fuzzes complex_fft: a sequence of calls on one pair of work arrays whose
// lengths are exactly what the header asks for the largest call, with
// growing and shrinking sizes, any direction, any data and forced rebuilds.
// Every call runs on every engine path with that path's own copy of the work
// arrays; all must agree to the bit with each other and with fresh arrays.
#include "fuzz_support.hpp"

using namespace latfft;
using namespace latfft::fuzz;

namespace {

struct Call {
    int n;
    int direction;
    bool rebuild;
    bool finite;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Reader in(bytes, size);
    const int count = 1 + in.byte() % 4;
    std::vector<Call> calls;
    int largest = 2;
    for (int c = 0; c < count; ++c) {
        const std::uint8_t shape = in.byte();
        Call call{1 << (1 + shape % 16), static_cast<int>(in.u32()), (shape & 0x20) != 0,
                  (shape & 0x40) == 0};
        largest = call.n > largest ? call.n : largest;
        calls.push_back(call);
    }
    const int iw_len = fft_int_work_length(largest);
    const int table_len = fft_twiddle_table_length(largest);
    PathWork work(iw_len, table_len);
    const std::vector<fft_detail::FftPath>& paths = work.paths;
    std::vector<std::unique_ptr<int[]>>& iw = work.int_work;
    std::vector<std::unique_ptr<double[]>>& table = work.table;
    for (const Call& call : calls) {
        const std::vector<double> input = in.doubles(static_cast<std::size_t>(call.n), call.finite);
        std::unique_ptr<double[]> first;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            if (call.rebuild) {
                iw[p][0] = 0;
            }
            auto a = exact_block<double>(call.n, input.data());
            fft_detail::complex_fft_on(paths[p], call.n, call.direction, a.get(), iw[p].get(),
                                       table[p].get());
            // Fresh arrays of exactly this call's lengths.
            auto fresh_iw = exact_block<int>(fft_int_work_length(call.n));
            auto fresh_table = exact_block<double>(fft_twiddle_table_length(call.n));
            fresh_iw[0] = 0;
            auto b = exact_block<double>(call.n, input.data());
            fft_detail::complex_fft_on(paths[p], call.n, call.direction, b.get(), fresh_iw.get(),
                                       fresh_table.get());
            if (!same_bits(a.get(), b.get(), call.n)) {
                fail("a reused larger table differs from fresh arrays");
            }
            if (first == nullptr) {
                first = std::move(a);
            } else if (!same_bits(a.get(), first.get(), call.n)) {
                fail("an engine path differs from the reference");
            }
        }
        if (call.finite && finite(input)) {
            auto y = exact_block<double>(call.n, input.data());
            complex_fft(call.n, 1, y.get(), iw[0].get(), table[0].get());
            complex_fft(call.n, -1, y.get(), iw[0].get(), table[0].get());
            if (!round_trip_ok(input, y.get(), call.n / 2)) {
                fail("+1 then -1 is not N times the input");
            }
        }
    }
    return 0;
}
