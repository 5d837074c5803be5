// The odd-radix butterfly of the mixed-radix stages, in the symmetric form
// plan.hpp states (sums a_j and differences b_j of the points j and p - j,
// then each output pair from one real and one imaginary combination): radix
// 3, 5 and 7 are its instances with P fixed at compile time, and every other
// odd prime up to bluestein_prime_bound takes it with P = 0 and the radix
// at run time. Written once for any value type T (double, or a SIMD vector
// of points whose lanes each do the scalar operations). Internal linkage,
// as for radix4_detail.hpp.
//
// c[u] and t[u] (u < p) are the radix's constants: c[u] the real part of
// unit_root(u, p), t[u] its imaginary part for the backward direction and
// 0 minus it for the forward one, so that one formula serves both.
#pragma once

#include <cstddef>

#include "fft/plan.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft::stages {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

using fft_detail::Point;

// The largest radix the butterfly takes.
inline constexpr int max_odd_radix = detail::bluestein_prime_bound;

template <int P, typename T>
LATFFT_INLINE inline void odd_butterfly(Point<T>* x, int radix, const T* c, const T* t)
{
    constexpr std::size_t cap = (P > 0 ? P : max_odd_radix) / 2 + 1;
    const auto p = static_cast<std::size_t>(P > 0 ? P : radix);
    const std::size_t h = (p - 1) / 2;
    Point<T> a[cap], b[cap];
    for (std::size_t j = 1; j <= h; ++j) {
        a[j] = {x[j].r + x[p - j].r, x[j].i + x[p - j].i};
        b[j] = {x[j].r - x[p - j].r, x[j].i - x[p - j].i};
    }
    const Point<T> x0 = x[0];
    T y0r = x0.r, y0i = x0.i;
    for (std::size_t j = 1; j <= h; ++j) {
        y0r = y0r + a[j].r;
        y0i = y0i + a[j].i;
    }
    x[0] = {y0r, y0i};
    for (std::size_t k = 1; k <= h; ++k) {
        T rr = x0.r, ri = x0.i;
        T qr = t[k] * b[1].r;
        T qi = t[k] * b[1].i;
        rr = rr + c[k] * a[1].r;
        ri = ri + c[k] * a[1].i;
        std::size_t u = k;  // (j k) mod p
        for (std::size_t j = 2; j <= h; ++j) {
            u += k;
            if (u >= p) {
                u -= p;
            }
            rr = rr + c[u] * a[j].r;
            ri = ri + c[u] * a[j].i;
            qr = qr + t[u] * b[j].r;
            qi = qi + t[u] * b[j].i;
        }
        x[k] = {rr - qi, ri + qr};
        x[p - k] = {rr + qi, ri - qr};
    }
}

}  // namespace
}  // namespace latfft::stages
