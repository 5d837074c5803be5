// The bit-reversal permutation of the wide paths, and the first stages of
// the power-of-two plan (power_of_two_plan.hpp) that run with it while the
// points are in registers. Same results as
// blocked_bit_reverse followed by those stages. Three forms:
//   - block exchanges (of 4 x 4 points where eight-lane vectors hold them,
//     else of 2 x 2), then the stages of spans 2, 8 and 32 on blocks of 64
//     points, or those of spans 2 and 8 on blocks of 16 points
//     (register_blocks.hpp), for runs that fit in cache;
//   - the permutation fused with the first stage (span 2), for longer runs;
//   - block exchanges alone.
// Every form needs vectors that exchange pairs of interleaved points
// (ExchangesPointPairs), the first also HoldsQuads, the fused one a 4 x 4
// lane transpose and gathers (TransposesLanes, GathersPoints). A path
// without them takes blocked_bit_reverse and runs the first stage among the
// others.
//
// The offset table is built once per transform (plan_permutation) and then
// only read, so that tasks on several threads, and rows of one matrix, share
// it.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "fft/fft_detail.hpp"
#include "fft/parallel_detail.hpp"
#include "fft/radix4_detail.hpp"
#include "fft/simd/register_blocks.hpp"
#include "fft/simd/stages.hpp"
#include "fft/simd/vectors.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// The permutation of runs of n doubles, and how it is taken.
struct PermutationPlan {
    int n;
    OffsetTable t;
    int tasks;         // independent parts (tile rows or block rows)
    FirstStage first;  // the first stages that run with the permutation
};

// --- Exchanges of 2 x 2 blocks of points ------------------------------------

// Block (k, j) is points j, j + 1 of rows k, k + 1 (a row k starting at
// double offsets[k]); it trades places, transposed, with block (j, k). One
// vector holds two points, and a block pair is four loads, four exchanges of
// halves and four stores. Conjugating flips the sign of the imaginary parts
// on the way.
template <class V, Conjugation C>
inline void exchange_blocks(double* x0, double* x1, double* y0, double* y1, bool diagonal)
{
    const V a = V::loadu(x0);
    const V b = V::loadu(x1);
    const V c = diagonal ? a : V::loadu(y0);
    const V d = diagonal ? b : V::loadu(y1);
    V x0n = V::low_points(c, d);
    V x1n = V::high_points(c, d);
    V y0n = V::low_points(a, b);
    V y1n = V::high_points(a, b);
    if constexpr (C == Conjugation::conjugate) {
        x0n = V::conjugate_points(x0n);
        x1n = V::conjugate_points(x1n);
        y0n = V::conjugate_points(y0n);
        y1n = V::conjugate_points(y1n);
    }
    V::storeu(x0, x0n);
    V::storeu(x1, x1n);
    if (!diagonal) {
        V::storeu(y0, y0n);
        V::storeu(y1, y1n);
    }
}

// Blocks are visited in tiles of 8 x 8 points; tile row kt / tile is one task.
constexpr int exchange_tile = 8;

// exchange(at, k, j) for every pair of blocks of B x B points (k, j),
// j <= k, of tile rows [row0, row1), at each of the table's shifts (at
// doubles from the start of the run).
template <int B, class Exchange>
LATFFT_INLINE inline void for_each_block_pair(const PermutationPlan& plan, int row0, int row1,
                                              Exchange exchange)
{
    const OffsetTable t = plan.t;
    const int shifts = 4 * t.m == t.l ? 2 : 1;  // the middle bit, when there is one
    const int mid = 2 * t.m;
    for (int kt = row0 * exchange_tile; kt < t.m && kt < row1 * exchange_tile;
         kt += exchange_tile) {
        for (int jt = 0; jt <= kt; jt += exchange_tile) {
            const int k_end = kt + exchange_tile < t.m ? kt + exchange_tile : t.m;
            for (int k = kt; k < k_end; k += B) {
                const int j_end =
                    jt == kt ? k + B : (jt + exchange_tile < t.m ? jt + exchange_tile : t.m);
                for (int j = jt; j < j_end; j += B) {
                    for (int s = 0; s < shifts; ++s) {
                        exchange(s * mid, k, j);
                    }
                }
            }
        }
    }
}

template <class V, Conjugation C>
void exchange_tile_rows(const PermutationPlan& plan, const int* offsets, double* a, int row0,
                        int row1)
{
    for_each_block_pair<2>(plan, row0, row1, [&](int at, int k, int j) LATFFT_INLINE {
        double* base = a + at;
        exchange_blocks<V, C>(base + offsets[k] + 2 * j, base + offsets[k + 1] + 2 * j,
                              base + offsets[j] + 2 * k, base + offsets[j + 1] + 2 * k, j == k);
    });
}

// --- Exchanges of 4 x 4 blocks of points -------------------------------------

// As exchange_blocks, with blocks of points j .. j + 3 of rows k .. k + 3:
// one vector holds four points, and a block pair is eight loads, sixteen
// exchanges of quarters and eight stores. The blocks are read at xs and ys
// (x and y in place, or the same places of a source apart from the run).
template <class V, Conjugation C>
LATFFT_INLINE inline void exchange_quad_blocks(const double* const xs[4], const double* const ys[4],
                                               double* const x[4], double* const y[4],
                                               bool diagonal)
{
    V p0 = V::loadu(xs[0]), p1 = V::loadu(xs[1]), p2 = V::loadu(xs[2]), p3 = V::loadu(xs[3]);
    V q0 = p0, q1 = p1, q2 = p2, q3 = p3;
    if (!diagonal) {
        q0 = V::loadu(ys[0]);
        q1 = V::loadu(ys[1]);
        q2 = V::loadu(ys[2]);
        q3 = V::loadu(ys[3]);
        V::transpose_points(p0, p1, p2, p3);
    }
    V::transpose_points(q0, q1, q2, q3);
    if constexpr (C == Conjugation::conjugate) {
        p0 = V::conjugate_points(p0);
        p1 = V::conjugate_points(p1);
        p2 = V::conjugate_points(p2);
        p3 = V::conjugate_points(p3);
        q0 = V::conjugate_points(q0);
        q1 = V::conjugate_points(q1);
        q2 = V::conjugate_points(q2);
        q3 = V::conjugate_points(q3);
    }
    V::storeu(x[0], q0);
    V::storeu(x[1], q1);
    V::storeu(x[2], q2);
    V::storeu(x[3], q3);
    if (!diagonal) {
        V::storeu(y[0], p0);
        V::storeu(y[1], p1);
        V::storeu(y[2], p2);
        V::storeu(y[3], p3);
    }
}

// The tile rows [row0, row1) of exchange_tile_rows, in 4 x 4 blocks: the
// same exchanges of the same points, read from src (a, or a source apart
// from the run whose points land permuted in a). Needs offsets of at least
// 4 entries.
template <class V, Conjugation C>
void exchange_quad_tile_rows(const PermutationPlan& plan, const int* offsets, const double* src,
                             double* a, int row0, int row1)
{
    for_each_block_pair<4>(plan, row0, row1, [&](int at, int k, int j) LATFFT_INLINE {
        const int xo[4] = {at + offsets[k] + 2 * j, at + offsets[k + 1] + 2 * j,
                           at + offsets[k + 2] + 2 * j, at + offsets[k + 3] + 2 * j};
        const int yo[4] = {at + offsets[j] + 2 * k, at + offsets[j + 1] + 2 * k,
                           at + offsets[j + 2] + 2 * k, at + offsets[j + 3] + 2 * k};
        const double* const xs[4] = {src + xo[0], src + xo[1], src + xo[2], src + xo[3]};
        const double* const ys[4] = {src + yo[0], src + yo[1], src + yo[2], src + yo[3]};
        double* const x[4] = {a + xo[0], a + xo[1], a + xo[2], a + xo[3]};
        double* const y[4] = {a + yo[0], a + yo[1], a + yo[2], a + yo[3]};
        exchange_quad_blocks<V, C>(xs, ys, x, y, j == k);
    });
}

// --- The permutation fused with the first stage ------------------------------
//
// The table is taken in blocks of 4 x 4 points; after the exchange, each of
// the 4 rows of a block holds the 4 points of one first-stage group, and the
// points A_q of the 4 groups are one row of the partner block, contiguous:
// a natural-order load gives the groups as lanes. Each lane has its group's
// factors. Groups 0 and 1 (points 0 .. 7: lane 0 of blocks (0, 0) and (4, 0))
// have exact forms of their own: their inputs are kept, and their butterflies
// run again in scalar over the general result. Needs offsets of at least 8
// entries.

// The first-stage group of a point (index in points).
inline int first_stage_group(int point) { return point / 4; }

// One side of a block pair: the 4 destination rows (row_start[i] + 2 * col,
// points col .. col + 3) receive the first stage of the points read from
// the 4 source rows (src[q] = point col_src .. col_src + 3 of source row q).
template <class V, Conjugation C, bool Negative>
struct BlockSide {
    Point<V> A[4];
    Twiddles<V> w;
    Point<double> lane0[4];  // the inputs of lane 0, kept for groups 0 and 1

    void keep_lane0()
    {
        for (int q = 0; q < 4; ++q) {
            lane0[q] = {A[q].r.lane0(), A[q].i.lane0()};
        }
    }

    // Lane 0 again, for group 0 or 1, whose exact forms differ.
    void redo_lane0(double* dst0, int group, const double* table)
    {
        with_group(group, table,
                   [&](auto kind, const Twiddles<double>& wg, double c) LATFFT_INLINE {
                       butterfly<Negative, decltype(kind)::value>(lane0[0], lane0[1], lane0[2],
                                                                  lane0[3], wg, c);
                   });
        for (int q = 0; q < 4; ++q) {
            store_point(dst0 + 2 * q, lane0[q]);
        }
    }

    void load(const double* const src[4], const int group[4], const double* table)
    {
        for (int q = 0; q < 4; ++q) {
            V::load_strided(src[q], 1, A[q].r, A[q].i);
            if constexpr (C == Conjugation::conjugate) {
                A[q].i = -A[q].i;
            }
        }
        V::load_points(table + 2 * group[0], table + 2 * group[1], table + 2 * group[2],
                       table + 2 * group[3], w.w1r, w.w1i);
        // The groups of one block side have the same parity.
        if (group[0] % 2 == 0) {
            V::load_points(table + group[0], table + group[1], table + group[2], table + group[3],
                           w.w2r, w.w2i);
        } else {
            V re, im;
            V::load_points(table + group[0] - 1, table + group[1] - 1, table + group[2] - 1,
                           table + group[3] - 1, re, im);
            w.w2r = V::broadcast(-1.0) * im;
            w.w2i = re;
        }
        derive_w3(w, V::broadcast(2.0));
    }

    void compute_and_store(double* const dst[4], const double* table)
    {
        butterfly<Negative, Group::general>(A[0], A[1], A[2], A[3], w, V::broadcast(table[2]));
        V::transpose(A[0].r, A[1].r, A[2].r, A[3].r);
        V::transpose(A[0].i, A[1].i, A[2].i, A[3].i);
        for (int i = 0; i < 4; ++i) {
            V::store_strided(dst[i], 1, A[i].r, A[i].i);
        }
    }
};

// Block rows [row0, row1) (kb = 4 row) of the fused permutation.
template <class V, Conjugation C, bool Negative>
void fused_block_rows(const PermutationPlan& plan, const int* offsets, double* a,
                      const double* table, int row0, int row1)
{
    const OffsetTable t = plan.t;
    const int shifts = 4 * t.m == t.l ? 2 : 1;
    const int mid = 2 * t.m;
    for (int kb = 4 * row0; kb < t.m && kb < 4 * row1; kb += 4) {
        for (int jb = 0; jb <= kb; jb += 4) {
            for (int s = 0; s < shifts; ++s) {
                double* base = a + s * mid;
                // Groups 0 and 1: X lane 0 of block (0, 0), Y lane 0 of (4, 0).
                const bool exact_groups = s == 0 && jb == 0 && kb < 8;
                // X side: rows kb + i, points jb .. jb + 3, from rows jb + q of
                // the partner block; the Y side the other way round.
                double* x_dst[4];
                double* y_dst[4];
                const double* x_src[4];
                const double* y_src[4];
                int x_group[4];
                int y_group[4];
                for (int i = 0; i < 4; ++i) {
                    x_dst[i] = base + offsets[kb + i] + 2 * jb;
                    y_dst[i] = base + offsets[jb + i] + 2 * kb;
                    x_src[i] = y_dst[i];
                    y_src[i] = x_dst[i];
                    x_group[i] = first_stage_group(static_cast<int>((x_dst[i] - a) / 2));
                    y_group[i] = first_stage_group(static_cast<int>((y_dst[i] - a) / 2));
                }
                BlockSide<V, C, Negative> x;
                BlockSide<V, C, Negative> y;
                x.load(x_src, x_group, table);
                if (jb != kb) {
                    y.load(y_src, y_group, table);
                }
                if (exact_groups) {
                    (kb == 0 ? x : y).keep_lane0();
                }
                x.compute_and_store(x_dst, table);
                if (jb != kb) {
                    y.compute_and_store(y_dst, table);
                }
                if (exact_groups) {
                    if (kb == 0) {
                        x.redo_lane0(x_dst[0], x_group[0], table);
                    } else {
                        y.redo_lane0(y_dst[0], y_group[0], table);
                    }
                }
            }
        }
    }
}

// --- Choosing the form -------------------------------------------------------

// The n doubles at src copied into a, unless src is null (in place).
inline void copy_in(const double* src, double* a, int n)
{
    if (src != nullptr) {
        std::memcpy(a, src, static_cast<std::size_t>(n) * sizeof(double));
    }
}

template <class V>
constexpr bool fuses_first_stage = ExchangesPointPairs<V>&& TransposesLanes<V>&& GathersPoints<V>;

// Builds the offset table for runs of n > 4 doubles, and chooses the form
// that the vectors and the length allow.
template <class V>
PermutationPlan plan_permutation(int n, int* offsets)
{
    PermutationPlan plan{n, build_offsets(n, 4, offsets), 1, FirstStage::to_run};
    if constexpr (ExchangesPointPairs<V>) {
        if (n >= 8) {
            if (HoldsQuads<V> && n >= span8_block_min_doubles && n <= leaf_doubles) {
                plan.first = FirstStage::done_with_span8;
            } else if (fuses_first_stage<V> && n >= 128) {
                // Fewer than 8 offsets leave no 4 x 4 block for the fused form.
                plan.first = FirstStage::done;
            }
            const int unit = plan.first == FirstStage::done ? 4 : exchange_tile;
            plan.tasks = (plan.t.m + unit - 1) / unit;
            return plan;
        }
    }
    plan.tasks = blocked_tile_rows(plan.t);
    return plan;
}

// Task rows [row0, row1) of the permutation (and of the first stage, where
// the plan fuses it) of the run at a.
template <class V, bool Negative>
void permute_rows(const PermutationPlan& plan, const int* offsets, double* a, Conjugation c,
                  const double* table, int row0, int row1)
{
    if constexpr (ExchangesPointPairs<V>) {
        if (plan.n >= 8) {
            if constexpr (fuses_first_stage<V>) {
                if (plan.first == FirstStage::done) {
                    if (c == Conjugation::conjugate) {
                        fused_block_rows<V, Conjugation::conjugate, Negative>(plan, offsets, a,
                                                                              table, row0, row1);
                    } else {
                        fused_block_rows<V, Conjugation::none, Negative>(plan, offsets, a, table,
                                                                         row0, row1);
                    }
                    return;
                }
            }
            if (c == Conjugation::conjugate) {
                exchange_tile_rows<V, Conjugation::conjugate>(plan, offsets, a, row0, row1);
            } else {
                exchange_tile_rows<V, Conjugation::none>(plan, offsets, a, row0, row1);
            }
            return;
        }
    }
    blocked_bit_reverse_tiles(plan.t, offsets, a, c, row0, row1);
}

// The whole permutation of the run at a, its rows on `runner`, and the
// first stages that the plan runs with it; returns which those were.
template <class V, bool Negative>
FirstStage permute(const PermutationPlan& plan, const int* offsets, double* a, Conjugation c,
                   const double* table, TaskRunner* runner = nullptr)
{
    const int parts = parallel(runner) ? plan.tasks : 1;
    for_each_task(runner, parts, [&](int i) {
        const auto [row0, row1] = part_range(plan.tasks, parts, i, 1);
        permute_rows<V, Negative>(plan, offsets, a, c, table, row0, row1);
    });
    if constexpr (HoldsQuads<V>) {
        if (plan.first == FirstStage::done_with_span8) {
            span2_span8_blocks<V, Negative>(a, plan.n, table);
        }
    }
    return plan.first;
}

// permute, except that where the widest vectors VW hold 64-point blocks
// (HoldsOctets) and the run fits in cache, the permutation is plain block
// exchanges and the stages of spans 2, 8 and 32 run in those blocks.
// With a source src (apart from the run, plan.n doubles), the points are
// taken from src instead of the run: the block exchanges read it directly,
// the other forms after a copy into the run (the same bits either way).
template <class VW, class V, bool Negative>
FirstStage permute_with_blocks(const PermutationPlan& plan, const int* offsets, double* a,
                               Conjugation c, const double* table, TaskRunner* runner = nullptr,
                               const double* src = nullptr)
{
    if constexpr (HoldsOctets<VW>) {
        if (plan.n >= span32_block_min_doubles && plan.n <= leaf_doubles) {
            PermutationPlan exchanges = plan;
            exchanges.first = FirstStage::to_run;
            if constexpr (TransposesPoints<VW>) {
                const double* from = src != nullptr ? src : a;
                const int parts = parallel(runner) ? plan.tasks : 1;
                for_each_task(runner, parts, [&](int i) {
                    const auto [row0, row1] = part_range(plan.tasks, parts, i, 1);
                    if (c == Conjugation::conjugate) {
                        exchange_quad_tile_rows<VW, Conjugation::conjugate>(exchanges, offsets,
                                                                            from, a, row0, row1);
                    } else {
                        exchange_quad_tile_rows<VW, Conjugation::none>(exchanges, offsets, from, a,
                                                                       row0, row1);
                    }
                });
            } else {
                copy_in(src, a, plan.n);
                permute<V, Negative>(exchanges, offsets, a, c, table, runner);
            }
            span2_to_span32_blocks<VW, Negative>(a, plan.n, table);
            return FirstStage::done_through_span32;
        }
    }
    copy_in(src, a, plan.n);
    if constexpr (std::is_same_v<VW, V> && HoldsQuads<V>) {
        if (plan.first == FirstStage::done_with_span8) {
            PermutationPlan exchanges = plan;
            exchanges.first = FirstStage::to_run;
            permute<V, Negative>(exchanges, offsets, a, c, table, runner);
            span2_span8_blocks<V, Negative, true>(a, plan.n, table);
            return plan.first;
        }
    }
    return permute<V, Negative>(plan, offsets, a, c, table, runner);
}

}  // namespace
}  // namespace latfft::fft_detail
