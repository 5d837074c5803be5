// Register kernels: the first radix-4 stages of a run's power-of-two plan
// (power_of_two_plan.hpp) done together on blocks held in registers, and the
// whole plan of short transforms done straight through.
//   - 16-point blocks (four-lane vectors): the stages of spans 2 and 8,
//     after a permutation of plain block exchanges;
//   - 64-point blocks (eight-lane vectors, 16 registers): the stages of
//     spans 2, 8 and 32, after the same exchanges;
//   - 16, 32 and 64 points (four-lane vectors): the whole transform, with the
//     permutation in the loads; 128 points the same way, as two blocks of
//     64 (the first held aside on the stack until every input is read);
//     256 points as blocks of 16 into a copy on the stack, then the last
//     two stages from the copy back into the run;
//   - 256 points (eight-lane vectors): four 64-point blocks, each vector's
//     points gathered in the loads (the permutation), three held aside
//     on the stack, then the last stage across them;
//   - 512 to 2048 points (four- or eight-lane vectors): the 64-point blocks
//     of either width into a copy of the run on the stack, then the stages
//     after the blocks from the copy back into the run (stages.hpp).
//
// A block of 16 points k (doubles 32k .. 32k + 31 of the run) holds the four
// groups 4k .. 4k + 3 of the stage of span 2 and the whole group k of the
// stage of span 8. The block is loaded once with each of its groups of four
// across the vectors (lane q holds group 4k + q), the first stage runs with
// one group's factors per lane, a 4 x 4 transpose puts the stage of span 8's
// butterflies into lanes (lane c holds its butterfly c), that stage runs with
// group k's factors, and the block is stored once. The 64-point blocks are
// described where they are defined.
//
// Factors. Each lane's factors are read from the twiddle table in lane
// order as the vectors load them (first_stage_factors, span8_pair_factors)
// and derived with the reference's operations, once per block; nothing is
// gathered and no per-group scalar set-up is left but one group_twiddles
// per block and stage. No second table is kept: the raw interface's caller
// owns the one table there is and sizes it for the reference layout, so a
// lane-order copy could not be kept valid beside it.
//
// These are the reference engine's butterflies with the reference's factors,
// each on the same points, and every butterfly of a stage runs before the
// butterflies of the next stage that read it: the results are the same to
// the bit. The groups 0 and 1 of every stage have exact forms of their own;
// where they share a vector with other groups, every form runs on the whole
// vector and each lane or half keeps its own group's result.
//
// The whole-run kernels of 16 and 64 points take the run's address as P
// (and their source's as S): double* for one run, or a LinePair (vectors.hpp)
// for the same place in two runs, whose vector V4Pair holds a V4 of each
// (simd/line_pairs.hpp).
//
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <type_traits>

#include "fft/fft_detail.hpp"
#include "fft/radix4_detail.hpp"
#include "fft/simd/lines.hpp"
#include "fft/simd/stages.hpp"
#include "fft/simd/vectors.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Runs of at least this many doubles take the block kernel: below it, the
// stage of span 8 is the last stage, which has forms of its own.
constexpr int span8_block_min_doubles = 64;

// The first stage of the run's first 16 points, group q in lane q: groups 0
// and 1 have exact forms of their own, so every form runs on all four lanes
// and each lane keeps its own group's result.
template <class V, bool Negative>
LATFFT_INLINE inline void first_stage_groups_0_to_3(Point<V>& p0, Point<V>& p1, Point<V>& p2,
                                                    Point<V>& p3, V cos45, const double* table)
{
    Point<V> z0 = p0, z1 = p1, z2 = p2, z3 = p3;
    Point<V> o0 = p0, o1 = p1, o2 = p2, o3 = p3;
    const Twiddles<V> none{};  // groups 0 and 1 read no factor
    butterfly<Negative, Group::zero>(z0, z1, z2, z3, none, cos45);
    butterfly<Negative, Group::one>(o0, o1, o2, o3, none, cos45);
    butterfly<Negative, Group::general>(p0, p1, p2, p3, first_stage_factors<V>(0, table), cos45);
    const auto keep = [](Point<V>& p, const Point<V>& z, const Point<V>& o) LATFFT_INLINE {
        p.r = V::first_lanes_from(z.r, o.r, p.r);
        p.i = V::first_lanes_from(z.i, o.i, p.i);
    };
    keep(p0, z0, o0);
    keep(p1, z1, o1);
    keep(p2, z2, o2);
    keep(p3, z3, o3);
}

// The stages of spans 2 and 8 on block k >= 1 of the run at a. Packed
// (four-lane vectors with store_packed) transposes the block's rows in the
// order 0, 2, 1, 3: the stage of span 8 then has its butterflies in
// load_packed's lane order, and each row is stored with two shuffles
// instead of four. The same operations on the same points either way.
template <class V, bool Negative, bool Packed = false>
LATFFT_INLINE inline void span2_span8_block(double* a, int k, const double* table)
{
    double* b = a + 32 * k;
    V re[4], im[4];
    V::load_quads(b, re, im);
    Point<V> p0{re[0], im[0]}, p1{re[1], im[1]}, p2{re[2], im[2]}, p3{re[3], im[3]};
    const V c = V::broadcast(table[2]);
    butterfly<Negative, Group::general>(p0, p1, p2, p3, first_stage_factors<V>(4 * k, table), c);
    // Row q of the block (the stage of span 8's point q) lands in q_q.
    Point<V>& q0 = p0;
    Point<V>& q1 = Packed ? p2 : p1;
    Point<V>& q2 = Packed ? p1 : p2;
    Point<V>& q3 = p3;
    V::transpose(q0.r, q1.r, q2.r, q3.r);
    V::transpose(q0.i, q1.i, q2.i, q3.i);
    with_group(k, table, [&](auto kind, const Twiddles<double>& w, double cg) LATFFT_INLINE {
        butterfly<Negative, decltype(kind)::value>(q0, q1, q2, q3, broadcast<V>(w),
                                                   V::broadcast(cg));
    });
    const auto store = [](double* q, const Point<V>& x) LATFFT_INLINE {
        if constexpr (Packed) {
            V::store_packed(q, x.r, x.i);
        } else {
            V::store_consecutive(q, x.r, x.i);
        }
    };
    store(b, q0);
    store(b + 8, q1);
    store(b + 16, q2);
    store(b + 24, q3);
}

// The stages of spans 2 and 8 over the run of n >= span8_block_min_doubles
// doubles at a, already in bit-reversed order. Block 0 (the groups 0 and 1
// of both stages) takes the per-group code. Flattened: a butterfly left as a
// call would pass the block through memory.
template <class V, bool Negative, bool Packed = false>
__attribute__((flatten)) void span2_span8_blocks(double* a, int n, const double* table)
{
    for (int g = 0; g < 4; ++g) {
        group_with<V, Negative>(a, 2, g, 0, 2, table);
    }
    group_with<V, Negative>(a, 8, 0, 0, 8, table);
    for (int k = 1; k < n / 32; ++k) {
        span2_span8_block<V, Negative, Packed>(a, k, table);
    }
}

// The whole transform of a run of 16 points (32 doubles) in registers: the
// permutation, the first stage and the last (radix-4, group 0) stage.
//
// The permutation is in the loads: point 4q + c of the permuted run is point
// 4 rev(c) + rev(q) of the input (rev over two bits), so the four points of
// first-stage butterfly position c are the input's points 4 rev(c) ..
// 4 rev(c) + 3, and V's packed lane order (0, 2, 1, 3) is rev(q): one packed
// load puts group q into lane q. Conjugating, as bit_reverse_conjugate does,
// flips the imaginary parts on the way in. The first stage's groups 0 and 1
// have exact forms of their own: every form runs on all four lanes and each
// lane keeps its own group's result. A transpose then puts the last stage's
// butterflies into lanes. `last` = conjugate takes the last stage that
// stores conjugates (the negative one-dimensional direction).
template <class V, bool Negative, class S, class P>
__attribute__((flatten)) void whole_16_points(S src, P a, Conjugation c, Conjugation last,
                                              const double* table)
{
    // Named points rather than arrays, which the compiler keeps in memory.
    Point<V> p0, p1, p2, p3;
    V::load_packed(src, p0.r, p0.i);
    V::load_packed(src + 16, p1.r, p1.i);
    V::load_packed(src + 8, p2.r, p2.i);
    V::load_packed(src + 24, p3.r, p3.i);
    if (c == Conjugation::conjugate) {
        p0.i = -p0.i;
        p1.i = -p1.i;
        p2.i = -p2.i;
        p3.i = -p3.i;
    }
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
    first_stage_groups_0_to_3<V, Negative>(p0, p1, p2, p3, cos45, table);
    V::transpose(p0.r, p1.r, p2.r, p3.r);
    V::transpose(p0.i, p1.i, p2.i, p3.i);
    if (last == Conjugation::conjugate) {
        last_radix4_conjugate(p0, p1, p2, p3);
    } else {
        butterfly<Negative, Group::zero>(p0, p1, p2, p3, none, cos45);
    }
    V::store_consecutive(a, p0.r, p0.i);
    V::store_consecutive(a + 8, p1.r, p1.i);
    V::store_consecutive(a + 16, p2.r, p2.i);
    V::store_consecutive(a + 24, p3.r, p3.i);
}

// The whole transform of a run of 32 points (64 doubles) in registers, as
// whole_16_points: point 16 k + 4 q + c of the permuted run is point
// 8 rev(c) + 2 rev(q) + k of the input, so the input's points 8 rev(c) ..
// 8 rev(c) + 7 hold position c of the first-stage groups q of both blocks
// of 16 (k = 0, 1), which load_octet sorts into the two blocks' lanes. Then
// the first stage (groups 0 .. 7), a transpose per block, the stage of span
// 8 (groups 0 and 1) and the last, radix-2, stage between the two blocks.
// whole_32_registers leaves the result in registers: x_k holds the points
// 4k .. 4k + 3 and y_k the points 16 + 4k .. 16 + 4k + 3, lane j point j of
// the four.
template <class V, bool Negative>
LATFFT_INLINE inline void whole_32_registers(const double* src, Conjugation c, Conjugation last,
                                             const double* table, Point<V>& x0, Point<V>& x1,
                                             Point<V>& x2, Point<V>& x3, Point<V>& y0, Point<V>& y1,
                                             Point<V>& y2, Point<V>& y3)
{
    V::load_octet(src, x0.r, x0.i, y0.r, y0.i);
    V::load_octet(src + 32, x1.r, x1.i, y1.r, y1.i);
    V::load_octet(src + 16, x2.r, x2.i, y2.r, y2.i);
    V::load_octet(src + 48, x3.r, x3.i, y3.r, y3.i);
    if (c == Conjugation::conjugate) {
        x0.i = -x0.i;
        x1.i = -x1.i;
        x2.i = -x2.i;
        x3.i = -x3.i;
        y0.i = -y0.i;
        y1.i = -y1.i;
        y2.i = -y2.i;
        y3.i = -y3.i;
    }
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
    first_stage_groups_0_to_3<V, Negative>(x0, x1, x2, x3, cos45, table);
    butterfly<Negative, Group::general>(y0, y1, y2, y3, first_stage_factors<V>(4, table), cos45);
    V::transpose(x0.r, x1.r, x2.r, x3.r);
    V::transpose(x0.i, x1.i, x2.i, x3.i);
    V::transpose(y0.r, y1.r, y2.r, y3.r);
    V::transpose(y0.i, y1.i, y2.i, y3.i);
    butterfly<Negative, Group::zero>(x0, x1, x2, x3, none, cos45);
    butterfly<Negative, Group::one>(y0, y1, y2, y3, none, cos45);
    if (last == Conjugation::conjugate) {
        last_radix2_conjugate(x0, y0);
        last_radix2_conjugate(x1, y1);
        last_radix2_conjugate(x2, y2);
        last_radix2_conjugate(x3, y3);
    } else {
        radix2_butterfly(x0, y0);
        radix2_butterfly(x1, y1);
        radix2_butterfly(x2, y2);
        radix2_butterfly(x3, y3);
    }
}

template <class V, bool Negative>
__attribute__((flatten)) void whole_32_points(const double* src, double* a, Conjugation c,
                                              Conjugation last, const double* table)
{
    Point<V> x0, x1, x2, x3, y0, y1, y2, y3;  // blocks 0 and 1
    whole_32_registers<V, Negative>(src, c, last, table, x0, x1, x2, x3, y0, y1, y2, y3);
    V::store_consecutive(a, x0.r, x0.i);
    V::store_consecutive(a + 8, x1.r, x1.i);
    V::store_consecutive(a + 16, x2.r, x2.i);
    V::store_consecutive(a + 24, x3.r, x3.i);
    V::store_consecutive(a + 32, y0.r, y0.i);
    V::store_consecutive(a + 40, y1.r, y1.i);
    V::store_consecutive(a + 48, y2.r, y2.i);
    V::store_consecutive(a + 56, y3.r, y3.i);
}

// The stages of spans 2 and 8 of the 64-point block K of a run of 64 M
// points (M = 1, 2, 4, 8, 16 or 32), into x, with the permutation in the
// loads, as whole_16_points: point 64 K + 16 k + 4 q + c of the permuted run
// is point M (16 rev(c) + 4 rev(q) + rev(k)) + rev_M(K) of the input (rev_M
// over log2 M bits; k_reversed is rev_M(K)), so the input's points
// M (16 rev(c) + t) + rev_M(K), t < 16, hold position c of the first-stage
// groups of all four blocks of 16 of the block, which load_quads<true, M>
// sorts into the blocks' lanes. Then the first stage (groups 16 K ..
// 16 K + 15), a transpose per block of 16 and the stage of span 8 (groups
// 4 K .. 4 K + 3, one per block of 16). First says K = 0: the block that
// holds the groups 0 and 1 of both stages, which have exact forms of their
// own. x[k][q] holds the points 64 K + 16 k + 4 q .. 64 K + 16 k + 4 q + 3,
// lane j point 64 K + 16 k + 4 q + j.
template <class V, bool Negative, bool First, int M, class P>
LATFFT_INLINE inline void block_64_points(P a, int K, int k_reversed, Conjugation c,
                                          const double* table, Point<V> (&x)[4][4])
{
    static_assert(M >= 1 && M <= 32 && (M & (M - 1)) == 0);
    constexpr int rev[4] = {0, 2, 1, 3};
#pragma GCC unroll 4
    for (int pos = 0; pos < 4; ++pos) {
        V re[4], im[4];
        V::template load_quads<true, M>(a + 2 * (16 * M * rev[pos] + k_reversed), re, im);
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            x[rev[v]][pos] = {re[v], c == Conjugation::conjugate ? -im[v] : im[v]};
        }
    }
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
    if constexpr (First) {
        first_stage_groups_0_to_3<V, Negative>(x[0][0], x[0][1], x[0][2], x[0][3], cos45, table);
    }
#pragma GCC unroll 4
    for (int k = First ? 1 : 0; k < 4; ++k) {
        butterfly<Negative, Group::general>(x[k][0], x[k][1], x[k][2], x[k][3],
                                            first_stage_factors<V>(16 * K + 4 * k, table), cos45);
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        V::transpose(x[k][0].r, x[k][1].r, x[k][2].r, x[k][3].r);
        V::transpose(x[k][0].i, x[k][1].i, x[k][2].i, x[k][3].i);
    }
    if constexpr (First) {
        butterfly<Negative, Group::zero>(x[0][0], x[0][1], x[0][2], x[0][3], none, cos45);
        butterfly<Negative, Group::one>(x[1][0], x[1][1], x[1][2], x[1][3], none, cos45);
    }
#pragma GCC unroll 4
    for (int k = First ? 2 : 0; k < 4; ++k) {
        butterfly<Negative, Group::general>(x[k][0], x[k][1], x[k][2], x[k][3],
                                            broadcast<V>(group_twiddles(4 * K + k, table)), cos45);
    }
}

// The stage of span 32 on the block x of block_64_points: its group K
// (exact forms for groups 0 and 1), one butterfly per q across the blocks
// of 16.
template <class V, bool Negative>
LATFFT_INLINE inline void span32_of_block(Point<V> (&x)[4][4], int K, const double* table)
{
    const V cos45 = V::broadcast(table[2]);
    with_group(K, table, [&](auto kind, const Twiddles<double>& w, double) LATFFT_INLINE {
        const Twiddles<V> wv = broadcast<V>(w);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            butterfly<Negative, decltype(kind)::value>(x[0][q], x[1][q], x[2][q], x[3][q], wv,
                                                       cos45);
        }
    });
}

// Stores x[k][q] (a block of block_64_points) at the points 64 K + 16 k + 4 q
// of the run at a.
template <class V, class P>
LATFFT_INLINE inline void store_block_64(P a, int K, const Point<V> (&x)[4][4])
{
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            V::store_consecutive(a + 128 * K + 32 * k + 8 * q, x[k][q].r, x[k][q].i);
        }
    }
}

// The whole transform of a run of 64 points (128 doubles) in registers: the
// block of block_64_points and the last, radix-4, stage across its four
// blocks of 16. whole_64_registers leaves the result in x as
// block_64_points holds it.
template <class V, bool Negative, class S>
LATFFT_INLINE inline void whole_64_registers(S src, Conjugation c, Conjugation last,
                                             const double* table, Point<V> (&x)[4][4])
{
    block_64_points<V, Negative, true, 1>(src, 0, 0, c, table, x);
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        if (last == Conjugation::conjugate) {
            last_radix4_conjugate(x[0][q], x[1][q], x[2][q], x[3][q]);
        } else {
            butterfly<Negative, Group::zero>(x[0][q], x[1][q], x[2][q], x[3][q], none, cos45);
        }
    }
}

template <class V, bool Negative, class S, class P>
__attribute__((flatten)) void whole_64_points(S src, P a, Conjugation c, Conjugation last,
                                              const double* table)
{
    Point<V> x[4][4];
    whole_64_registers<V, Negative>(src, c, last, table, x);
    store_block_64(a, 0, x);
}

// Blocks of points kept aside on the stack while the next block is read:
// x[k][q] of a K x Q block at doubles 2 W (Q k + q) of `held` (real parts,
// then imaginary), and back.
template <class V, std::size_t K, std::size_t Q>
LATFFT_INLINE inline void hold_block(double* held, const Point<V> (&x)[K][Q])
{
    constexpr int q_count = static_cast<int>(Q);
#pragma GCC unroll 4
    for (int k = 0; k < static_cast<int>(K); ++k) {
#pragma GCC unroll 4
        for (int q = 0; q < q_count; ++q) {
            V::storeu(held + 2 * V::W * (q_count * k + q), x[k][q].r);
            V::storeu(held + 2 * V::W * (q_count * k + q) + V::W, x[k][q].i);
        }
    }
}
template <class V, int Q = 4>
LATFFT_INLINE inline Point<V> held_point(const double* held, int k, int q)
{
    return {V::loadu(held + 2 * V::W * (Q * k + q)),
            V::loadu(held + 2 * V::W * (Q * k + q) + V::W)};
}

// The whole transform of a run of 128 points (256 doubles): the two blocks
// of block_64_points through the stage of span 32 (block 1 first, held
// aside while block 0 is read: every input is read before the run is
// written), then the last, radix-2, stage between them.
template <class V, bool Negative, Conjugation Last>
__attribute__((flatten)) void whole_128_points_with(const double* src, double* a, Conjugation c,
                                                    const double* table)
{
    alignas(64) double held[32 * V::W];
    {
        Point<V> y[4][4];
        block_64_points<V, Negative, false, 2>(src, 1, 1, c, table, y);
        span32_of_block<V, Negative>(y, 1, table);
        hold_block(held, y);
    }
    Point<V> x[4][4];
    block_64_points<V, Negative, true, 2>(src, 0, 0, c, table, x);
    span32_of_block<V, Negative>(x, 0, table);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            Point<V> y = held_point<V>(held, k, q);
            if constexpr (Last == Conjugation::conjugate) {
                last_radix2_conjugate(x[k][q], y);
            } else {
                radix2_butterfly(x[k][q], y);
            }
            V::store_consecutive(a + 32 * k + 8 * q, x[k][q].r, x[k][q].i);
            V::store_consecutive(a + 128 + 32 * k + 8 * q, y.r, y.i);
        }
    }
}

// The whole transform of a run of 256 points (512 doubles) in four-lane
// vectors through a copy on the stack: the stages of spans 2 and 8 on each
// block of 16 points, the permutation in the loads (point 16 k + 4 q + c of
// the permuted run is point 64 rev(c) + 16 rev(q) + rev4(k) of the input,
// rev4 over four bits), into the copy with each vector's points split
// (SplitPoints); then the last two stages from the copy into the run
// (last_two_radix4). A block of 16 takes 8 of the 16 registers, where a
// block of 64 spills.
template <class V, bool Negative, Conjugation Last>
__attribute__((flatten)) void whole_256_points_in_sixteens(const double* src, double* a,
                                                           Conjugation c, const double* table)
{
    constexpr int rev[4] = {0, 2, 1, 3};
    alignas(64) double copy[512];
    const V cos45 = V::broadcast(table[2]);
    for (int k = 0, k_reversed = 0; k < 16; ++k) {
        Point<V> p[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            V::load_packed_spread(src + 2 * (64 * rev[q] + k_reversed), 32, p[q].r, p[q].i);
            if (c == Conjugation::conjugate) {
                p[q].i = -p[q].i;
            }
        }
        if (k == 0) {
            first_stage_groups_0_to_3<V, Negative>(p[0], p[1], p[2], p[3], cos45, table);
        } else {
            butterfly<Negative, Group::general>(p[0], p[1], p[2], p[3],
                                                first_stage_factors<V>(4 * k, table), cos45);
        }
        V::transpose(p[0].r, p[1].r, p[2].r, p[3].r);
        V::transpose(p[0].i, p[1].i, p[2].i, p[3].i);
        with_group(k, table, [&](auto kind, const Twiddles<double>& w, double) LATFFT_INLINE {
            butterfly<Negative, decltype(kind)::value>(p[0], p[1], p[2], p[3], broadcast<V>(w),
                                                       cos45);
        });
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            SplitPoints<V>::store(copy + 32 * k + 8 * q, p[q]);
        }
        k_reversed = next_reversed(k_reversed, 16);
    }
    last_two_radix4<V, Negative, SplitPoints<V>, ConsecutivePoints<V>>(a, copy, 512, Last, table);
}

// Calls body(std::integral_constant<Conjugation, last>{}).
template <class Body>
inline void with_last(Conjugation last, Body&& body)
{
    if (last == Conjugation::conjugate) {
        body(std::integral_constant<Conjugation, Conjugation::conjugate>{});
    } else {
        body(std::integral_constant<Conjugation, Conjugation::none>{});
    }
}

// --- Blocks of 64 points in eight-lane vectors ---------------------------
//
// Point 16 a + 4 b + c of a block (a, b, c = 0..3; a = 2 a1 + a0, b =
// 2 b1 + b0) is held in three layouts, one per stage, each with the
// stage's butterfly digit across the vectors:
//   span 2  (over c): x[a1][c], lane 4 a0 + b: group 16 K + 8 a1 + lane;
//   span 8  (over b): x[a1][b], lane 4 a0 + c: group 4 K + 2 a1 + a0, one
//                     per half (transpose_halves);
//   span 32 (over a): y[a][b1], lane 4 b0 + c: group K (the halves of
//                     x[a1][2 b1] and x[a1][2 b1 + 1] exchanged), eight
//                     consecutive points per vector.
// 16 vectors in all, which fit AVX-512's 32 registers with the factors.

// Runs of at least this many doubles take the 64-point blocks: below it,
// the stage of span 32 is the last.
constexpr int span32_block_min_doubles = 256;

// The factors of the stage of span 8 for groups g and g + 1 (g even), one
// group per half, as group_twiddles computes them.
template <class V>
LATFFT_INLINE inline Twiddles<V> span8_pair_factors(int g, const double* table)
{
    Twiddles<V> w;
    V::halves_of_pairs(table + 2 * g, w.w1r, w.w1i);
    V raw, turned;
    V::halves_of_pair(table + g, raw, turned);
    w.w2r = V::negate_high_half(raw);  // even g: table[g]; odd g + 1: -1.0 * table[g + 1]
    w.w2i = turned;
    derive_w3(w, V::broadcast(2.0));
    return w;
}

// The stages of spans 2, 8 and 32 on 64-point block K held in x in the
// first layout (x[a1][c]), leaving it in y in the last (y[a][b1]). Block 0
// holds the groups 0 and 1 of the first two stages.
template <class V, bool Negative>
LATFFT_INLINE inline void span2_to_span32_registers(Point<V> (&x)[2][4], int K, const double* table,
                                                    Point<V> (&y)[4][2])
{
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
    // Each step on both halves a1 before the next step: the halves are
    // independent until the stage of span 32, and written side by side their
    // dependency chains overlap in the out-of-order window (measured 1-3%
    // faster from 256 to 4096 points; two whole blocks side by side no
    // longer fit the registers and were 3-10% slower).
#pragma GCC unroll 2
    for (int a1 = 0; a1 < 2; ++a1) {
        if (K == 0 && a1 == 0) {
            first_stage_groups_0_to_3<V, Negative>(x[0][0], x[0][1], x[0][2], x[0][3], cos45,
                                                   table);
        } else {
            butterfly<Negative, Group::general>(x[a1][0], x[a1][1], x[a1][2], x[a1][3],
                                                first_stage_factors<V>(16 * K + 8 * a1, table),
                                                cos45);
        }
    }
#pragma GCC unroll 2
    for (int a1 = 0; a1 < 2; ++a1) {
        V::transpose_halves(x[a1][0].r, x[a1][1].r, x[a1][2].r, x[a1][3].r);
        V::transpose_halves(x[a1][0].i, x[a1][1].i, x[a1][2].i, x[a1][3].i);
    }
#pragma GCC unroll 2
    for (int a1 = 0; a1 < 2; ++a1) {
        if (K == 0 && a1 == 0) {
            // Groups 0 and 1, each with its exact form, one per half.
            Point<V> z[4] = {x[0][0], x[0][1], x[0][2], x[0][3]};
            butterfly<Negative, Group::zero>(z[0], z[1], z[2], z[3], none, cos45);
            butterfly<Negative, Group::one>(x[0][0], x[0][1], x[0][2], x[0][3], none, cos45);
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                x[0][k].r = V::halves_from(z[k].r, x[0][k].r);
                x[0][k].i = V::halves_from(z[k].i, x[0][k].i);
            }
        } else {
            butterfly<Negative, Group::general>(x[a1][0], x[a1][1], x[a1][2], x[a1][3],
                                                span8_pair_factors<V>(4 * K + 2 * a1, table),
                                                cos45);
        }
    }
#pragma GCC unroll 2
    for (int a1 = 0; a1 < 2; ++a1) {
#pragma GCC unroll 2
        for (int b1 = 0; b1 < 2; ++b1) {
            const Point<V>& lo = x[a1][2 * b1];
            const Point<V>& hi = x[a1][2 * b1 + 1];
            y[2 * a1][b1] = {V::low_halves(lo.r, hi.r), V::low_halves(lo.i, hi.i)};
            y[2 * a1 + 1][b1] = {V::high_halves(lo.r, hi.r), V::high_halves(lo.i, hi.i)};
        }
    }
    with_group(K, table, [&](auto kind, const Twiddles<double>& w, double cg) LATFFT_INLINE {
        const Twiddles<V> wv = broadcast<V>(w);
        const V cv = V::broadcast(cg);
#pragma GCC unroll 2
        for (int b1 = 0; b1 < 2; ++b1) {
            butterfly<Negative, decltype(kind)::value>(y[0][b1], y[1][b1], y[2][b1], y[3][b1], wv,
                                                       cv);
        }
    });
}

// The same on block K (doubles 128 K .. 128 K + 127) of the run at a,
// loaded and stored in place.
template <class V, bool Negative>
LATFFT_INLINE inline void span2_to_span32_block(double* a, int K, const double* table)
{
    double* b = a + 128 * K;
    Point<V> x[2][4];
#pragma GCC unroll 2
    for (int a1 = 0; a1 < 2; ++a1) {
        V re[4], im[4];
        V::load_groups(b + 64 * a1, re, im);
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            x[a1][c] = {re[c], im[c]};
        }
    }
    Point<V> y[4][2];
    span2_to_span32_registers<V, Negative>(x, K, table, y);
#pragma GCC unroll 4
    for (int aa = 0; aa < 4; ++aa) {
#pragma GCC unroll 2
        for (int b1 = 0; b1 < 2; ++b1) {
            V::store_consecutive(b + 32 * aa + 16 * b1, y[aa][b1].r, y[aa][b1].i);
        }
    }
}

// The stages of spans 2, 8 and 32 over the run of n doubles at a, already in
// bit-reversed order; span32_block_min_doubles <= n.
template <class V, bool Negative>
__attribute__((flatten)) void span2_to_span32_blocks(double* a, int n, const double* table)
{
    for (int K = 0; K < n / 128; ++K) {
        span2_to_span32_block<V, Negative>(a, K, table);
    }
}

// GCC 12 takes the self-initialised placeholder of the AVX-512 intrinsics
// (_mm512_undefined_pd) for an uninitialised value once they are inlined
// this deep; nothing here reads an undefined lane.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
// Block K of the permuted run of 64 M points at a (M = 4, 8 or 16) into x,
// in the first layout of the 64-point blocks: point 64 K + 32 a1 + 4 g + c
// of the permuted run is point M (16 rev(c) + 2 rev3(g) + a1) + rev_M(K)
// of the input (rev over two bits, rev3 over three, rev_M over log2 M), so
// lane g of x[a1][c] is the input point 2 M rev3(g) after lane 0's. Each
// vector is gathered four points at a time and split into real and
// imaginary parts: one shuffle per vector after the gathers, where
// gathering each group's four points and transposing them took three.
// k_reversed is rev_M(K).
template <class V>
LATFFT_INLINE inline void gather_block(const double* a, int M, int k_reversed, Conjugation c,
                                       Point<V> (&x)[2][4])
{
    constexpr int rev2[4] = {0, 2, 1, 3};
    const int s = 4 * M;  // lane g is s rev3(g) doubles after lane 0
#pragma GCC unroll 2
    for (int a1 = 0; a1 < 2; ++a1) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const double* p = a + 2 * (M * (16 * rev2[k] + a1) + k_reversed);
            const V low = V::four_points(p, p + 4 * s, p + 2 * s, p + 6 * s);
            const V high = V::four_points(p + s, p + 5 * s, p + 3 * s, p + 7 * s);
            V re, im;
            V::split_points(low, high, re, im);
            x[a1][k] = {re, c == Conjugation::conjugate ? -im : im};
        }
    }
}

// The whole transform of a run of 256 points (512 doubles) in 64-point
// blocks, the permutation in the loads (gather_block). Blocks 1 .. 3 run
// first and are held aside on the stack until every input is read; then
// block 0, and the last, radix-4, stage (group 0) across the four blocks.
template <class V, bool Negative, Conjugation Last>
__attribute__((flatten)) void whole_256_points_with(const double* src, double* a, Conjugation c,
                                                    const double* table)
{
    // held[K - 1]: y[aa][b1] of block K at doubles 2 W (2 aa + b1).
    alignas(64) double held[3][16 * V::W];
#pragma GCC unroll 3
    for (int K = 1; K < 4; ++K) {
        Point<V> x[2][4], y[4][2];
        gather_block<V>(src, 4, K == 1 ? 2 : K == 2 ? 1 : 3, c, x);
        span2_to_span32_registers<V, Negative>(x, K, table, y);
#pragma GCC unroll 4
        for (int aa = 0; aa < 4; ++aa) {
#pragma GCC unroll 2
            for (int b1 = 0; b1 < 2; ++b1) {
                V::storeu(held[K - 1] + 2 * V::W * (2 * aa + b1), y[aa][b1].r);
                V::storeu(held[K - 1] + 2 * V::W * (2 * aa + b1) + V::W, y[aa][b1].i);
            }
        }
    }
    Point<V> x[2][4], y[4][2];
    gather_block<V>(src, 4, 0, c, x);
    span2_to_span32_registers<V, Negative>(x, 0, table, y);
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
#pragma GCC unroll 4
    for (int aa = 0; aa < 4; ++aa) {
#pragma GCC unroll 2
        for (int b1 = 0; b1 < 2; ++b1) {
            const int at = 2 * V::W * (2 * aa + b1);
            Point<V> p[3];
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) {
                p[k] = {V::loadu(held[k] + at), V::loadu(held[k] + at + V::W)};
            }
            if constexpr (Last == Conjugation::conjugate) {
                last_radix4_conjugate(y[aa][b1], p[0], p[1], p[2]);
            } else {
                butterfly<Negative, Group::zero>(y[aa][b1], p[0], p[1], p[2], none, cos45);
            }
            const int to = 32 * aa + 16 * b1;
            V::store_consecutive(a + to, y[aa][b1].r, y[aa][b1].i);
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) {
                V::store_consecutive(a + 128 * (k + 1) + to, p[k].r, p[k].i);
            }
        }
    }
}

// Runs of up to this many doubles take whole_through_blocks: its copy of
// the run is on the stack.
constexpr int gathered_max_doubles = 4096;

// The radix-4 stage of span l doubles (l >= 2 W) over the copy of n doubles
// at s that holds its points split (SplitPoints, stages.hpp), in place: each
// group's butterflies with the group's factors, as group_with, without a
// shuffle.
template <class V, bool Negative>
LATFFT_INLINE inline void split_stage(double* s, int n, int l, const double* table)
{
    for (int g = 0; g < n / (4 * l); ++g) {
        double* b = s + 4 * l * g;
        with_group(g, table, [&](auto kind, const Twiddles<double>& w, double cg) LATFFT_INLINE {
            const Twiddles<V> wv = broadcast<V>(w);
            const V cv = V::broadcast(cg);
            for (int j = 0; j < l; j += 2 * V::W) {
                Point<V> p[4];
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) {
                    SplitPoints<V>::load(b + j + q * l, p[q]);
                }
                butterfly<Negative, decltype(kind)::value>(p[0], p[1], p[2], p[3], wv, cv);
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) {
                    SplitPoints<V>::store(b + j + q * l, p[q]);
                }
            }
        });
    }
}

// The 64-point blocks of a run of 64 M points (M = 8, 16 or 32) in
// four-lane vectors, with the permutation in the loads (block_64_points),
// through the stage of span 32, written in order to `copy` with each
// vector's points split (SplitPoints).
template <class V, bool Negative, int M>
LATFFT_INLINE inline void quad_blocks_to_copy(const double* src, double* copy, Conjugation c,
                                              const double* table)
{
    const auto keep = [&](int K, Point<V>(&x)[4][4]) LATFFT_INLINE {
        span32_of_block<V, Negative>(x, K, table);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) {
                SplitPoints<V>::store(copy + 128 * K + 32 * k + 8 * q, x[k][q]);
            }
        }
    };
    {
        Point<V> x[4][4];
        block_64_points<V, Negative, true, M>(src, 0, 0, c, table, x);
        keep(0, x);
    }
    for (int K = 1, k_reversed = M / 2; K < M; ++K) {
        Point<V> x[4][4];
        block_64_points<V, Negative, false, M>(src, K, k_reversed, c, table, x);
        keep(K, x);
        k_reversed = next_reversed(k_reversed, M);
    }
}

// The whole transform of a run of 512, 1024 or 2048 points (n = 1024, 2048
// or 4096 doubles): the 64-point blocks with the permutation in the loads
// (gather_block in eight-lane vectors, block_64_points in four-lane ones),
// written in order to a copy of the run on the stack, then the stages after
// them from the copy back into the run: the last two in one pass
// (stages.hpp), and at 2048 points the stage of span 128 doubles before
// them, in the copy. The copy holds each vector's points split
// (SplitPoints), so that neither the blocks' stores nor the passes over the
// copy shuffle; only the last pass interleaves, as it writes the run.
template <class V, bool Negative>
__attribute__((flatten)) void whole_through_blocks(const double* src, double* a, int n,
                                                   Conjugation c, Conjugation last,
                                                   const double* table)
{
    alignas(64) double copy[gathered_max_doubles];
    if constexpr (HoldsOctets<V>) {
        const int M = n / 128;
        for (int K = 0, k_reversed = 0; K < M; ++K) {
            Point<V> x[2][4], y[4][2];
            gather_block<V>(src, M, k_reversed, c, x);
            span2_to_span32_registers<V, Negative>(x, K, table, y);
#pragma GCC unroll 4
            for (int aa = 0; aa < 4; ++aa) {
#pragma GCC unroll 2
                for (int b1 = 0; b1 < 2; ++b1) {
                    SplitPoints<V>::store(copy + 128 * K + 32 * aa + 16 * b1, y[aa][b1]);
                }
            }
            k_reversed = next_reversed(k_reversed, M);
        }
    } else if (n == 1024) {
        quad_blocks_to_copy<V, Negative, 8>(src, copy, c, table);
    } else if (n == 2048) {
        quad_blocks_to_copy<V, Negative, 16>(src, copy, c, table);
    } else {
        quad_blocks_to_copy<V, Negative, 32>(src, copy, c, table);
    }
    if (n == 2048) {
        last_two_radix4<V, Negative, SplitPoints<V>, ConsecutivePoints<V>>(a, copy, n, last, table);
        return;
    }
    if (n == 4096) {
        split_stage<V, Negative>(copy, n, 128, table);
    }
    last_radix4_radix2<V, Negative, SplitPoints<V>, ConsecutivePoints<V>>(a, copy, n, last, table);
}

#pragma GCC diagnostic pop

}  // namespace
}  // namespace latfft::fft_detail
