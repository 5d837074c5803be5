// Batches of short contiguous lines under fft's sign policy, several lines
// per vector, on the paths whose vectors hold two of the four-lane vectors
// that the 1D engine's whole-run kernels take (AVX-512):
//   - 16-point lines two at a time on the four-lane vectors and 64-point
//     lines four at a time, a point per 128-bit lane (below);
//   - the lines left (one of 16 points, one to three of 64) through
//     whole_16_points and whole_64_points (register_blocks.hpp) two at a
//     time on vectors.hpp's V4Pair, line a in the low half of every vector
//     and line b in the high half.
// On the paths whose wide vectors are the four-lane ones (AVX), 16-point
// lines go two at a time the same way, and the lines left, 64-point ones
// all, one at a time through whole_16_points and whole_64_points. Measured
// (avx path, one core, beside FFTW in the same runs): 100000 lines of 16
// points in 0.7 to 0.85 of the time of the four-line tiles of lines.hpp;
// 10000 lines of 64 points in 0.8 to 1.0 of the time of the 1D engine line
// by line (the set-up is paid once per batch).
//
// Paired lines:
// Each half performs exactly the operations the kernel performs on a line of
// its own, with the same factors (read from the table into both halves), so
// every line gets the bits of fft (workspace.hpp) of that line alone: the
// stages of the conjugate_data plan, its conjugating permutation in the
// loads and its conjugating last stage. An odd line left takes the
// four-lane kernel alone. The set-up of the 1D engine (its path's entry, the
// twiddle table's check, the plan) is made once per batch instead of once
// per line. The two- and four-line kernels state their own order below.
//
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "fft/lines_batch_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/simd/lines.hpp"
#include "fft/simd/register_blocks.hpp"
#include "fft/simd/vectors.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// The longest lines the paired kernels take.
inline constexpr int paired_line_points = 64;

// The vector of two lines for a path's wide vector V (void: none), and the
// longest contiguous lines a batch on vectors V takes: 64-point lines where
// they pair, else those of the lane kernels.
template <class V>
struct LinePairs {
    using type = void;
    static constexpr int contiguous_points = lane_contiguous_points_max;
};
#ifdef __AVX__
// Four-lane vectors hold the pairs' points themselves (wide_line_batch).
template <>
struct LinePairs<V4> {
    using type = void;
    static constexpr int contiguous_points = paired_line_points;
};
#endif
#ifdef __AVX512F__
template <>
struct LinePairs<V8> {
    using type = V4Pair;
    static constexpr int contiguous_points = paired_line_points;
};
#endif

// Whether the batch is one these kernels take: contiguous lines of 16 or 64
// points under fft's sign policy. Measured on the avx512 path, one core,
// beside FFTW in the same runs: 100000 lines of 16 points four at a time in
// about 0.6 of the time of the eight-line register kernel of lines.hpp, and
// two at a time on four-lane vectors in about 0.9 of that again (0.6 where
// the lines start 16 bytes past a cache line); 10000
// lines of 64 points four at a time in about 0.85 of the time of the paired
// kernel, itself about 0.8 of the 1D engine's line by line.
inline bool takes_pairs(const LineBatch& t)
{
    return (t.points == 16 || t.points == 64) && t.signs == LineSigns::one_d &&
           t.point_stride == 2 && t.line_stride == 2 * static_cast<std::ptrdiff_t>(t.points);
}

// Streamed output (LineBatch::stream): each call of the kernels below writes
// its lines into an aligned scratch in the L1 cache, which then goes to the
// output as one run: its whole 64-byte cache lines past the caches (the
// output's old contents are not read in, and the input keeps the cache),
// the partial lines at either end with ordinary stores (the neighbouring
// call writes the rest of them). The same bits go to the same places.
// Measured (avx512 path, one core, 10000 lines of 64 points from one array
// into another, both 16 bytes past a cache line): 0.55 to 0.65 of the time
// of ordinary stores into the output.
template <class V>
concept StreamsRuns = V::W * sizeof(double) == 64 && requires(const double* p, double* q, V x)
{
    {
        V::loadu(p)
        } -> std::same_as<V>;
    V::stream(q, x);
};

// The `doubles` doubles at `from` to `to` (any double's address).
template <class V>
LATFFT_INLINE inline void stream_run(const double* from, double* to, std::ptrdiff_t doubles)
{
    constexpr std::ptrdiff_t line = V::W;
    const auto past =
        static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(to) % 64 / sizeof(double));
    const std::ptrdiff_t head = std::min(doubles, (line - past) % line);
    std::copy_n(from, head, to);
    std::ptrdiff_t i = head;
    for (; i + line <= doubles; i += line) {
        V::stream(to + i, V::loadu(from + i));
    }
    std::copy_n(from + i, doubles - i, to + i);
}

// Calls body(streamed) with streamed std::true_type where the batch's
// results go out through stream_run on vectors VW, else std::false_type.
template <class VW, class Body>
LATFFT_INLINE inline void with_streaming(const LineBatch& t, Body&& body)
{
    if constexpr (StreamsRuns<VW>) {
        if (t.stream && t.src != t.a) {
            body(std::true_type{});
            return;
        }
    }
    body(std::false_type{});
}

// The whole transform of the run (or pair of runs) at a, of 16 or 64 points.
template <class V, class P>
LATFFT_INLINE inline void whole_run(int points, P a, Conjugation c, Conjugation last,
                                    const double* table)
{
    if (points == 16) {
        whole_16_points<V, false>(a, a, c, last, table);
    } else {
        whole_64_points<V, false>(a, a, c, last, table);
    }
}

// --- 16-point lines two at a time, a point per 128-bit lane ---------------
//
// On four-lane vectors, contiguous 16-point lines go two at a time: vector j
// holds point j of the two lines (line k's in the k-th 128-bit lane, real
// part first), read and written a point at a time (16-byte accesses, which
// never straddle a cache line). The butterflies are those of the 16-point
// plan (the radix-4 stage of span 1, groups 0 .. 3, then the last radix-4
// stage of span 4) in complex arithmetic on interleaved points. Every real operation of
// radix4_detail.hpp's butterflies is performed once, in its lane, on the same operands; where the
// scalar form subtracts a value, the vector form may add the negated value, which rounds the same
// to the bit (a - b and a + (-b), zeros included), and products of negated factors are the negated
// products. With no lane wasted on another group's form and the points in 16 of the 32 registers,
// this takes fewer instructions per line than either the paired kernel or the eight-line register
// kernel of lines.hpp. Measured (avx512 path, one core, 100000 lines): four lines on eight-lane
// vectors, read and written through 4 x 4 transposes of points, took 1.1 to 1.2 times as long where
// the lines start on a cache line (two cross-lane shuffles a vector), and 1.6 times where they
// start 16 bytes past one, as std::vector's and numpy's large arrays do (most 64-byte accesses then
// straddle two cache lines); 32-byte accesses exchanged by halves were
// alike on a cache line and 1.07 times as long 16 bytes past one.

// The arithmetic on interleaved points of the kernels below.
template <class V>
concept PointArithmetic = requires(V x)
{
    {
        V::conjugate_points(x)
        } -> std::same_as<V>;
    {
        V::negate_real_points(x)
        } -> std::same_as<V>;
    {
        V::swap_point_parts(x)
        } -> std::same_as<V>;
    {
        V::real_parts_doubled(x)
        } -> std::same_as<V>;
    {
        V::imag_parts_doubled(x)
        } -> std::same_as<V>;
    {
        V::imag_real_of(x, x)
        } -> std::same_as<V>;
};

// Two points to a vector, read and written one by one.
template <class V>
concept PairsPointLanes = V::W == 4 &&
                          PointArithmetic<V>&& requires(const double* p, double* q, V x)
{
    {
        V::two_points(p, p)
        } -> std::same_as<V>;
    V::store_two_points(q, q, x);
};

template <class V>
concept HoldsPointLanes = TransposesPoints<V> && PointArithmetic<V>;

// A factor w on interleaved points: (w.r, w.r) and (-w.i, w.i) per point.
template <class V>
struct PointFactor {
    V r, s;
};

template <class V>
PointFactor<V> point_factor(double re, double im)
{
    return {V::broadcast(re), V::negate_real_points(V::broadcast(im))};
}

// w z: (w.r z.r - w.i z.i, w.r z.i + w.i z.r).
template <class V>
LATFFT_INLINE inline V times(const PointFactor<V>& w, V z)
{
    return w.r * z + w.s * V::swap_point_parts(z);
}

// w1, w2 and w3 of a group, each as a point factor.
template <class V>
void group_point_factors(int group, const double* table, PointFactor<V> (&w)[3])
{
    const Twiddles<double> t = group_twiddles(group, table);
    w[0] = point_factor<V>(t.w1r, t.w1i);
    w[1] = point_factor<V>(t.w2r, t.w2i);
    w[2] = point_factor<V>(t.w3r, t.w3i);
}

// The factors of groups 2 and 3 of the stage of span 1, and the cosine of
// 45 degrees (group 1's), for every batch of 16-point lines.
template <class V>
struct SixteenPointFactors {
    PointFactor<V> w[2][3];  // group 2 + g: w1, w2, w3
    V c;
};

template <class V>
SixteenPointFactors<V> sixteen_point_factors(const double* table)
{
    SixteenPointFactors<V> f{};
    for (int g = 0; g < 2; ++g) {
        group_point_factors<V>(2 + g, table, f.w[g]);
    }
    f.c = V::broadcast(table[2]);
    return f;
}

// The butterflies of the positive direction (butterfly<false, G>) and the
// last stage that stores conjugates (last_radix4_conjugate), on interleaved
// points. t = (-x3.i, x3.r) is i x3.
template <class V>
LATFFT_INLINE inline void point_butterfly_zero(V& a0, V& a1, V& a2, V& a3)
{
    const V x0 = a0 + a1, x1 = a0 - a1, x2 = a2 + a3, x3 = a2 - a3;
    const V t = V::negate_real_points(V::swap_point_parts(x3));
    a0 = x0 + x2;
    a2 = x0 - x2;
    a1 = x1 + t;  // (x1.r - x3.i, x1.i + x3.r)
    a3 = x1 - t;  // (x1.r + x3.i, x1.i - x3.r)
}

template <class V>
LATFFT_INLINE inline void point_butterfly_one(V& a0, V& a1, V& a2, V& a3, V c)
{
    const V x0 = a0 + a1, x1 = a0 - a1, x2 = a2 + a3, x3 = a2 - a3;
    a0 = x0 + x2;
    a2 = V::imag_real_of(x2 - x0, x0 - x2);  // (x2.i - x0.i, x0.r - x2.r)
    const V s3 = V::swap_point_parts(x3);
    const V u = x1 + V::negate_real_points(s3);  // (ur, ui)
    // ((ur - ui) c, (ur + ui) c)
    a1 = (V::real_parts_doubled(u) + V::negate_real_points(V::imag_parts_doubled(u))) * c;
    const V pq = s3 + V::conjugate_points(x1);  // (p, q) = (x3.i + x1.r, x3.r - x1.i)
    // ((q - p) c, (q + p) c)
    a3 = (V::imag_parts_doubled(pq) + V::negate_real_points(V::real_parts_doubled(pq))) * c;
}

template <class V>
LATFFT_INLINE inline void point_butterfly_general(V& a0, V& a1, V& a2, V& a3,
                                                  const PointFactor<V> (&w)[3])
{
    const V x0 = a0 + a1, x1 = a0 - a1, x2 = a2 + a3, x3 = a2 - a3;
    const V t = V::negate_real_points(V::swap_point_parts(x3));
    a0 = x0 + x2;
    a2 = times(w[1], x0 - x2);
    a1 = times(w[0], x1 + t);
    a3 = times(w[2], x1 - t);
}

template <class V>
LATFFT_INLINE inline void point_last_conjugate(V& a0, V& a1, V& a2, V& a3)
{
    const V n0 = V::conjugate_points(a0), c1 = V::conjugate_points(a1);
    // x0 = (a0.r + a1.r, -a0.i - a1.i), x1 = (a0.r - a1.r, -a0.i + a1.i)
    const V x0 = n0 + c1, x1 = n0 - c1, x2 = a2 + a3, x3 = a2 - a3;
    const V c2 = V::conjugate_points(x2), s3 = V::swap_point_parts(x3);
    a0 = x0 + c2;  // (x0.r + x2.r, x0.i - x2.i)
    a2 = x0 - c2;  // (x0.r - x2.r, x0.i + x2.i)
    a1 = x1 - s3;  // (x1.r - x3.i, x1.i - x3.r)
    a3 = x1 + s3;  // (x1.r + x3.i, x1.i + x3.r)
}

// rev over two bits.
constexpr int rev2[4] = {0, 2, 1, 3};

// The two 16-point lines at `from` (`line` doubles apart) into `to` (the
// same places, or another array's). Point j of the permuted run is input
// point rev(j), so group g of the first stage takes points r, r + 8, r + 4,
// r + 12 (r = rev2[g]), and the results stay where their inputs were: after
// the first stage, position 4 g + c is in p[4 rev2[c] + rev2[g]], the last
// stage's butterfly j takes positions j + 4 q (q = 0 .. 3) and leaves output
// point j + 4 q there. Every load comes before the first store, so the lines
// may go in place.
// Conjugated: the negative direction, whose permutation conjugates the
// points and whose last stage stores conjugates (fft's policy).
template <class V, bool Conjugated>
LATFFT_INLINE inline void two_sixteen_point_lines(const double* from, double* to,
                                                  std::ptrdiff_t line,
                                                  const SixteenPointFactors<V>& f)
{
    V p[16];  // p[j]: point j of the two lines
    unrolled<16>([&](auto jc) LATFFT_INLINE {
        constexpr int j = decltype(jc)::value;
        const V z = V::two_points(from + 2 * j, from + line + 2 * j);
        p[j] = Conjugated ? V::conjugate_points(z) : z;
    });
    point_butterfly_zero(p[0], p[8], p[4], p[12]);
    point_butterfly_one(p[2], p[10], p[6], p[14], f.c);
    point_butterfly_general(p[1], p[9], p[5], p[13], f.w[0]);
    point_butterfly_general(p[3], p[11], p[7], p[15], f.w[1]);
    unrolled<4>([&](auto j) LATFFT_INLINE {
        constexpr int b = 4 * rev2[decltype(j)::value];
        if constexpr (Conjugated) {
            point_last_conjugate(p[b], p[b + 2], p[b + 1], p[b + 3]);
        } else {
            point_butterfly_zero(p[b], p[b + 2], p[b + 1], p[b + 3]);
        }
    });
    // Output point o = 4 m + t is in p[4 rev2[t] + rev2[m]].
    unrolled<16>([&](auto oc) LATFFT_INLINE {
        constexpr int o = decltype(oc)::value, m = o / 4, t = o % 4;
        V::store_two_points(to + 2 * o, to + line + 2 * o, p[4 * rev2[t] + rev2[m]]);
    });
}

// Streamed, the 16-point lines go out in runs of this many (4 KiB): runs of
// two lines (512 bytes) took about 1.1 times as long as ordinary stores.
inline constexpr int streamed_sixteen_point_lines = 16;

// Lines [0, 2 (lines / 2)) of the batch, two at a time (VW: the path's wide
// vectors, which stream the output); returns the first line left.
template <class V, class VW>
int sixteen_point_pairs(const LineBatch& t, const PowerOfTwoPlan& plan)
{
    const SixteenPointFactors<V> f = sixteen_point_factors<V>(t.table);
    // Where the batch's vectors are the pairs' own (four lanes), the lines'
    // distance is the constant takes_pairs requires, so that the compiler
    // folds it into the addresses instead of keeping 16 offsets on the
    // stack (16 vector registers hold the points).
    const std::ptrdiff_t line = std::is_same_v<V, VW> ? 32 : t.line_stride;
    const int pairs = t.lines / 2 * 2;
    // Under fft's policy the permutation conjugates exactly when the last
    // stage does.
    with_last(plan.conjugated_last() ? Conjugation::conjugate : Conjugation::none, [&](auto last) {
        constexpr bool conjugated = decltype(last)::value == Conjugation::conjugate;
        with_streaming<VW>(t, [&](auto streamed) {
            if constexpr (decltype(streamed)::value) {
                // A run of up to streamed_sixteen_point_lines lines at a time.
                alignas(64) double out[streamed_sixteen_point_lines * 32];
                for (int k0 = 0; k0 < pairs; k0 += streamed_sixteen_point_lines) {
                    const int end = std::min(pairs, k0 + streamed_sixteen_point_lines);
                    for (int k = k0; k < end; k += 2) {
                        two_sixteen_point_lines<V, conjugated>(t.src + k * line,
                                                               out + (k - k0) * 32, 32, f);
                    }
                    stream_run<VW>(out, t.a + k0 * line, (end - k0) * 32);
                }
            } else {
                for (int k = 0; k < pairs; k += 2) {
                    two_sixteen_point_lines<V, conjugated>(t.src + k * line, t.a + k * line, line,
                                                           f);
                }
            }
        });
    });
    return pairs;
}

// --- 64-point lines four at a time, a point per 128-bit lane -------------
//
// The same layout for 64 points: vector p holds position p of the four
// lines. The 64 vectors do not fit the registers, so the plan runs in two
// passes over a copy on the stack (64 vectors):
//   1. per 16-point block b (the positions 16 b .. 16 b + 15): the stage of
//      span 1 (groups 4 b .. 4 b + 3) and the stage of span 4 (group b) in
//      registers, the permutation in the loads, the block then held aside;
//   2. the last radix-4 stage (group 0, span 16) across the four blocks,
//      four butterflies at a time, transposed into the lines and stored.
// Position 16 b + 4 m + j of the permuted run is input point 16 rev2(j) +
// 4 rev2(m) + rev2(b), so block b reads the input points of residue rev2(b)
// modulo 4, each vector gathered from the same point of the four lines
// (four_points). Every butterfly is that of the 64-point plan with its own
// group's form and factors; pass 1 writes every block's results before pass
// 2 reads them, and the stores of pass 2 come after every read of the same
// four lines, so they may go in place.

template <class V>
concept GathersPointLanes = HoldsPointLanes<V> && requires(const double* p)
{
    {
        V::four_points(p, p, p, p)
        } -> std::same_as<V>;
};

// The factors of the groups 2 .. 15 (those of the stage of span 4, groups 2
// and 3, are the same), and the cosine of 45 degrees (group 1's).
template <class V>
struct SixtyFourPointFactors {
    PointFactor<V> w[14][3];  // group 2 + g: w1, w2, w3
    V c;
};

template <class V>
void sixty_four_point_factors(const double* table, SixtyFourPointFactors<V>& f)
{
    for (int g = 0; g < 14; ++g) {
        group_point_factors<V>(2 + g, table, f.w[g]);
    }
    f.c = V::broadcast(table[2]);
}

// The positive radix-4 butterfly of group G on interleaved points.
template <class V, int G>
LATFFT_INLINE inline void point_butterfly_of(V& a0, V& a1, V& a2, V& a3,
                                             const SixtyFourPointFactors<V>& f)
{
    if constexpr (G == 0) {
        point_butterfly_zero(a0, a1, a2, a3);
    } else if constexpr (G == 1) {
        point_butterfly_one(a0, a1, a2, a3, f.c);
    } else {
        point_butterfly_general(a0, a1, a2, a3, f.w[G - 2]);
    }
}

// The four 64-point lines at `from` (`line` doubles apart) into `to` (the
// same places, or another array's). Conjugated as for
// two_sixteen_point_lines.
// `ahead`: four lines read two calls later, fetched into the cache while
// pass 2 runs (four 64-point lines are one 4 KiB page, and the gathers of
// pass 1 jump about it in a way the hardware prefetchers do not follow).
template <class V, bool Conjugated>
LATFFT_INLINE inline void
four_sixty_four_point_lines(const double* from, double* to, std::ptrdiff_t line,
                            const SixtyFourPointFactors<V>& f, const double* ahead)
{
    constexpr int doubles = V::W;                     // of a vector: one point of each line
    alignas(64) double held[std::size_t{64} * V::W];  // position p at doubles `doubles` p
    unrolled<4>([&](auto bc) LATFFT_INLINE {
        constexpr int b = decltype(bc)::value;
        V x[4][4];  // x[m][j]: position 16 b + 4 m + j
        unrolled<16>([&](auto mj) LATFFT_INLINE {
            constexpr int m = decltype(mj)::value / 4;
            constexpr int j = decltype(mj)::value % 4;
            const double* p = from + 2 * (16 * rev2[j] + 4 * rev2[m] + rev2[b]);
            const V z = V::four_points(p, p + line, p + 2 * line, p + 3 * line);
            x[m][j] = Conjugated ? V::conjugate_points(z) : z;
        });
        unrolled<4>([&](auto mc) LATFFT_INLINE {
            constexpr int m = decltype(mc)::value;
            point_butterfly_of<V, 4 * b + m>(x[m][0], x[m][1], x[m][2], x[m][3], f);
        });
        unrolled<4>([&](auto jc) LATFFT_INLINE {
            constexpr int j = decltype(jc)::value;
            point_butterfly_of<V, b>(x[0][j], x[1][j], x[2][j], x[3][j], f);
        });
        unrolled<16>([&](auto mj) LATFFT_INLINE {
            constexpr int m = decltype(mj)::value / 4;
            constexpr int j = decltype(mj)::value % 4;
            V::storeu(held + doubles * (16 * b + 4 * m + j), x[m][j]);
        });
    });
    unrolled<4>([&](auto ic) LATFFT_INLINE {
        constexpr int i0 = 4 * decltype(ic)::value;
        for (int d = 0; d < 128; d += 8) {
            __builtin_prefetch(ahead + decltype(ic)::value * line + d);
        }
        V y[4][4];  // y[q][c]: output point 16 q + i0 + c
        unrolled<4>([&](auto cc) LATFFT_INLINE {
            constexpr int c = decltype(cc)::value;
            V a[4];
            unrolled<4>([&](auto qc) LATFFT_INLINE {
                constexpr int q = decltype(qc)::value;
                a[q] = V::loadu(held + doubles * (i0 + c + 16 * q));
            });
            if constexpr (Conjugated) {
                point_last_conjugate(a[0], a[1], a[2], a[3]);
            } else {
                point_butterfly_zero(a[0], a[1], a[2], a[3]);
            }
            unrolled<4>([&](auto qc) LATFFT_INLINE {
                constexpr int q = decltype(qc)::value;
                y[q][c] = a[q];
            });
        });
        unrolled<4>([&](auto qc) LATFFT_INLINE {
            constexpr int q = decltype(qc)::value;
            V::transpose_points(y[q][0], y[q][1], y[q][2], y[q][3]);
            unrolled<4>([&](auto k) LATFFT_INLINE {
                V::storeu(to + decltype(k)::value * line + 2 * (16 * q + i0),
                          y[q][decltype(k)::value]);
            });
        });
    });
}

// Lines [0, 4 (lines / 4)) of the batch, four at a time; returns the first
// line left.
template <class V>
int sixty_four_point_quads(const LineBatch& t, const PowerOfTwoPlan& plan)
{
    SixtyFourPointFactors<V> f;
    sixty_four_point_factors<V>(t.table, f);
    const std::ptrdiff_t line = t.line_stride;
    const int quads = t.lines / 4 * 4;
    with_last(plan.conjugated_last() ? Conjugation::conjugate : Conjugation::none, [&](auto last) {
        constexpr bool conjugated = decltype(last)::value == Conjugation::conjugate;
        with_streaming<V>(t, [&](auto streamed) {
            for (int k = 0; k < quads; k += 4) {
                const double* from = t.src + k * line;
                const double* ahead = k + 12 <= t.lines ? from + 8 * line : from;
                double* to = t.a + k * line;
                if constexpr (decltype(streamed)::value) {
                    alignas(64) double out[4 * 128];
                    four_sixty_four_point_lines<V, conjugated>(from, out, 128, f, ahead);
                    stream_run<V>(out, to, 4 * 128);
                } else {
                    four_sixty_four_point_lines<V, conjugated>(from, to, line, f, ahead);
                }
            }
        });
    });
    return quads;
}

// The conjugations whole_run takes for the batch's plan: of the permutation
// and of the last stage.
struct RunConjugations {
    Conjugation c, last;
};

inline RunConjugations run_conjugations(const PowerOfTwoPlan& plan)
{
    return {plan.permutation() == PermutationKind::bit_reverse_conjugate ? Conjugation::conjugate
                                                                         : Conjugation::none,
            plan.conjugated_last() ? Conjugation::conjugate : Conjugation::none};
}

// Out of place, lines [k, k + count) are copied to where their results go,
// to be transformed there.
inline void place_lines(const LineBatch& t, int k, int count)
{
    if (t.src != t.a) {
        std::copy_n(t.src + k * t.line_stride, count * t.line_stride, t.a + k * t.line_stride);
    }
}

// Line k of the batch alone, on vectors V.
template <class V>
void whole_line(const LineBatch& t, int k, RunConjugations r)
{
    place_lines(t, k, 1);
    whole_run<V>(t.points, t.a + k * t.line_stride, r.c, r.last, t.table);
}

// Lines [from, lines) of the batch, two at a time.
template <class VP>
void paired_lines(const LineBatch& t, int from)
{
    const RunConjugations r = run_conjugations(line_plan(t));
    const std::ptrdiff_t line = t.line_stride;
    int k = from;
    for (; k + 2 <= t.lines; k += 2) {
        place_lines(t, k, 2);
        double* a = t.a + k * line;
        whole_run<VP>(t.points, LinePair{a, a + line}, r.c, r.last, t.table);
    }
    if (k < t.lines) {
        whole_line<typename VP::Half>(t, k, r);
    }
}

// A path's batch entry: the paired kernel where it applies, else the lane
// kernels of lines.hpp.
template <class V>
void wide_line_batch(const LineBatch& t)
{
    using VP = typename LinePairs<V>::type;
    if constexpr (!std::is_void_v<VP>) {
        if (takes_pairs(t)) {
            int k = 0;
            if constexpr (PairsPointLanes<typename VP::Half>) {
                if (t.points == 16) {
                    k = sixteen_point_pairs<typename VP::Half, V>(t, line_plan(t));
                }
            }
            if constexpr (GathersPointLanes<V>) {
                if (t.points == 64) {
                    k = sixty_four_point_quads<V>(t, line_plan(t));
                }
            }
            paired_lines<VP>(t, k);
            if constexpr (StreamsRuns<V>) {
                if (t.stream) {
                    stream_fence();  // the streamed stores before the results are handed on
                }
            }
            return;
        }
    } else if constexpr (PairsPointLanes<V>) {
        // Four-lane vectors are the halves of the pairs above: 16-point lines
        // two to a vector, the lines left (64-point ones all) one at a time
        // on the 1D engine's kernel.
        if (takes_pairs(t)) {
            const PowerOfTwoPlan plan = line_plan(t);
            const int k = t.points == 16 ? sixteen_point_pairs<V, V>(t, plan) : 0;
            const RunConjugations r = run_conjugations(plan);
            for (int j = k; j < t.lines; ++j) {
                whole_line<V>(t, j, r);
            }
            return;
        }
    }
    transform_line_batch<V>(t);
}

}  // namespace
}  // namespace latfft::fft_detail
