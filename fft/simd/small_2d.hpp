// The two-dimensional transform of small shapes on eight-lane vectors:
// n1 rows (a multiple of 8, at most small_2d_max_points) of P points (8 to
// small_2d_max_points), the whole transform in two passes of straight-line
// code whose batches of eight rows or columns are held in registers.
//
//   rows     eight rows at a time, one row per lane: four points of each of
//            the eight rows (one vector each) go through an 8 x 8 lane
//            transpose, so that each vector pair holds one point of all
//            eight rows; the points land in bit-reversed order and run
//            every row stage there; transposed back, each run of eight
//            points of a row is stored where it came from as the column
//            pass reads it: its real parts, then its imaginary parts (no
//            shuffle is needed to take them apart again);
//   columns  eight neighbouring columns at a time, one column per lane:
//            row j is read into slot rev(j), where the row permutation
//            would have put it, so that no row moves; every column stage
//            runs there and the result is written to the rows,
//            interleaved again, in natural order. From 32 rows on, the
//            stages run in two passes over the batch (see "Columns in two
//            passes over a block" below), which also serve the general
//            passes' 128 rows (simd/passes_2d.hpp).
//
// The stages are those of the power-of-two plans of P and n1 points under
// the conjugate_factors policy (power_of_two_plan.hpp) with the lengths
// known at compile time, as straight-line code on registers; the factors of every general group are
// broadcast once per call (the same values with_group forms). Each lane performs exactly the scalar
// operations of its own row or column, in the reference engine's order
// (fft_2d.cpp): the results have its bits.
//
// Shapes this small stay on the calling thread (they are far below the 2D
// threshold of engine.hpp). Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#ifdef __AVX__
#include <immintrin.h>
#endif

#include "fft/power_of_two_plan.hpp"
#include "fft/radix4_detail.hpp"
#include "fft/simd/lines.hpp"

// GCC 12 reports the deliberately undefined passthrough of the intrinsics'
// unmasked forms (_mm512_undefined_pd) as used uninitialized in functions
// as long as these; nothing here reads an unset value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// The longest rows and columns these passes take, unrolled completely: a
// batch is then at most 64 vector pairs, and a longer one gains nothing over
// the general passes.
constexpr int small_2d_max_points = 64;

// What the passes ask of the vectors: eight lanes, an 8 x 8 lane transpose
// and unaligned full-width loads and stores.
template <class V>
concept TransposesRows = TransposesEight<V> && requires(const double* p, double* q, V x)
{
    {
        V::loadu(p)
        } -> std::same_as<V>;
    V::storeu(q, x);
};

// Whether the shape of n1 rows of `points` points takes these passes.
template <class V>
constexpr bool small_2d_fits(int n1, int points)
{
    return TransposesRows<V> && n1 % 8 == 0 && n1 <= small_2d_max_points && points >= 8 &&
           points <= small_2d_max_points;
}

// rev(j) over the bits of N (a power of two), for every j < N; indexed with
// a constant, it folds to one.
template <int N>
struct BitReversal {
    int at[static_cast<std::size_t>(N)] = {};
    constexpr BitReversal()
    {
        for (int j = 0; j < N; ++j) {
            int r = 0;
            for (int bit = 1, top = N / 2; bit < N; bit *= 2, top /= 2) {
                r |= (j & bit) != 0 ? top : 0;
            }
            at[j] = r;
        }
    }
};
template <int N>
inline constexpr BitReversal<N> bit_reversal{};

// body(std::integral_constant<int, i>{}) for i = 0 .. N - 1, unrolled.
template <int N, class Body>
LATFFT_INLINE inline void for_each_index(Body&& body)
{
    [&]<int... I>(std::integer_sequence<int, I...>) LATFFT_INLINE
    {
        (body(std::integral_constant<int, I>{}), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// The butterfly of group g (0, 1 or general with held[g]) on q[0], q[l],
// q[2l], q[3l].
template <class V, bool Negative>
LATFFT_INLINE inline void group_butterfly(Point<V>* q, int l, int g, const Twiddles<V>* held, V c)
{
    if (g == 0) {
        butterfly<Negative, Group::zero>(q[0], q[l], q[2 * l], q[3 * l], Twiddles<V>{}, V{});
    } else if (g == 1) {
        butterfly<Negative, Group::one>(q[0], q[l], q[2 * l], q[3 * l], Twiddles<V>{}, c);
    } else {
        butterfly<Negative, Group::general>(q[0], q[l], q[2 * l], q[3 * l], held[g], c);
    }
}

// Every stage of the conjugate_factors plan of N points on a buffer in
// bit-reversed order: radix-4 stages of span 1, 4, ... with group 0 (no
// factor), group 1 (the cosine of 45 degrees, c) and the general groups
// (held[g], g >= 2), then the radix-4 stage of group 0 or the radix-2
// stage, as lane_stages (lines.hpp) runs them. The stages before the last
// (spans 1 and 4 up to 64 points) run block by block of 16 points, which
// they never cross: fewer points are live at once. The schedule, apart from
// the points: group(at, l, g) for the butterfly of group g on the slots at,
// at + l, at + 2l, at + 3l of a stage before the last, then last(j, span,
// radix4) for the last stage's on j, j + span (, j + 2 span, j + 3 span).
template <bool Negative, int N, class GroupBody, class LastBody>
LATFFT_INLINE inline void fixed_stage_butterflies(GroupBody&& group, LastBody&& last)
{
    constexpr PowerOfTwoPlan plan =
        power_of_two_plan(N, SignPolicy::conjugate_factors, Negative ? -1 : 1);
    static_assert(plan.conjugated_factors() == Negative && !plan.conjugated_last());
    constexpr int block = std::min(N, 16);
    static_assert(plan.count() == 1 || 4 * plan.stage(plan.count() - 2).span <= block);
    for_each_index<N / block>([&](auto m) LATFFT_INLINE {
        for_each_index<plan.count() - 1>([&](auto k) LATFFT_INLINE {
            const int l = 1 << (2 * k);
            // Butterfly i of the stage: group i / l, position i % l in it.
            for_each_index<block / 4>([&](auto t) LATFFT_INLINE {
                const int i = m * block / 4 + t;
                group(4 * l * (i / l) + i % l, l, i / l);
            });
        });
    });
    constexpr PowerOfTwoStage final_stage = plan.last();
    for_each_index<final_stage.span>([&](auto j) LATFFT_INLINE {
        last(j, std::integral_constant<int, final_stage.span>{},
             std::bool_constant<final_stage.kind == StageKind::radix4_last>{});
    });
}

template <class V, bool Negative, int N>
LATFFT_INLINE inline void fixed_lane_stages(Point<V>* b, const Twiddles<V>* held, V c)
{
    fixed_stage_butterflies<Negative, N>(
        [&](int at, int l, int g)
            LATFFT_INLINE { group_butterfly<V, Negative>(b + at, l, g, held, c); },
        [&](auto j, auto span, auto radix4) LATFFT_INLINE {
            if constexpr (decltype(radix4)::value) {
                butterfly<Negative, Group::zero>(b[j], b[j + span], b[j + 2 * span],
                                                 b[j + 3 * span], Twiddles<V>{}, V{});
            } else {
                radix2_butterfly(b[j], b[j + span]);
            }
        });
}

// Rows rows[0..7] of P points, one row per lane (see the top of the file).
template <class V, bool Negative, int P>
void small_row_batch(double* const* rows, const Twiddles<V>* held, V c)
{
    Point<V> b[static_cast<std::size_t>(P)];  // local: the compiler keeps it in registers
    for_each_index<P / 4>([&](auto q) LATFFT_INLINE {
        const int j0 = 4 * q;
        V x[8];  // x[k]: points j0 .. j0 + 3 of row k; after the transpose, double k of each
        for (int k = 0; k < 8; ++k) {
            x[k] = V::loadu(rows[k] + 2 * j0);
        }
        V::transpose(x);
        for (int t = 0; t < 4; ++t) {
            b[bit_reversal<P>.at[j0 + t]] = {x[2 * t], x[2 * t + 1]};
        }
    });
    fixed_lane_stages<V, Negative, P>(b, held, c);
    // Back in the layout the column pass reads (see small_column_batch):
    // each run of 16 doubles of a row holds the real parts of its eight
    // points, then their imaginary parts, lane L of each holding point
    // packed[L], the lane order of the vectors' packed loads and stores.
    for_each_index<P / 8>([&](auto h) LATFFT_INLINE {
        constexpr int packed[8] = {0, 4, 1, 5, 2, 6, 3, 7};
        const int j0 = 8 * h;
        V re[8], im[8];
        for (int m = 0; m < 8; ++m) {
            re[m] = b[j0 + packed[m]].r;
            im[m] = b[j0 + packed[m]].i;
        }
        V::transpose(re);
        V::transpose(im);
        for (int k = 0; k < 8; ++k) {
            V::storeu(rows[k] + 2 * j0, re[k]);
            V::storeu(rows[k] + 2 * j0 + 8, im[k]);
        }
    });
}

// Columns at doubles [p, p + 16) of all N rows, one column per lane, as the
// row pass left them: the real parts of their points at p, the imaginary
// parts at p + 8, in the packed lane order; written back interleaved.
template <class V, bool Negative, int N>
void small_column_batch(double* const* a, int p, const Twiddles<V>* held, V c)
{
    Point<V> b[static_cast<std::size_t>(N)];
    for_each_index<N>([&](auto j) LATFFT_INLINE {
        Point<V>& q = b[bit_reversal<N>.at[j]];
        q.r = V::loadu(a[j] + p);
        q.i = V::loadu(a[j] + p + 8);
    });
    fixed_lane_stages<V, Negative, N>(b, held, c);
    for_each_index<N>([&](auto j) LATFFT_INLINE { V::store_packed(a[j] + p, b[j].r, b[j].i); });
}

// --- Columns in two passes over a block -------------------------------------
//
// From 32 rows on, a batch of columns goes through two passes over a buffer
// of the block instead of holding all its points at once:
//   first  the stages of span 1 and 4, sixteen slots at a time: slot s is
//          read from row rev(s); the results go to the buffer;
//   last   the stages from span 16 on (for 256 rows radix-4 of span 16 and
//          then the last, else only the last) on the points j + 16m of the
//          buffer for each j < 16, stored to rows j + 16m.
// Each pass is unrolled whole, so that every group is known at compile time.
// The butterflies, their factors and their order per point are those of
// fixed_lane_stages; only independent butterflies change places.

// The butterfly of group g on q[0], q[l], q[2l], q[3l], the factors of a
// general group from w[g] (group_twiddles).
template <class V, bool Negative>
LATFFT_INLINE inline void scalar_factor_butterfly(Point<V>* q, int l, int g,
                                                  const Twiddles<double>* w, V c)
{
    if (g == 0) {
        butterfly<Negative, Group::zero>(q[0], q[l], q[2 * l], q[3 * l], Twiddles<V>{}, V{});
    } else if (g == 1) {
        butterfly<Negative, Group::one>(q[0], q[l], q[2 * l], q[3 * l], Twiddles<V>{}, c);
    } else {
        butterfly<Negative, Group::general>(q[0], q[l], q[2 * l], q[3 * l], lane_twiddles<V>(w[g]),
                                            c);
    }
}

// The stages of span 1 (groups 4m .. 4m + 3) and span 4 (group m) on the
// sixteen slots 16m .. 16m + 15, held in q.
template <class V, bool Negative>
LATFFT_INLINE inline void first_block_stages(Point<V>* q, int m, const Twiddles<double>* w, V c)
{
    for_each_index<4>([&](auto t) LATFFT_INLINE {
        scalar_factor_butterfly<V, Negative>(q + 4 * t, 1, 4 * m + t, w, c);
    });
    for_each_index<4>(
        [&](auto j) LATFFT_INLINE { scalar_factor_butterfly<V, Negative>(q + j, 4, m, w, c); });
}

// The stages from span 16 on of the plan of N points on the points j + 16m
// (m < N / 16, any j < 16), held in q[m].
template <class V, bool Negative, int N>
LATFFT_INLINE inline void last_block_stages(Point<V>* q, const Twiddles<double>* w, V c)
{
    constexpr PowerOfTwoPlan plan =
        power_of_two_plan(N, SignPolicy::conjugate_factors, Negative ? -1 : 1);
    static_assert(plan.count() >= 3 && plan.count() <= 4 && plan.stage(1).span == 4);
    static_assert(plan.conjugated_factors() == Negative && !plan.conjugated_last());
    if constexpr (plan.count() == 4) {
        // Radix-4 of span 16: group g on q[4g .. 4g + 3].
        for_each_index<N / 64>([&](auto g) LATFFT_INLINE {
            scalar_factor_butterfly<V, Negative>(q + 4 * g, 1, g, w, c);
        });
    }
    constexpr PowerOfTwoStage last = plan.last();
    constexpr int l = last.span / 16;
    for_each_index<l>([&](auto m) LATFFT_INLINE {
        if constexpr (last.kind == StageKind::radix4_last) {
            butterfly<Negative, Group::zero>(q[m], q[m + l], q[m + 2 * l], q[m + 3 * l],
                                             Twiddles<V>{}, V{});
        } else {
            radix2_butterfly(q[m], q[m + l]);
        }
    });
}

// Slots 16m .. 16m + 15 of the block at doubles p of the N rows through the
// first two stages, into b. With Split the rows hold the block as the row
// pass leaves it (small_column_batch), else interleaved.
template <class V, bool Negative, int N, bool Split>
LATFFT_INLINE inline void first_column_stages(double* const* a, int p, int m,
                                              const Twiddles<double>* w, V c, Point<V>* b)
{
    Point<V> q[16];
    for_each_index<16>([&](auto i) LATFFT_INLINE {
        const double* at = a[bit_reversal<N>.at[16 * m + i]] + p;
        if constexpr (Split) {
            q[i] = {V::loadu(at), V::loadu(at + V::W)};
        } else {
            V::load_packed(at, q[i].r, q[i].i);
        }
    });
    first_block_stages<V, Negative>(q, m, w, c);
    for_each_index<16>([&](auto i) LATFFT_INLINE { b[16 * m + i] = q[i]; });
}

// Points j + 16m of the buffer (m < N / 16) through the stages from span 16
// on, stored interleaved to rows j + 16m.
template <class V, bool Negative, int N>
LATFFT_INLINE inline void last_column_stages(double* const* a, int p, int j,
                                             const Twiddles<double>* w, V c, const Point<V>* b)
{
    Point<V> q[static_cast<std::size_t>(N / 16)];
    for_each_index<N / 16>([&](auto m) LATFFT_INLINE { q[m] = b[j + 16 * m]; });
    last_block_stages<V, Negative, N>(q, w, c);
    for_each_index<N / 16>(
        [&](auto m) LATFFT_INLINE { V::store_packed(a[j + 16 * m] + p, q[m].r, q[m].i); });
}

// Every column stage of N rows (32 to 256) of n2 doubles, a multiple of
// 2W, in blocks of W columns; Negative is the plan's conjugated_factors.
template <class V, bool Negative, int N, bool Split>
void column_block_passes(double* const* a, int n2, const double* table)
{
    // The factors of the general groups of the first stage; every other
    // stage's are among them.
    Twiddles<double> w[static_cast<std::size_t>(N / 4)] = {};
    for (int g = 2; g < N / 4; ++g) {
        w[g] = group_twiddles(g, table);
    }
    const V c = V::broadcast(table[2]);
    Point<V> b[static_cast<std::size_t>(N)];
    for (int p = 0; p < n2; p += 2 * V::W) {
        for_each_index<N / 16>([&](auto m) LATFFT_INLINE {
            first_column_stages<V, Negative, N, Split>(a, p, m, w, c, b);
        });
        for_each_index<16>(
            [&](auto j) LATFFT_INLINE { last_column_stages<V, Negative, N>(a, p, j, w, c, b); });
    }
}

// The shapes of the general passes whose columns take column_block_passes
// after the rows' own transforms (simd/passes_2d.hpp): 128 rows of up to
// 256 points, where the two passes are faster than the column strips (at
// 256 rows they are not).
constexpr int column_blocks_max_doubles = 512;

template <class V>
constexpr bool column_blocks_fit(int n1, int n2)
{
    return V::W == 8 && n1 == 128 && n2 >= 2 * V::W && n2 % (2 * V::W) == 0 &&
           n2 <= column_blocks_max_doubles;
}

template <class V, bool Negative, int P>
void small_row_pass(double* const* a, int n1, const Twiddles<V>* held, V c)
{
    for (int r = 0; r < n1; r += 8) {
        small_row_batch<V, Negative, P>(a + r, held, c);
    }
}

template <class V, bool Negative, int N>
void small_column_pass(double* const* a, int n2, const Twiddles<V>* held, V c, const double* table)
{
    if constexpr (N >= 32) {
        column_block_passes<V, Negative, N, true>(a, n2, table);
    } else {
        for (int p = 0; p < n2; p += 16) {
            small_column_batch<V, Negative, N>(a, p, held, c);
        }
    }
}

#ifdef __AVX__
// --- Squares of 16 and 32 points on interleaved points ----------------------
//
// On four-lane vectors (AVX), rows and columns of 16 or 32 points take a
// kernel whose vectors hold two points interleaved, real and imaginary part
// side by side, as they lie in memory:
//   rows     two rows at a time: each vector holds one point of both rows,
//            read by a load of the point of the first row and an insert of
//            that of the second (the transpose is in the loads and stores);
//            the points land in bit-reversed order, run every row stage
//            there and are stored back to where they came from;
//   columns  two neighbouring columns at a time, one vector per row, read
//            into slot rev(j) from row j and written back to row j: no
//            shuffle moves a point.
// The price is an in-lane swap of the two parts wherever a butterfly takes
// i times a value or a product with a factor. The eight-lane passes above
// stay the faster ones on eight lanes: there the same kernel, on four
// points per vector, took as long or longer (its 4 x 4 transposes of
// points cost what the 8 x 8 lane transposes save).
//
// Each lane still performs its own point's operations of butterfly
// (radix4_detail.hpp) in its order. A difference a - b is formed as
// a + (-b), the negation an exact sign flip, and a product -(w * z) as
// (-w) * z: IEEE arithmetic defines both as the same value, so the results
// keep their bits (only the sign and payload of a NaN may differ, as the
// paths allow). Sums and products take their operands in either order,
// which rounds the same. No result is ever negated after it is rounded.

// Two interleaved points in AVX's four lanes.
struct InterleavedPairs {
    __m256d v;
    static constexpr int points = 2;

    static InterleavedPairs broadcast(double x) { return {_mm256_set1_pd(x)}; }
    friend InterleavedPairs operator+(InterleavedPairs a, InterleavedPairs b)
    {
        return {_mm256_add_pd(a.v, b.v)};
    }
    friend InterleavedPairs operator-(InterleavedPairs a, InterleavedPairs b)
    {
        return {_mm256_sub_pd(a.v, b.v)};
    }
    friend InterleavedPairs operator*(InterleavedPairs a, InterleavedPairs b)
    {
        return {_mm256_mul_pd(a.v, b.v)};
    }
    // (z.i, z.r) for every point z.
    static InterleavedPairs swapped(InterleavedPairs z) { return {_mm256_permute_pd(z.v, 0x5)}; }
    // The real (imaginary) parts negated: their sign bits flipped.
    static InterleavedPairs negated_real(InterleavedPairs x)
    {
        return {_mm256_xor_pd(x.v, _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0))};
    }
    static InterleavedPairs negated_imag(InterleavedPairs x)
    {
        return {_mm256_xor_pd(x.v, _mm256_setr_pd(0.0, -0.0, 0.0, -0.0))};
    }
    // (a.i, b.r) for the points a of x and b of y.
    static InterleavedPairs imag_real(InterleavedPairs x, InterleavedPairs y)
    {
        return {_mm256_shuffle_pd(x.v, y.v, 0x5)};
    }
    static InterleavedPairs loadu(const double* p) { return {_mm256_loadu_pd(p)}; }
    static void storeu(double* p, InterleavedPairs x) { _mm256_storeu_pd(p, x.v); }
    // The point at p in the first lanes, that at q in the last.
    static InterleavedPairs load_two(const double* p, const double* q)
    {
        return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(q), 1)};
    }
    static void store_two(double* p, double* q, InterleavedPairs x)
    {
        _mm_storeu_pd(p, _mm256_castpd256_pd128(x.v));
        _mm_storeu_pd(q, _mm256_extractf128_pd(x.v, 1));
    }
};

// The factors of a general group, each real part in both lanes of a point,
// each imaginary part as (-w.i, w.i) for the positive direction and
// (w.i, -w.i) for the negative one, so that times() forms the product of
// butterfly in one sum.
template <class Z>
struct InterleavedTwiddles {
    Z w1r, w1i, w2r, w2i, w3r, w3i;
};

// wr * z + wi * swapped(z): with wi signed as in InterleavedTwiddles, the
// real part wr*z.r - w.i*z.i and imaginary part wr*z.i + w.i*z.r of the
// positive direction (the conjugate's in the negative one).
template <class Z>
LATFFT_INLINE inline Z times(Z wr, Z wi, Z z)
{
    return wr * z + wi * Z::swapped(z);
}

template <class Z, bool Negative>
InterleavedTwiddles<Z> interleaved_twiddles(const Twiddles<double>& w)
{
    const auto imag = [](double x) {
        const Z v = Z::broadcast(x);
        return Negative ? Z::negated_imag(v) : Z::negated_real(v);
    };
    return {Z::broadcast(w.w1r), imag(w.w1i),         Z::broadcast(w.w2r),
            imag(w.w2i),         Z::broadcast(w.w3r), imag(w.w3i)};
}

// butterfly<Negative, G> (radix4_detail.hpp) on interleaved points; its
// names: x0..x3, d, u = x1 + i*x3 and v = x1 - i*x3.
template <class Z, bool Negative, Group G>
LATFFT_INLINE inline void interleaved_butterfly(Z& A0, Z& A1, Z& A2, Z& A3,
                                                const InterleavedTwiddles<Z>& w, Z c)
{
    const Z x0 = A0 + A1;
    const Z x1 = A0 - A1;
    const Z x2 = A2 + A3;
    const Z x3 = A2 - A3;
    A0 = x0 + x2;
    const Z s3 = Z::swapped(x3);
    // i*x3 = (-x3.i, x3.r): u = (x1.r - x3.i, x1.i + x3.r), v = (x1.r + x3.i,
    // x1.i - x3.r).
    const Z j3 = Z::negated_real(s3);
    if constexpr (G == Group::zero) {
        A2 = x0 - x2;
        const Z u = x1 + j3;
        const Z v = x1 - j3;
        A1 = Negative ? v : u;
        A3 = Negative ? u : v;
    } else if constexpr (G == Group::one) {
        const Z d = x0 - x2;
        const Z e = x2 - x0;
        if constexpr (Negative) {
            // (x0.i - x2.i, x2.r - x0.r); ((v.i + v.r) c, (v.i - v.r) c);
            // p = x3.i - x1.r, q = x3.r + x1.i, ((p + q) c, (p - q) c).
            A2 = Z::imag_real(d, e);
            const Z v = x1 - j3;
            A1 = (v + Z::negated_imag(Z::swapped(v))) * c;
            const Z pq = s3 + Z::negated_real(x1);
            A3 = (Z::swapped(pq) + Z::negated_imag(pq)) * c;
        } else {
            // (x2.i - x0.i, x0.r - x2.r); ((u.r - u.i) c, (u.r + u.i) c);
            // p = x3.i + x1.r, q = x3.r - x1.i, ((q - p) c, (q + p) c).
            A2 = Z::imag_real(e, d);
            const Z u = x1 + j3;
            A1 = (u + Z::negated_real(Z::swapped(u))) * c;
            const Z pq = s3 + Z::negated_imag(x1);
            A3 = (Z::swapped(pq) + Z::negated_real(pq)) * c;
        }
    } else {
        const Z d = x0 - x2;
        const Z u = x1 + j3;
        const Z v = x1 - j3;
        A2 = times(w.w2r, w.w2i, d);
        A1 = times(w.w1r, w.w1i, Negative ? v : u);
        A3 = times(w.w3r, w.w3i, Negative ? u : v);
    }
}

template <class Z, bool Negative>
LATFFT_INLINE inline void interleaved_group_butterfly(Z* q, int l, int g,
                                                      const InterleavedTwiddles<Z>* held, Z c)
{
    if (g == 0) {
        interleaved_butterfly<Z, Negative, Group::zero>(q[0], q[l], q[2 * l], q[3 * l], held[0], c);
    } else if (g == 1) {
        interleaved_butterfly<Z, Negative, Group::one>(q[0], q[l], q[2 * l], q[3 * l], held[0], c);
    } else {
        interleaved_butterfly<Z, Negative, Group::general>(q[0], q[l], q[2 * l], q[3 * l], held[g],
                                                           c);
    }
}

// fixed_lane_stages on interleaved points: the same butterflies in the
// same order.
template <class Z, bool Negative, int N>
LATFFT_INLINE inline void interleaved_stages(Z* b, const InterleavedTwiddles<Z>* held, Z c)
{
    fixed_stage_butterflies<Negative, N>(
        [&](int at, int l, int g)
            LATFFT_INLINE { interleaved_group_butterfly<Z, Negative>(b + at, l, g, held, c); },
        [&](auto j, auto span, auto radix4) LATFFT_INLINE {
            if constexpr (decltype(radix4)::value) {
                interleaved_butterfly<Z, Negative, Group::zero>(b[j], b[j + span], b[j + 2 * span],
                                                                b[j + 3 * span], held[0], c);
            } else {
                const Z a0 = b[j];
                b[j] = a0 + b[j + span];
                b[j + span] = a0 - b[j + span];
            }
        });
}

// Rows rows[0] and rows[1] of P points, transformed where they are.
template <class Z, bool Negative, int P>
void interleaved_row_batch(double* const* rows, const InterleavedTwiddles<Z>* held, Z c)
{
    Z b[static_cast<std::size_t>(P)];
    for_each_index<P>([&](auto j) LATFFT_INLINE {
        b[bit_reversal<P>.at[j]] = Z::load_two(rows[0] + 2 * j, rows[1] + 2 * j);
    });
    interleaved_stages<Z, Negative, P>(b, held, c);
    for_each_index<P>([&](auto j)
                          LATFFT_INLINE { Z::store_two(rows[0] + 2 * j, rows[1] + 2 * j, b[j]); });
}

// The columns of the points at doubles [p, p + 4) of all N rows.
template <class Z, bool Negative, int N>
void interleaved_column_batch(double* const* a, int p, const InterleavedTwiddles<Z>* held, Z c)
{
    Z b[static_cast<std::size_t>(N)];
    for_each_index<N>([&](auto j) LATFFT_INLINE { b[bit_reversal<N>.at[j]] = Z::loadu(a[j] + p); });
    interleaved_stages<Z, Negative, N>(b, held, c);
    for_each_index<N>([&](auto j) LATFFT_INLINE { Z::storeu(a[j] + p, b[j]); });
}

// Whether n1 rows of `points` points take the interleaved kernel.
constexpr bool interleaved_2d_fits(int n1, int points)
{
    return (n1 == 16 || n1 == 32) && (points == 16 || points == 32);
}

// The whole transform of N rows of P points; Negative is the plans'
// conjugated_factors.
template <bool Negative, int P, int N>
void interleaved_passes_2d(double* const* a, const double* table)
{
    using Z = InterleavedPairs;
    constexpr int longer = std::max(P, N);
    InterleavedTwiddles<Z> held[static_cast<std::size_t>(longer / 4)] = {};
    for (int g = 2; g < longer / 4; ++g) {
        held[g] = interleaved_twiddles<Z, Negative>(group_twiddles(g, table));
    }
    const Z c = Z::broadcast(table[2]);
    for (int r = 0; r < N; r += Z::points) {
        interleaved_row_batch<Z, Negative, P>(a + r, held, c);
    }
    for (int p = 0; p < 2 * P; p += 2 * Z::points) {
        interleaved_column_batch<Z, Negative, N>(a, p, held, c);
    }
}

// The whole transform of n1 rows of `points` points, a shape
// interleaved_2d_fits takes.
template <bool Negative>
void interleaved_2d(int n1, int points, double* const* a, const double* table)
{
    const auto shape = [&](auto p, auto n) {
        interleaved_passes_2d<Negative, decltype(p)::value, decltype(n)::value>(a, table);
    };
    using Sixteen = std::integral_constant<int, 16>;
    using ThirtyTwo = std::integral_constant<int, 32>;
    if (points == 16) {
        n1 == 16 ? shape(Sixteen{}, Sixteen{}) : shape(Sixteen{}, ThirtyTwo{});
    } else {
        n1 == 16 ? shape(ThirtyTwo{}, Sixteen{}) : shape(ThirtyTwo{}, ThirtyTwo{});
    }
}
#endif

// Calls body(std::integral_constant<int, n>{}) for n a power of two from 8
// to small_2d_max_points.
template <class Body>
void with_small_length(int n, Body&& body)
{
    switch (n) {
    case 8: body(std::integral_constant<int, 8>{}); break;
    case 16: body(std::integral_constant<int, 16>{}); break;
    case 32: body(std::integral_constant<int, 32>{}); break;
    default: body(std::integral_constant<int, 64>{}); break;
    }
}

// The whole transform of n1 rows of n2 doubles, a shape small_2d_fits
// takes; Negative is the plans' conjugated_factors.
template <class V, bool Negative>
void small_passes_2d(int n1, int n2, double* const* a, const double* table)
{
    static_assert(V::W == 8);
    const int points = n2 / 2;
    const int longer = n1 > points ? n1 : points;
    // The general groups of either plan: groups 2 .. longer / 4 - 1 of the
    // first stage of the longer one.
    Twiddles<V> held[small_2d_max_points / 4];
    for (int g = 2; g < longer / 4; ++g) {
        held[g] = lane_twiddles<V>(group_twiddles(g, table));
    }
    // The cosine of 45 degrees: the table holds it from 8 points on.
    const V c = V::broadcast(table[2]);
    with_small_length(
        points, [&](auto p) { small_row_pass<V, Negative, decltype(p)::value>(a, n1, held, c); });
    with_small_length(n1, [&](auto n) {
        small_column_pass<V, Negative, decltype(n)::value>(a, n2, held, c, table);
    });
}

}  // namespace
}  // namespace latfft::fft_detail

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
