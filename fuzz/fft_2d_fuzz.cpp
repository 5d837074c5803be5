// Fuzzes complex_fft_2d over shapes of up to 4096 points (either dimension
// may be 1), on one pair of work arrays of exactly the header's lengths for
// the largest call, shared with one-dimensional calls. Every call runs on
// every engine path; all must agree to the bit with each other and with
// fresh arrays, and a single row must equal the one-dimensional transform.
#include "fuzz_support.hpp"

using namespace latfft;
using namespace latfft::fuzz;

namespace {

struct Call {
    int n1, n2;  // n1 = 0: a one-dimensional call of n2 doubles
    int direction;
    bool rebuild;
    bool finite;
};

int rows_of(const Call& c) { return c.n1 == 0 ? 1 : c.n1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Reader in(bytes, size);
    const int count = 1 + in.byte() % 4;
    std::vector<Call> calls;
    int iw_len = 2;
    int table_len = 0;
    for (int c = 0; c < count; ++c) {
        const std::uint8_t shape = in.byte();
        const std::uint8_t flags = in.byte();
        const int log_rows = shape % 13;                        // n1 up to 4096
        const int log_points = (shape / 13) % (13 - log_rows);  // n1 * points <= 4096
        Call call{1 << log_rows, 2 << log_points, static_cast<int>(in.u32()), (flags & 1) != 0,
                  (flags & 2) == 0};
        if ((flags & 4) != 0) {
            call.n1 = 0;  // a one-dimensional call on the same work arrays
        }
        const int need_iw =
            call.n1 == 0 ? fft_int_work_length(call.n2) : fft_2d_int_work_length(call.n1, call.n2);
        const int need_table = call.n1 == 0 ? fft_twiddle_table_length(call.n2)
                                            : fft_2d_twiddle_table_length(call.n1, call.n2);
        iw_len = need_iw > iw_len ? need_iw : iw_len;
        table_len = need_table > table_len ? need_table : table_len;
        calls.push_back(call);
    }
    PathWork work(iw_len, table_len);
    const std::vector<fft_detail::FftPath>& paths = work.paths;
    std::vector<std::unique_ptr<int[]>>& iw = work.int_work;
    std::vector<std::unique_ptr<double[]>>& table = work.table;

    for (const Call& call : calls) {
        const int rows = rows_of(call);
        const int total = rows * call.n2;
        const std::vector<double> input = in.doubles(static_cast<std::size_t>(total), call.finite);
        std::unique_ptr<double[]> first;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            if (call.rebuild) {
                iw[p][0] = 0;
            }
            // Every row in a block of its own: rows may lie anywhere.
            std::vector<std::unique_ptr<double[]>> row_blocks;
            std::vector<double*> row_table;
            for (int r = 0; r < rows; ++r) {
                row_blocks.push_back(exact_block<double>(call.n2, input.data() + r * call.n2));
                row_table.push_back(row_blocks.back().get());
            }
            if (call.n1 == 0) {
                fft_detail::complex_fft_on(paths[p], call.n2, call.direction, row_table[0],
                                           iw[p].get(), table[p].get());
            } else {
                fft_detail::complex_fft_2d_on(paths[p], call.n1, call.n2, call.direction,
                                              row_table.data(), iw[p].get(), table[p].get());
            }
            auto result = exact_block<double>(total);
            for (int r = 0; r < rows; ++r) {
                std::memcpy(result.get() + r * call.n2, row_table[static_cast<std::size_t>(r)],
                            sizeof(double) * static_cast<std::size_t>(call.n2));
            }
            if (call.n1 > 0) {
                // Fresh arrays of exactly this shape's lengths.
                auto fresh_iw = exact_block<int>(fft_2d_int_work_length(call.n1, call.n2));
                auto fresh_table =
                    exact_block<double>(fft_2d_twiddle_table_length(call.n1, call.n2));
                fresh_iw[0] = 0;
                auto b = exact_block<double>(total, input.data());
                std::vector<double*> b_rows;
                for (int r = 0; r < rows; ++r) {
                    b_rows.push_back(b.get() + r * call.n2);
                }
                fft_detail::complex_fft_2d_on(paths[p], call.n1, call.n2, call.direction,
                                              b_rows.data(), fresh_iw.get(), fresh_table.get());
                if (!same_bits(result.get(), b.get(), total)) {
                    fail("a reused larger table differs from fresh arrays");
                }
            }
            if (call.n1 == 1) {
                // One row: the one-dimensional transform, bit for bit with +1,
                // as values with -1 (only the sign of a zero may differ).
                auto one_iw = exact_block<int>(fft_int_work_length(call.n2));
                auto one_table = exact_block<double>(fft_twiddle_table_length(call.n2));
                one_iw[0] = 0;
                auto c = exact_block<double>(call.n2, input.data());
                fft_detail::complex_fft_on(paths[p], call.n2, call.direction, c.get(), one_iw.get(),
                                           one_table.get());
                const bool ok = call.direction >= 0 ? same_bits(result.get(), c.get(), call.n2)
                                                    : same_values(result.get(), c.get(), call.n2);
                if (!ok) {
                    fail("a single row differs from the one-dimensional transform");
                }
            }
            if (first == nullptr) {
                first = std::move(result);
            } else if (!same_bits(result.get(), first.get(), total)) {
                fail("an engine path differs from the reference");
            }
        }
        if (call.n1 > 0 && call.finite && finite(input)) {
            auto y = exact_block<double>(total, input.data());
            std::vector<double*> y_rows;
            for (int r = 0; r < rows; ++r) {
                y_rows.push_back(y.get() + r * call.n2);
            }
            complex_fft_2d(call.n1, call.n2, 1, y_rows.data(), iw[0].get(), table[0].get());
            complex_fft_2d(call.n1, call.n2, -1, y_rows.data(), iw[0].get(), table[0].get());
            if (!round_trip_ok(input, y.get(), total / 2)) {
                fail("+1 then -1 is not n1 * n2/2 times the input");
            }
        }
    }
    return 0;
}
