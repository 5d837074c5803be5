// Fuzzes the C++ layer: a sequence of calls of fft, fft_2d, rfft, irfft,
// rfft_2d and irfft_2d at any size (powers of two and not), on one workspace
// that grows and whose chirp-table cache fills and evicts, with any data and
// now and then a span of the wrong length. Every call runs on every engine
// path, and on a fresh workspace: all must agree to the bit. A wrong span
// must throw std::invalid_argument and leave the data as it was.
#include <complex>
#include <span>
#include <stdexcept>

#include "fft/real_fft.hpp"
#include "fft/workspace.hpp"
#include "fuzz_support.hpp"

using namespace latfft;
using namespace latfft::fuzz;

namespace {

using C = std::complex<double>;

enum class Kind { fft, fft_2d, rfft, irfft, rfft_2d, irfft_2d };

struct Call {
    Kind kind;
    std::size_t rows, cols;  // rows is 1 for the 1D kinds
    int direction;
    bool wrong_span;  // one value short
};

std::vector<double> doubles_of(const std::vector<C>& v)
{
    std::vector<double> d;
    for (const C& z : v) {
        d.push_back(z.real());
        d.push_back(z.imag());
    }
    return d;
}

// The call on `ws`, as doubles (the output's storage).
std::vector<double> run(const Call& c, const std::vector<double>& input, FftWorkspace& ws)
{
    const std::size_t half = c.rows * (c.cols / 2 + 1);
    switch (c.kind) {
    case Kind::fft:
    case Kind::fft_2d: {
        std::vector<C> z(c.rows * c.cols);
        for (std::size_t i = 0; i < z.size(); ++i) {
            z[i] = {input[2 * i], input[2 * i + 1]};
        }
        c.kind == Kind::fft ? fft(z, c.direction, ws) : fft_2d(z, c.rows, c.cols, c.direction, ws);
        return doubles_of(z);
    }
    case Kind::rfft:
    case Kind::rfft_2d: {
        const std::vector<double> x(input.begin(),
                                    input.begin() + static_cast<std::ptrdiff_t>(c.rows * c.cols));
        std::vector<C> out(half);
        c.kind == Kind::rfft ? rfft(x, out, ws) : rfft_2d(x, c.rows, c.cols, out, ws);
        return doubles_of(out);
    }
    case Kind::irfft:
    case Kind::irfft_2d: {
        std::vector<C> in(half);
        for (std::size_t i = 0; i < half; ++i) {
            in[i] = {input[2 * i], input[2 * i + 1]};
        }
        const std::vector<C> before = in;
        std::vector<double> out(c.rows * c.cols);
        c.kind == Kind::irfft ? irfft(in, out, ws) : irfft_2d(in, c.rows, c.cols, out, ws);
        if (!same_bits(doubles_of(in).data(), doubles_of(before).data(),
                       static_cast<int>(2 * half))) {
            fail("an inverse real transform wrote its input");
        }
        return out;
    }
    }
    return {};
}

// A span one value short must be refused before anything is written.
void expect_refused(const Call& c, FftWorkspace& ws)
{
    const std::size_t n = c.rows * c.cols;
    std::vector<C> z(n > 1 ? n - 1 : 0, C(1.5, -2.5));
    const std::vector<C> before = z;
    std::vector<double> x(n > 1 ? n - 1 : 0, 0.5);
    bool threw = false;
    try {
        switch (c.kind) {
        case Kind::fft: fft_2d(z, c.rows, c.cols, c.direction, ws); break;
        case Kind::fft_2d: fft_2d(z, c.rows, c.cols, c.direction, ws); break;
        case Kind::rfft:
        case Kind::rfft_2d: rfft_2d(x, c.rows, c.cols, z, ws); break;
        case Kind::irfft:
        case Kind::irfft_2d: irfft_2d(z, c.rows, c.cols, x, ws); break;
        }
    } catch (const std::invalid_argument&) {
        threw = true;
    }
    if (!threw) {
        fail("a span of the wrong length was not refused");
    }
    if (z != before) {
        fail("a refused call wrote its data");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Reader in(bytes, size);
    const int count = 1 + in.byte() % 6;
    FftWorkspace shared;
    const std::vector<fft_detail::FftPath> paths = available_paths();
    for (int k = 0; k < count && !in.empty(); ++k) {
        const std::uint8_t shape = in.byte();
        Call c{};
        c.kind = static_cast<Kind>(shape % 6);
        const bool two_d =
            c.kind == Kind::fft_2d || c.kind == Kind::rfft_2d || c.kind == Kind::irfft_2d;
        c.rows = two_d ? 1 + in.byte() % 48 : 1;
        c.cols = 1 + (static_cast<std::size_t>(in.byte()) << 8 | in.byte()) % (two_d ? 64 : 3000);
        c.direction = (shape & 0x40) != 0 ? forward : backward;
        c.wrong_span = (shape & 0x80) != 0 && c.rows * c.cols > 1;
        if (c.wrong_span) {
            expect_refused(c, shared);
            continue;
        }
        const std::vector<double> input = in.doubles(2 * c.rows * c.cols, (shape & 0x20) == 0);
        std::vector<double> first;
        for (const fft_detail::FftPath p : paths) {
            fft_detail::ScopedPath forced(p);
            const std::vector<double> got = run(c, input, shared);
            FftWorkspace fresh;
            const std::vector<double> again = run(c, input, fresh);
            if (!same_bits(got.data(), again.data(), static_cast<int>(got.size()))) {
                fail("a used workspace differs from a fresh one");
            }
            if (first.empty()) {
                first = got;
            } else if (!same_bits(got.data(), first.data(), static_cast<int>(got.size()))) {
                fail("an engine path differs from the reference");
            }
        }
    }
    return 0;
}
