// The transforms of nd.hpp done by hand, in the order nd.hpp states, from
// fft, fft_2d and the real 1D and 2D transforms with lines copied out one at
// a time: what the tests compare fft_axis, fft_nd, rfft_nd and irfft_nd
// with, bit for bit.
#pragma once

#include <algorithm>
#include <complex>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fft/fft_path_detail.hpp"
#include "fft/nd.hpp"
#include "fft/real_fft.hpp"
#include "support.hpp"

namespace latfft::test {

using C = std::complex<double>;
using Shape = std::vector<std::size_t>;

inline std::size_t count_of(const Shape& s)
{
    std::size_t n = 1;
    for (const std::size_t d : s) {
        n *= d;
    }
    return n;
}

inline std::vector<C> points(std::size_t count, std::uint64_t seed, Kind kind)
{
    const std::vector<double> d = generate(2 * count, seed, kind);
    std::vector<C> z(count);
    std::copy(d.begin(), d.end(), reinterpret_cast<double*>(z.data()));
    return z;
}

inline std::vector<double> doubles(const std::vector<C>& z)
{
    const auto* first = reinterpret_cast<const double*>(z.data());
    return std::vector<double>(first, first + 2 * z.size());
}

inline std::string text(const Shape& s)
{
    std::string t = "(";
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (k > 0) {
            t += ", ";
        }
        t += std::to_string(s[k]);
    }
    return t + ")";
}

// The lines along `axis`: line (o, i), for o < outer and i < stride,
// starts at element o * n * stride + i and has its points `stride` apart.
struct Lines {
    std::size_t outer, n, stride;
};

inline Lines lines_along(const Shape& shape, std::size_t axis)
{
    Lines l{1, shape[axis], 1};
    for (std::size_t k = 0; k < axis; ++k) {
        l.outer *= shape[k];
    }
    for (std::size_t k = axis + 1; k < shape.size(); ++k) {
        l.stride *= shape[k];
    }
    return l;
}

// One test instance per engine path, the reference included, skipped where
// the CPU lacks the path.
class EachPath : public ::testing::TestWithParam<fft_detail::FftPath> {
protected:
    void SetUp() override
    {
        if (!fft_detail::path_available(GetParam())) {
            GTEST_SKIP() << fft_detail::path_name(GetParam()) << " is not available";
        }
    }
};

inline std::string path_name(const ::testing::TestParamInfo<fft_detail::FftPath>& param)
{
    return fft_detail::path_name(param.param);
}

// fft_axis done by hand: every line along `axis` copied out, transformed by
// fft on its own workspace and copied back.
inline std::vector<C> lines_by_hand(std::vector<C> x, const Shape& shape, std::size_t axis,
                                    int direction)
{
    const auto [outer, n, stride] = lines_along(shape, axis);
    FftWorkspace ws;
    std::vector<C> line(n);
    for (std::size_t o = 0; o < outer; ++o) {
        for (std::size_t i = 0; i < stride; ++i) {
            C* base = x.data() + o * n * stride + i;
            for (std::size_t j = 0; j < n; ++j) {
                line[j] = base[j * stride];
            }
            fft(line, direction, ws);
            for (std::size_t j = 0; j < n; ++j) {
                base[j * stride] = line[j];
            }
        }
    }
    return x;
}

// fft_nd done by hand: fft_2d of every plane, then the lines along axes
// d-3 .. 0.
inline std::vector<C> fft_nd_by_hand(std::vector<C> x, const Shape& shape, int direction)
{
    const std::size_t d = shape.size();
    FftWorkspace ws;
    if (d == 1) {
        fft(x, direction, ws);
        return x;
    }
    const std::size_t plane = shape[d - 2] * shape[d - 1];
    for (std::size_t p = 0; p < x.size() / plane; ++p) {
        fft_2d(std::span<C>(x).subspan(p * plane, plane), shape[d - 2], shape[d - 1], direction,
               ws);
    }
    for (std::size_t a = d - 2; a-- > 0;) {
        x = lines_by_hand(x, shape, a, direction);
    }
    return x;
}

inline Shape half_of(Shape s)
{
    s.back() = s.back() / 2 + 1;
    return s;
}

// rfft_nd done by hand: rfft_2d of every plane, then the lines of the
// complex array along axes d-3 .. 0.
inline std::vector<C> rfft_nd_by_hand(const std::vector<double>& in, const Shape& shape)
{
    const std::size_t d = shape.size();
    const Shape half = half_of(shape);
    std::vector<C> out(count_of(half));
    FftWorkspace ws;
    if (d == 1) {
        rfft(in, out, ws);
        return out;
    }
    const std::size_t plane = shape[d - 2] * shape[d - 1], hplane = half[d - 2] * half[d - 1];
    for (std::size_t p = 0; p < in.size() / plane; ++p) {
        rfft_2d(std::span<const double>(in).subspan(p * plane, plane), shape[d - 2], shape[d - 1],
                std::span<C>(out).subspan(p * hplane, hplane), ws);
    }
    for (std::size_t a = d - 2; a-- > 0;) {
        out = lines_by_hand(out, half, a, forward);
    }
    return out;
}

inline std::vector<double> irfft_nd_by_hand(std::vector<C> in, const Shape& shape)
{
    const std::size_t d = shape.size();
    const Shape half = half_of(shape);
    std::vector<double> out(count_of(shape));
    FftWorkspace ws;
    if (d == 1) {
        irfft(in, out, ws);
        return out;
    }
    for (std::size_t a = 0; a + 2 < d; ++a) {
        in = lines_by_hand(in, half, a, backward);
    }
    const std::size_t plane = shape[d - 2] * shape[d - 1], hplane = half[d - 2] * half[d - 1];
    for (std::size_t p = 0; p < out.size() / plane; ++p) {
        irfft_2d(std::span<const C>(in).subspan(p * hplane, hplane), shape[d - 2], shape[d - 1],
                 std::span<double>(out).subspan(p * plane, plane), ws);
    }
    return out;
}

}  // namespace latfft::test
