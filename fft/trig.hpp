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
// `quarter_pi` is the double nearest pi/4; the tables' angles are formed from
// it in the orders their headers state.
#pragma once

#include <stdexcept>

#include "fft/trig_detail.hpp"

namespace latfft {

inline constexpr double quarter_pi = 0x1.921fb54442d18p-1;
inline constexpr double max_trig_angle = 0x1p30;

inline CosSin correctly_rounded_cos_sin(double angle)
{
    if (!(angle > -max_trig_angle && angle < max_trig_angle)) {
        throw std::invalid_argument("correctly_rounded_cos_sin: the angle must be finite and "
                                    "below 2^30 in magnitude");
    }
    return trig_detail::cos_sin(angle);
}

}  // namespace latfft
