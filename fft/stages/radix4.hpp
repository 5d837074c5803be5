// The radix-4 butterfly of the mixed-radix stages (plan.hpp states it; not
// the power-of-two engine's butterfly of radix4_detail.hpp). Roles:
// t1 = x0 + x2, t2 = x0 - x2, t3 = x1 + x3, t4 = x1 - x3; y0 = t1 + t3,
// y2 = t1 - t3, y1 = t2 + s i t4, y3 = t2 - s i t4 with s the direction.
// Written once for any value type T. Internal linkage, as for
// radix4_detail.hpp.
#pragma once

#include "fft/radix4_detail.hpp"

namespace latfft::stages {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

using fft_detail::Point;

template <bool Backward, typename T>
LATFFT_INLINE inline void radix4_butterfly(Point<T>* x)
{
    const T t1r = x[0].r + x[2].r;
    const T t1i = x[0].i + x[2].i;
    const T t2r = x[0].r - x[2].r;
    const T t2i = x[0].i - x[2].i;
    const T t3r = x[1].r + x[3].r;
    const T t3i = x[1].i + x[3].i;
    const T t4r = x[1].r - x[3].r;
    const T t4i = x[1].i - x[3].i;
    x[0] = {t1r + t3r, t1i + t3i};
    x[2] = {t1r - t3r, t1i - t3i};
    if constexpr (Backward) {
        x[1] = {t2r - t4i, t2i + t4r};
        x[3] = {t2r + t4i, t2i - t4r};
    } else {
        x[1] = {t2r + t4i, t2i - t4r};
        x[3] = {t2r - t4i, t2i + t4r};
    }
}

}  // namespace
}  // namespace latfft::stages
