// The library's cosines and sines: the twiddle table, the real-input split
// table and the chirp of other lengths take every factor from here.
//
// correctly_rounded_cos_sin(x) returns cos x and sin x of the double x (taken
// as the exact rational number it stores, in radians), each rounded to the
// nearest double. That is a property of the mathematical functions alone, so
// the factors are the same bits whatever the C library, the CPU or the
// compiler: the routine calls no maths library, uses only integer operations
// and separately rounded double adds and multiplies (compiled, as the whole
// library is, with no contraction), and holds its constants as data.
//
// The guarantee holds for every double x with |x| < 2^30 (`max_trig_angle`);
// the library needs [0, 2 pi). A NaN, an infinity or a larger |x| throws
// std::invalid_argument. Safe to call from any number of threads.
//
// `quarter_pi` (declared with CosSin in trig_detail.hpp) is the double
// nearest pi/4; the tables' angles are formed from it in the orders their
// headers state.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "fft/trig_detail.hpp"

namespace latfft {

inline CosSin correctly_rounded_cos_sin(double angle)
{
    if (!(angle > -max_trig_angle && angle < max_trig_angle)) {
        throw std::invalid_argument("correctly_rounded_cos_sin: the angle must be finite and "
                                    "below 2^30 in magnitude");
    }
    return trig_detail::cos_sin(angle);
}

// cos and sin of 2 pi u / n, for 0 <= u < n <= 2^40, from the one angle of
// the first octant that the symmetries of the circle map to it, so that every
// factor is as accurate as one of [0, pi/4] and exact where the value is 0 or
// +-1. The factors of the transforms of lengths that are not powers of two
// come from here. In this order:
//   q = 8u, o = q / n (the octant, 0..7, integer division), e = q - o n;
//   r = e for even o, n - e for odd o (so 0 <= r <= n);
//   b = (r * p) / n, each operation rounded, p = quarter_pi, and
//   (c, s) = correctly_rounded_cos_sin(b), except that s = c when r = n
//   (the angle is an odd multiple of pi/4, and both parts come from the
//   cosine, so that the eight such factors agree in magnitude);
//   then, with m = the quadrant (o + 1) / 2 mod 4 and t = s for even o and
//   0 - s for odd o:
//     m = 0: (c, t)    m = 1: (0 - t, c)    m = 2: (0 - c, 0 - t)    m = 3: (t, 0 - c).
// A negation is written 0 - x, which makes an exact zero +0.
inline CosSin unit_root(std::uint64_t u, std::uint64_t n)
{
    if (!(u < n && n <= (std::uint64_t{1} << 40))) {
        throw std::invalid_argument("unit_root: u must be below n, and n at most 2^40");
    }
    const std::uint64_t q = 8 * u;
    const std::uint64_t o = q / n;
    const std::uint64_t e = q - o * n;
    const bool odd = (o % 2) != 0;
    const std::uint64_t r = odd ? n - e : e;
    const double b = (static_cast<double>(r) * quarter_pi) / static_cast<double>(n);
    const CosSin f = trig_detail::cos_sin(b);
    const double c = f.cos;
    const double sine = r == n ? f.cos : f.sin;
    const double t = odd ? 0.0 - sine : sine;
    switch (((o + 1) / 2) % 4) {
    case 0: return {c, t};
    case 1: return {0.0 - t, c};
    case 2: return {0.0 - c, 0.0 - t};
    default: return {t, 0.0 - c};
    }
}

}  // namespace latfft
