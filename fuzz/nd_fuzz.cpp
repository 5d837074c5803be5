// Fuzzes the transforms along axes (nd.hpp): fft_axis, fft_nd, rfft_nd and
// irfft_nd of any shape of rank 1 to 8 (small), any axis, either direction,
// with any data, on 1 to 4 threads, and now and then a misuse (an axis out
// of range, a dimension of 0, a span one value short). Every call runs on
// every engine path: each line of fft_axis must be the bits of fft of that
// line copied out; every path and thread count must give the reference
// path's single-thread bits; a misuse must throw std::invalid_argument and
// leave the data as it was.
#include <complex>
#include <span>
#include <stdexcept>
#include <vector>

#include "fft/nd.hpp"
#include "fuzz_support.hpp"

using namespace latfft;
using namespace latfft::fuzz;

namespace {

using C = std::complex<double>;

enum class Kind { axis, nd, rfft_nd, irfft_nd };

struct Call {
    Kind kind;
    std::vector<std::size_t> shape;
    std::size_t axis;
    int direction;
    int threads;
};

std::size_t product(const std::vector<std::size_t>& s, std::size_t from, std::size_t to)
{
    std::size_t p = 1;
    for (std::size_t k = from; k < to; ++k) {
        p *= s[k];
    }
    return p;
}

std::vector<C> points_of(const std::vector<double>& d, std::size_t n)
{
    std::vector<C> z(n);
    for (std::size_t i = 0; i < n; ++i) {
        z[i] = {d[2 * i], d[2 * i + 1]};
    }
    return z;
}

std::vector<double> doubles_of(const std::vector<C>& v)
{
    std::vector<double> d;
    for (const C& z : v) {
        d.push_back(z.real());
        d.push_back(z.imag());
    }
    return d;
}

std::size_t spectrum_size(const std::vector<std::size_t>& shape)
{
    return product(shape, 0, shape.size() - 1) * (shape.back() / 2 + 1);
}

std::vector<double> run(const Call& c, const std::vector<double>& input, FftWorkspace& ws)
{
    const std::size_t n = product(c.shape, 0, c.shape.size());
    switch (c.kind) {
    case Kind::axis:
    case Kind::nd: {
        std::vector<C> z = points_of(input, n);
        c.kind == Kind::axis ? fft_axis(z, c.shape, c.axis, c.direction, ws)
                             : fft_nd(z, c.shape, c.direction, ws);
        return doubles_of(z);
    }
    case Kind::rfft_nd: {
        const std::vector<double> x(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<C> out(spectrum_size(c.shape));
        rfft_nd(x, out, c.shape, ws);
        return doubles_of(out);
    }
    case Kind::irfft_nd: {
        const std::vector<C> in = points_of(input, spectrum_size(c.shape));
        std::vector<double> out(n);
        irfft_nd(in, out, c.shape, ws);
        if (!same_bits(doubles_of(in).data(), input.data(), static_cast<int>(2 * in.size()))) {
            fail("irfft_nd wrote its input");
        }
        return out;
    }
    }
    return {};
}

// fft_axis by hand: each line copied out and transformed by fft alone.
std::vector<double> axis_by_hand(const Call& c, const std::vector<double>& input)
{
    const std::size_t outer = product(c.shape, 0, c.axis), len = c.shape[c.axis];
    const std::size_t stride = product(c.shape, c.axis + 1, c.shape.size());
    std::vector<C> z = points_of(input, outer * len * stride);
    FftWorkspace ws;
    std::vector<C> line(len);
    for (std::size_t o = 0; o < outer; ++o) {
        for (std::size_t i = 0; i < stride; ++i) {
            for (std::size_t j = 0; j < len; ++j) {
                line[j] = z[(o * len + j) * stride + i];
            }
            fft(line, c.direction, ws);
            for (std::size_t j = 0; j < len; ++j) {
                z[(o * len + j) * stride + i] = line[j];
            }
        }
    }
    return doubles_of(z);
}

// A misuse of the call must be refused with its data untouched.
void expect_refused(Call c, std::uint8_t how, FftWorkspace& ws)
{
    const std::size_t n = product(c.shape, 0, c.shape.size());
    std::size_t span = c.kind == Kind::irfft_nd ? spectrum_size(c.shape) : n;
    if (how % 3 == 0) {
        c.axis = c.shape.size() + how % 5;  // out of range (fft_axis only)
        c.kind = Kind::axis;
    } else if (how % 3 == 1) {
        c.shape[how % c.shape.size()] = 0;
    } else {
        span -= 1;
    }
    std::vector<C> z(span, C(1.5, -2.5));
    std::vector<double> x(c.kind == Kind::irfft_nd ? n : span, 0.5);
    std::vector<C> half(c.kind == Kind::irfft_nd ? span : spectrum_size(c.shape), C(0.25, 1.0));
    const std::vector<C> z0 = z, half0 = half;
    const std::vector<double> x0 = x;
    bool threw = false;
    try {
        switch (c.kind) {
        case Kind::axis: fft_axis(z, c.shape, c.axis, c.direction, ws); break;
        case Kind::nd: fft_nd(z, c.shape, c.direction, ws); break;
        case Kind::rfft_nd: rfft_nd(x, half, c.shape, ws); break;
        case Kind::irfft_nd: irfft_nd(half, x, c.shape, ws); break;
        }
    } catch (const std::invalid_argument&) {
        threw = true;
    }
    if (!threw) {
        fail("a misuse was not refused");
    }
    if (z != z0 || half != half0 || x != x0) {
        fail("a refused call wrote its data");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Reader in(bytes, size);
    const int count = 1 + in.byte() % 4;
    FftWorkspace shared;
    const std::vector<fft_detail::FftPath> paths = available_paths();
    for (int k = 0; k < count && !in.empty(); ++k) {
        const std::uint8_t head = in.byte();
        Call c{};
        c.kind = static_cast<Kind>(head % 4);
        const std::size_t rank = 1 + in.byte() % max_rank;
        // At most 2^14 points (the size where the threads start): every
        // dimension from 1 to 64, cut down to fit.
        std::size_t points = 1;
        for (std::size_t r = 0; r < rank; ++r) {
            std::size_t d = 1 + in.byte() % 64;
            while (d > 1 && points * d > (std::size_t{1} << 14)) {
                d /= 2;
            }
            c.shape.push_back(d);
            points *= d;
        }
        c.axis = in.byte() % rank;
        c.direction = (head & 0x10) != 0 ? forward : backward;
        c.threads = 1 + (head >> 5) % 4;
        if ((head & 0x80) != 0 && (head & 0x40) != 0) {
            expect_refused(c, in.byte(), shared);
            continue;
        }
        const std::vector<double> input = in.doubles(2 * points, (head & 0x04) == 0);
        std::vector<double> first;
        for (const fft_detail::FftPath p : paths) {
            fft_detail::ScopedPath forced(p);
            FftWorkspace threaded;
            threaded.set_threads(c.threads);
            const std::vector<double> got = run(c, input, shared);
            const std::vector<double> again = run(c, input, threaded);
            if (!same_bits(got.data(), again.data(), static_cast<int>(got.size()))) {
                fail("threads or a used workspace changed the bits");
            }
            if (c.kind == Kind::axis) {
                const std::vector<double> want = axis_by_hand(c, input);
                if (!same_bits(got.data(), want.data(), static_cast<int>(got.size()))) {
                    fail("a line of fft_axis differs from fft of that line");
                }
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
