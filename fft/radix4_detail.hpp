// The radix-4 butterfly, the last stages of the negative one-dimensional
// direction and the twiddle factors of a group, written once for any value
// type T with +, - and *: double for the scalar engine, a SIMD vector of
// several points for the others. A vector lane performs exactly the scalar
// operations, so every path rounds identically.
//
// Every operation is written out and kept in this order; each product is
// rounded before it is added (no FMA): results must match bit for bit,
// including residues of order 1e-16 and the signs of zeros.
//
// Roles: A0..A3 are the four points of a butterfly (span l apart); x0 = A0+A1,
// x1 = A0-A1, x2 = A2+A3, x3 = A2-A3; d = x0-x2, u = x1 + i*x3, v = x1 - i*x3.
// Positive direction: A0 <- x0+x2, A2 <- w2*d, A1 <- w1*u, A3 <- w3*v.
// Negative direction: A0 <- x0+x2, A2 <- conj(w2)*d, A1 <- conj(w1)*v,
// A3 <- conj(w3)*u.
//
// Everything here has internal linkage: translation units compiled for
// different instruction sets each keep their own copy, and the linker can
// never substitute one compiled for a wider unit.
#pragma once

#include <type_traits>

// For the small functions of the butterflies' inner loops, lambdas included,
// which the compiler would otherwise leave as calls.
#define LATFFT_INLINE __attribute__((always_inline))

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Group 0 has no twiddle factor, group 1 only the cosine of 45 degrees
// (table[2]); groups from 2 on read general factors.
enum class Group { zero, one, general };

template <Group G>
using GroupKind = std::integral_constant<Group, G>;

template <typename T>
struct Point {
    T r, i;
};

template <typename T>
struct Twiddles {
    T w1r, w1i, w2r, w2i, w3r, w3i;
};

// w3 = w1^3, derived from w1 and the imaginary part of w2 = w1^2 as
// 2i*Im(w2)*w1 + conj(w1).
template <typename T>
inline void derive_w3(Twiddles<T>& w, T two)
{
    const T s = two * w.w2i;
    w.w3r = w.w1r - s * w.w1i;
    w.w3i = s * w.w1r - w.w1i;
}

// Twiddle factors of group g >= 2. table[q] is the complex entry at doubles
// 2q and 2q+1. w1 = table[g]; w2 = table[g/2] for even g and
// i*table[(g-1)/2] for odd g (a quarter-circle table turned by 90 degrees).
LATFFT_INLINE inline Twiddles<double> group_twiddles(int g, const double* table)
{
    Twiddles<double> w{};
    w.w1r = table[2 * g];
    w.w1i = table[2 * g + 1];
    if (g % 2 == 0) {
        w.w2r = table[g];
        w.w2i = table[g + 1];
    } else {
        w.w2r = -1.0 * table[g];
        w.w2i = table[g - 1];
    }
    derive_w3(w, 2.0);
    return w;
}

// The one place that tells the three kinds of group apart: calls
// body(GroupKind<G>{}, w, c) with the kind of group g, its factors (zero for
// groups 0 and 1, which read none) and the cosine of 45 degrees.
template <class Body>
LATFFT_INLINE inline void with_group(int g, const double* table, Body&& body)
{
    if (g == 0) {
        body(GroupKind<Group::zero>{}, Twiddles<double>{}, 0.0);
    } else if (g == 1) {
        body(GroupKind<Group::one>{}, Twiddles<double>{}, table[2]);
    } else {
        body(GroupKind<Group::general>{}, group_twiddles(g, table), table[2]);
    }
}

template <bool Negative, Group G, typename T>
inline void butterfly(Point<T>& A0, Point<T>& A1, Point<T>& A2, Point<T>& A3, const Twiddles<T>& w,
                      T c)
{
    const T x0r = A0.r + A1.r;
    const T x0i = A0.i + A1.i;
    const T x1r = A0.r - A1.r;
    const T x1i = A0.i - A1.i;
    const T x2r = A2.r + A3.r;
    const T x2i = A2.i + A3.i;
    const T x3r = A2.r - A3.r;
    const T x3i = A2.i - A3.i;
    A0.r = x0r + x2r;
    A0.i = x0i + x2i;
    if constexpr (G == Group::zero) {
        A2.r = x0r - x2r;
        A2.i = x0i - x2i;
        const T ur = x1r - x3i;
        const T ui = x1i + x3r;
        const T vr = x1r + x3i;
        const T vi = x1i - x3r;
        if constexpr (Negative) {
            A1 = {vr, vi};
            A3 = {ur, ui};
        } else {
            A1 = {ur, ui};
            A3 = {vr, vi};
        }
    } else if constexpr (G == Group::one) {
        if constexpr (Negative) {
            A2.r = x0i - x2i;
            A2.i = x2r - x0r;
            const T vr = x1r + x3i;
            const T vi = x1i - x3r;
            A1.r = (vi + vr) * c;
            A1.i = (vi - vr) * c;
            const T p = x3i - x1r;
            const T q = x3r + x1i;
            A3.r = (p + q) * c;
            A3.i = (p - q) * c;
        } else {
            A2.r = x2i - x0i;
            A2.i = x0r - x2r;
            const T ur = x1r - x3i;
            const T ui = x1i + x3r;
            A1.r = (ur - ui) * c;
            A1.i = (ur + ui) * c;
            const T p = x3i + x1r;
            const T q = x3r - x1i;
            A3.r = (q - p) * c;
            A3.i = (q + p) * c;
        }
    } else {
        const T dr = x0r - x2r;
        const T di = x0i - x2i;
        const T ur = x1r - x3i;
        const T ui = x1i + x3r;
        const T vr = x1r + x3i;
        const T vi = x1i - x3r;
        if constexpr (Negative) {
            A2.r = w.w2r * dr + w.w2i * di;
            A2.i = w.w2r * di - w.w2i * dr;
            A1.r = w.w1r * vr + w.w1i * vi;
            A1.i = w.w1r * vi - w.w1i * vr;
            A3.r = w.w3r * ur + w.w3i * ui;
            A3.i = w.w3r * ui - w.w3i * ur;
        } else {
            A2.r = w.w2r * dr - w.w2i * di;
            A2.i = w.w2r * di + w.w2i * dr;
            A1.r = w.w1r * ur - w.w1i * ui;
            A1.i = w.w1r * ui + w.w1i * ur;
            A3.r = w.w3r * vr - w.w3i * vi;
            A3.i = w.w3r * vi + w.w3i * vr;
        }
    }
}

// A0 <- A0 + A1, A1 <- A0 - A1.
template <typename T>
inline void radix2_butterfly(Point<T>& A0, Point<T>& A1)
{
    const Point<T> a0 = A0;
    A0 = {a0.r + A1.r, a0.i + A1.i};
    A1 = {a0.r - A1.r, a0.i - A1.i};
}

// Last stages of the negative one-dimensional direction: the group-0
// butterfly and the radix-2 butterfly, storing conjugates.
template <typename T>
inline void last_radix4_conjugate(Point<T>& A0, Point<T>& A1, Point<T>& A2, Point<T>& A3)
{
    const T x0r = A0.r + A1.r;
    const T x0i = (-A0.i) - A1.i;
    const T x1r = A0.r - A1.r;
    const T x1i = (-A0.i) + A1.i;
    const T x2r = A2.r + A3.r;
    const T x2i = A2.i + A3.i;
    const T x3r = A2.r - A3.r;
    const T x3i = A2.i - A3.i;
    A0 = {x0r + x2r, x0i - x2i};
    A2 = {x0r - x2r, x0i + x2i};
    A1 = {x1r - x3i, x1i - x3r};
    A3 = {x1r + x3i, x1i + x3r};
}

template <typename T>
inline void last_radix2_conjugate(Point<T>& A0, Point<T>& A1)
{
    const Point<T> a0 = A0;
    A0 = {a0.r + A1.r, (-a0.i) - A1.i};
    A1 = {a0.r - A1.r, (-a0.i) + A1.i};
}

// The point operations that need no twiddle factor, as function objects for
// any value type.
struct Radix2 {
    template <typename T>
    void operator()(Point<T>& p0, Point<T>& p1) const
    {
        radix2_butterfly(p0, p1);
    }
};

struct Radix2Conjugate {
    template <typename T>
    void operator()(Point<T>& p0, Point<T>& p1) const
    {
        last_radix2_conjugate(p0, p1);
    }
};

struct Radix4Conjugate {
    template <typename T>
    void operator()(Point<T>& p0, Point<T>& p1, Point<T>& p2, Point<T>& p3) const
    {
        last_radix4_conjugate(p0, p1, p2, p3);
    }
};

// Scalar access to point storage.
inline Point<double> load_point(const double* p) { return {p[0], p[1]}; }
inline void store_point(double* p, const Point<double>& z)
{
    p[0] = z.r;
    p[1] = z.i;
}

// `op` on the points at A0 and A1, or at A0..A3.
template <class Op>
inline void pair_at(double* A0, double* A1, Op op)
{
    Point<double> p0 = load_point(A0), p1 = load_point(A1);
    op(p0, p1);
    store_point(A0, p0);
    store_point(A1, p1);
}

template <class Op>
inline void quad_at(double* A0, double* A1, double* A2, double* A3, Op op)
{
    Point<double> p0 = load_point(A0), p1 = load_point(A1), p2 = load_point(A2),
                  p3 = load_point(A3);
    op(p0, p1, p2, p3);
    store_point(A0, p0);
    store_point(A1, p1);
    store_point(A2, p2);
    store_point(A3, p3);
}

// One butterfly on the points at A0..A3.
template <bool Negative, Group G>
inline void butterfly_at(double* A0, double* A1, double* A2, double* A3, const Twiddles<double>& w,
                         double c)
{
    quad_at(A0, A1, A2, A3, [&](auto& p0, auto& p1, auto& p2, auto& p3) {
        butterfly<Negative, G>(p0, p1, p2, p3, w, c);
    });
}

}  // namespace
}  // namespace latfft::fft_detail
