// The radix-8 butterfly of the mixed-radix stages (plan.hpp states it): a
// radix-2 step over the pairs (j, j + 4), a radix-4 butterfly of the sums
// for the even outputs, and for the odd ones the differences rotated by the
// eighth roots (b1 and b3 by one 45-degree product each, b2 and the rotated
// b3 by s i, which is a swap of parts) before a radix-4 butterfly. Written
// once for any value type T (double, or a SIMD vector of points whose lanes
// each do the scalar operations). Internal linkage, as for radix4_detail.hpp.
//
// c8 is the cosine of unit_root(1, 8), which is also its sine.
#pragma once

#include "fft/radix4_detail.hpp"

namespace latfft::stages {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

using fft_detail::Point;

// a + s i b (plus) and a - s i b (minus), part by part, s = +1 for Backward.
template <bool Backward, typename T>
LATFFT_INLINE inline Point<T> plus_si(Point<T> a, Point<T> b)
{
    if constexpr (Backward) {
        return {a.r - b.i, a.i + b.r};
    } else {
        return {a.r + b.i, a.i - b.r};
    }
}

template <bool Backward, typename T>
LATFFT_INLINE inline Point<T> minus_si(Point<T> a, Point<T> b)
{
    if constexpr (Backward) {
        return {a.r + b.i, a.i - b.r};
    } else {
        return {a.r - b.i, a.i + b.r};
    }
}

// b times exp(s i pi / 4): ((br - bi) c8, (br + bi) c8) for s = +1 and
// ((br + bi) c8, (bi - br) c8) for s = -1.
template <bool Backward, typename T>
LATFFT_INLINE inline Point<T> eighth_turn(Point<T> b, T c8)
{
    if constexpr (Backward) {
        return {(b.r - b.i) * c8, (b.r + b.i) * c8};
    } else {
        return {(b.r + b.i) * c8, (b.i - b.r) * c8};
    }
}

template <bool Backward, typename T>
LATFFT_INLINE inline void radix8_butterfly(Point<T>* x, T c8)
{
    Point<T> a[4], b[4];
    for (int j = 0; j < 4; ++j) {
        a[j] = {x[j].r + x[j + 4].r, x[j].i + x[j + 4].i};
        b[j] = {x[j].r - x[j + 4].r, x[j].i - x[j + 4].i};
    }
    // The even outputs: the radix-4 butterfly of a0..a3.
    const Point<T> t1{a[0].r + a[2].r, a[0].i + a[2].i};
    const Point<T> t2{a[0].r - a[2].r, a[0].i - a[2].i};
    const Point<T> t3{a[1].r + a[3].r, a[1].i + a[3].i};
    const Point<T> t4{a[1].r - a[3].r, a[1].i - a[3].i};
    x[0] = {t1.r + t3.r, t1.i + t3.i};
    x[4] = {t1.r - t3.r, t1.i - t3.i};
    x[2] = plus_si<Backward>(t2, t4);
    x[6] = minus_si<Backward>(t2, t4);
    // The odd outputs.
    const Point<T> d1 = eighth_turn<Backward>(b[1], c8);
    const Point<T> d3 = eighth_turn<Backward>(b[3], c8);
    const Point<T> u1 = plus_si<Backward>(b[0], b[2]);
    const Point<T> u2 = minus_si<Backward>(b[0], b[2]);
    const Point<T> v1 = plus_si<Backward>(d1, d3);
    const Point<T> v2 = minus_si<Backward>(d1, d3);
    x[1] = {u1.r + v1.r, u1.i + v1.i};
    x[5] = {u1.r - v1.r, u1.i - v1.i};
    x[3] = plus_si<Backward>(u2, v2);
    x[7] = minus_si<Backward>(u2, v2);
}

}  // namespace
}  // namespace latfft::stages
