// The radix-2 butterfly of the mixed-radix stages (plan.hpp states it):
// y0 = x0 + x1, y1 = x0 - x1, the same in both directions. Written once for
// any value type T with +, - and * (double, or a SIMD vector of points whose
// lanes each do the scalar operations). Internal linkage, as for
// radix4_detail.hpp.
#pragma once

#include "fft/radix4_detail.hpp"

namespace latfft::stages {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

using fft_detail::Point;

template <bool Backward, typename T>
LATFFT_INLINE inline void radix2_butterfly(Point<T>* x)
{
    const Point<T> x0 = x[0], x1 = x[1];
    x[0] = {x0.r + x1.r, x0.i + x1.i};
    x[1] = {x0.r - x1.r, x0.i - x1.i};
}

}  // namespace
}  // namespace latfft::stages
