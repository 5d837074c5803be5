// The wide paths' runner of a power-of-two plan (power_of_two_plan.hpp) over
// runs of points already in bit-reversed order: one run is a one-dimensional
// transform or one row of a two-dimensional one.
//
// The stages are the plan's, their butterflies and each butterfly's
// operations those of the reference engine (radix4_detail.hpp); what differs
// is how many butterflies run at once and in which order the independent
// butterflies of one transform are taken:
//   - a vector holds the same part of W points. Where a group has at least W
//     butterflies, W neighbouring butterflies of one group share their
//     twiddle factors; in the first stage (span 2: one butterfly per group) a
//     vector spans W neighbouring groups, with one set of factors per lane.
//   - beyond a cache-sized block the stages run depth first: the four
//     quarters of a group are finished through all earlier stages before the
//     group's own stage runs, so each block is transformed while it is in
//     cache. Butterflies of one stage touch disjoint points, and each runs
//     after the butterflies that produce its inputs, so the results are the
//     same to the bit.
//   - with a TaskRunner, the blocks run on several threads, and so do the
//     butterflies of each stage that spans more than a block.
//   - in a run that fits in cache, the last stage and the radix-4 stage
//     before it run together, in one pass over the run.
//   - with four-lane vectors, the stages whose groups fit in a block of the
//     level-1 cache run block by block (stages_in_level1_blocks).
// Groups 0 and 1 of every stage keep their exact forms.
//
// VW is the widest vector of the instruction set, VN a narrower one for the
// short spans of the first stages (VN = VW where that is enough). Internal
// linkage, as for radix4_detail.hpp.
#pragma once

#include "fft/parallel_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Blocks of at most this many doubles (256 KiB, a quarter of the 1 MiB L2
// of the machines measured) are transformed through all their stages at
// once; 2^14 and 2^16 measured no better at 2^16 to 2^22 points.
constexpr int leaf_doubles = 1 << 15;

// How many of the plan's first stages have already run with the
// permutation: none, the stage of span 2, those of spans 2 and 8, or those of
// spans 2, 8 and 32 (in doubles).
enum class FirstStage { to_run = 0, done = 1, done_with_span8 = 2, done_through_span32 = 3 };

inline int stages_done(FirstStage first) { return static_cast<int>(first); }

// The span in doubles of stage k of a plan of a run of points.
inline int span_doubles(const PowerOfTwoPlan& plan, int k) { return 2 * plan.stage(k).span; }

// The radix-4 stages before the last one.
inline int leading_count(const PowerOfTwoPlan& plan) { return plan.count() - 1; }

template <class V>
inline Twiddles<V> broadcast(const Twiddles<double>& w)
{
    return {V::broadcast(w.w1r), V::broadcast(w.w1i), V::broadcast(w.w2r),
            V::broadcast(w.w2i), V::broadcast(w.w3r), V::broadcast(w.w3i)};
}

// Butterflies j0/2 .. j1/2 - 1 of the group at `b`, span l doubles, W at a
// time; j0 and j1 are multiples of 2W.
template <class V, bool Negative, Group G>
LATFFT_INLINE inline void group_packed(double* b, int l, int j0, int j1, const Twiddles<V>& w, V c)
{
    for (int j = j0; j < j1; j += 2 * V::W) {
        Point<V> p0, p1, p2, p3;
        V::load_packed(b + j, p0.r, p0.i);
        V::load_packed(b + j + l, p1.r, p1.i);
        V::load_packed(b + j + 2 * l, p2.r, p2.i);
        V::load_packed(b + j + 3 * l, p3.r, p3.i);
        butterfly<Negative, G>(p0, p1, p2, p3, w, c);
        V::store_packed(b + j, p0.r, p0.i);
        V::store_packed(b + j + l, p1.r, p1.i);
        V::store_packed(b + j + 2 * l, p2.r, p2.i);
        V::store_packed(b + j + 3 * l, p3.r, p3.i);
    }
}

template <bool Negative, Group G>
LATFFT_INLINE inline void group_scalar(double* b, int l, int j0, int j1, const Twiddles<double>& w,
                                       double c)
{
    for (int j = j0; j < j1; j += 2) {
        butterfly_at<Negative, G>(b + j, b + j + l, b + j + 2 * l, b + j + 3 * l, w, c);
    }
}

// Butterflies [j0, j1) (in doubles, multiples of 2 V::W where the span
// holds whole vectors) of group g of the stage of span l: W at a time when
// the span holds whole vectors, else in scalar code.
template <class V, bool Negative>
LATFFT_INLINE inline void group_with(double* a, int l, int g, int j0, int j1, const double* table)
{
    double* b = a + 4 * l * g;
    with_group(g, table, [&](auto kind, const Twiddles<double>& w, double c) LATFFT_INLINE {
        constexpr Group G = decltype(kind)::value;
        if (l >= 2 * V::W) {
            group_packed<V, Negative, G>(b, l, j0, j1, broadcast<V>(w), V::broadcast(c));
        } else {
            group_scalar<Negative, G>(b, l, j0, j1, w, c);
        }
    });
}

// The factors of the stage of span 2 for groups g .. g + W - 1, group g + k
// in lane k, as group_twiddles computes them; g >= 2 and even. The factors
// of W neighbouring groups are W neighbouring table entries for w1, and W/2
// entries, each also turned by 90 degrees, for w2.
template <class V>
LATFFT_INLINE inline Twiddles<V> first_stage_factors(int g, const double* table)
{
    Twiddles<V> w;
    V::load_consecutive(table + 2 * g, w.w1r, w.w1i);
    const V raw = V::loadu(table + g);
    w.w2r = V::turn_real(raw);
    w.w2i = V::turn_imag(raw);
    derive_w3(w, V::broadcast(2.0));
    return w;
}

// Groups g .. g + W - 1 of the stage of span 2 (one butterfly per group, at
// points 4g .. 4g + 3), one group per lane; g >= 2 and even.
template <class V, bool Negative>
inline void first_stage_lanes(double* a, int g, const double* table)
{
    double* b = a + 8 * g;
    Point<V> p0, p1, p2, p3;
    V::load_strided(b, 4, p0.r, p0.i);
    V::load_strided(b + 2, 4, p1.r, p1.i);
    V::load_strided(b + 4, 4, p2.r, p2.i);
    V::load_strided(b + 6, 4, p3.r, p3.i);
    const Twiddles<V> w = first_stage_factors<V>(g, table);
    butterfly<Negative, Group::general>(p0, p1, p2, p3, w, V::broadcast(table[2]));
    V::store_strided(b, 4, p0.r, p0.i);
    V::store_strided(b + 2, 4, p1.r, p1.i);
    V::store_strided(b + 4, 4, p2.r, p2.i);
    V::store_strided(b + 6, 4, p3.r, p3.i);
}

// Groups [g0, g1) of the radix-4 stage of span l doubles over the run at a.
template <class VW, class VN, bool Negative>
void stage_groups(double* a, int l, int g0, int g1, const double* table)
{
    const int points = l / 2;
    if (points >= VW::W) {
        for (int g = g0; g < g1; ++g) {
            group_with<VW, Negative>(a, l, g, 0, l, table);
        }
    } else if (l == 2) {
        int g = g0;
        for (; g < g1 && g < 2; ++g) {
            group_with<VN, Negative>(a, l, g, 0, l, table);
        }
        for (; g + VN::W <= g1 && g % 2 == 0; g += VN::W) {
            first_stage_lanes<VN, Negative>(a, g, table);
        }
        for (; g < g1; ++g) {
            group_with<VN, Negative>(a, l, g, 0, l, table);
        }
    } else {
        // VN's vectors where the span holds them, else scalar code.
        for (int g = g0; g < g1; ++g) {
            group_with<VN, Negative>(a, l, g, 0, l, table);
        }
    }
}

// The plan's leading stages, from stage `from` on, inside the block of
// `size` doubles at offset `off` of the run at a, where `size` is the group
// size 4l of the block's last stage: the stages whose groups fit in the block.
template <class VW, class VN, bool Negative>
void stages_depth_first(double* a, int off, int size, const PowerOfTwoPlan& plan, int from,
                        const double* table)
{
    const int leading = leading_count(plan);
    if (from >= leading || size < 4 * span_doubles(plan, from)) {
        return;
    }
    if (size <= leaf_doubles) {
        for (int k = from; k < leading && 4 * span_doubles(plan, k) <= size; ++k) {
            const int l = span_doubles(plan, k);
            stage_groups<VW, VN, Negative>(a, l, off / (4 * l), (off + size) / (4 * l), table);
        }
        return;
    }
    const int quarter = size / 4;
    for (int k = 0; k < 4; ++k) {
        stages_depth_first<VW, VN, Negative>(a, off + k * quarter, quarter, plan, from, table);
    }
    stage_groups<VW, VN, Negative>(a, quarter, off / size, off / size + 1, table);
}

// `op` on the pairs of points x[j], y[j] for doubles j in [j0, j1), W at a
// time while whole vectors remain, then in scalar code.
template <class V, class Op>
inline void pairs_between(double* x, double* y, int j0, int j1, Op op)
{
    int j = j0;
    for (; j + 2 * V::W <= j1; j += 2 * V::W) {
        Point<V> p0, p1;
        V::load_packed(x + j, p0.r, p0.i);
        V::load_packed(y + j, p1.r, p1.i);
        op(p0, p1);
        V::store_packed(x + j, p0.r, p0.i);
        V::store_packed(y + j, p1.r, p1.i);
    }
    for (; j < j1; j += 2) {
        pair_at(x + j, y + j, op);
    }
}

template <class V>
void last_radix4_conjugate_stage(double* a, int l, int j0, int j1)
{
    int j = j0;
    if (l >= 2 * V::W) {
        for (; j + 2 * V::W <= j1; j += 2 * V::W) {
            Point<V> p0, p1, p2, p3;
            V::load_packed(a + j, p0.r, p0.i);
            V::load_packed(a + j + l, p1.r, p1.i);
            V::load_packed(a + j + 2 * l, p2.r, p2.i);
            V::load_packed(a + j + 3 * l, p3.r, p3.i);
            last_radix4_conjugate(p0, p1, p2, p3);
            V::store_packed(a + j, p0.r, p0.i);
            V::store_packed(a + j + l, p1.r, p1.i);
            V::store_packed(a + j + 2 * l, p2.r, p2.i);
            V::store_packed(a + j + 3 * l, p3.r, p3.i);
        }
    }
    for (; j < j1; j += 2) {
        quad_at(a + j, a + j + l, a + j + 2 * l, a + j + 3 * l, Radix4Conjugate{});
    }
}

// Doubles [j0, j1) of the span l (in doubles) of a plan's last stage, of
// the kind `kind`, storing conjugates where `last` says so.
template <class VW, class VN, bool Negative>
void last_stage_part(double* a, StageKind kind, int l, Conjugation last, int j0, int j1,
                     const double* table)
{
    if (kind == StageKind::radix4_last) {
        if (last == Conjugation::conjugate) {
            last_radix4_conjugate_stage<VW>(a, l, j0, j1);
        } else if (l / 2 >= VW::W) {
            group_with<VW, Negative>(a, l, 0, j0, j1, table);
        } else {
            group_with<VN, Negative>(a, l, 0, j0, j1, table);
        }
    } else if (last == Conjugation::conjugate) {
        pairs_between<VW>(a, a + l, j0, j1, Radix2Conjugate{});
    } else {
        pairs_between<VW>(a, a + l, j0, j1, Radix2{});
    }
}

// Tasks of at least this many doubles each keep the threads busy longer than
// handing them out takes.
constexpr int min_task_doubles = 1 << 13;

// The number of tasks to cut `doubles` of work into for `runner`: a few per
// thread, so that uneven threads even out.
inline int task_count(const TaskRunner* runner, long long doubles)
{
    if (!parallel(runner)) {
        return 1;
    }
    const long long most = doubles / min_task_doubles;
    const long long wanted = 4LL * runner->threads();
    const long long count = most < wanted ? most : wanted;
    return count < 1 ? 1 : static_cast<int>(count);
}

// Every butterfly of the stage of span l over the run of n doubles, on
// `runner`: the groups' butterflies, counted in doubles of span (l per
// group), cut into runs of whole vectors.
template <class VW, bool Negative>
void stage_on(double* a, int n, int l, const double* table, TaskRunner* runner)
{
    const int groups = n / (4 * l);
    const int total = groups * l;
    const int parts = task_count(runner, n);
    for_each_task(runner, parts, [&](int i) {
        const auto [b, e] = part_range(total, parts, i, 2 * VW::W);
        for (int g = b / l; g * l < e; ++g) {
            const int j0 = b > g * l ? b - g * l : 0;
            const int j1 = e < (g + 1) * l ? e - g * l : l;
            group_with<VW, Negative>(a, l, g, j0, j1, table);
        }
    });
}

// --- Two radix-4 stages in one pass ------------------------------------------
//
// The stages of spans l and 4l doubles touch the same 16 points at doubles
// 16 l G + 4 l r + l q + j (q, r < 4, j < l) of each group G of the second:
// group 4 G + r of the first stage takes the four points of each r, then
// group G of the second those of each q. They run together on those points
// in registers, one pass over the run instead of two; every butterfly of
// the first stage still runs before those of the second that read it.

// The pass reads 16 points from spans of 4l doubles apart; from 4 KiB on
// they would fall into one set of the level-1 cache (see
// max_fused_span_doubles).
constexpr int max_paired_span_doubles = 128;

// How the passes below read and write the W points of a vector at p:
// packed (a run of interleaved points, lanes in load_packed's order), or
// split (W real parts, then W imaginary parts, lane k point k: a scratch
// copy of the register kernels, read and written without a shuffle). A pass
// reads split and writes consecutive (interleaved, lane k point k), so its
// lanes hold the same points on the way in and out.
template <class V>
struct PackedPoints {
    LATFFT_INLINE static void load(const double* p, Point<V>& x) { V::load_packed(p, x.r, x.i); }
    LATFFT_INLINE static void store(double* p, const Point<V>& x) { V::store_packed(p, x.r, x.i); }
};
template <class V>
struct SplitPoints {
    LATFFT_INLINE static void load(const double* p, Point<V>& x)
    {
        x = {V::loadu(p), V::loadu(p + V::W)};
    }
    LATFFT_INLINE static void store(double* p, const Point<V>& x)
    {
        V::storeu(p, x.r);
        V::storeu(p + V::W, x.i);
    }
};
template <class V>
struct ConsecutivePoints {
    LATFFT_INLINE static void store(double* p, const Point<V>& x)
    {
        V::store_consecutive(p, x.r, x.i);
    }
};

// The two stages on group G of the second, read from `from` and written to
// `to` (the same run, or a copy of it and the run): First says whether the
// first stage's groups 4 G and 4 G + 1 are its groups 0 and 1 (G = 0),
// inner[r] are the factors of its group 4 G + r otherwise, and outer(p0,
// p1, p2, p3) is the second stage's butterfly.
// From and To say how `from` and `to` hold their points (PackedPoints above).
template <class V, bool Negative, bool First, class From = PackedPoints<V>,
          class To = PackedPoints<V>, class Outer>
LATFFT_INLINE inline void two_stages_group(double* to, const double* from, int l,
                                           const Twiddles<double> (&inner)[4], Outer outer,
                                           const double* table)
{
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
    for (int j = 0; j < l; j += 2 * V::W) {
        Point<V> x[4][4];  // x[r][q]: point q of the first stage's butterfly r
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) {
                From::load(from + 4 * l * r + l * q + j, x[r][q]);
            }
        }
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
            if (First && r == 0) {
                butterfly<Negative, Group::zero>(x[r][0], x[r][1], x[r][2], x[r][3], none, cos45);
            } else if (First && r == 1) {
                butterfly<Negative, Group::one>(x[r][0], x[r][1], x[r][2], x[r][3], none, cos45);
            } else {
                butterfly<Negative, Group::general>(x[r][0], x[r][1], x[r][2], x[r][3],
                                                    broadcast<V>(inner[r]), cos45);
            }
        }
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            outer(x[0][q], x[1][q], x[2][q], x[3][q]);
#pragma GCC unroll 4
            for (int r = 0; r < 4; ++r) {
                To::store(to + 4 * l * r + l * q + j, x[r][q]);
            }
        }
    }
}

// The radix-4 stages of spans l and 4 l doubles over the run of n doubles,
// in one pass; l holds whole vectors of V.
template <class V, bool Negative>
__attribute__((flatten)) void two_radix4_stages(double* a, int n, int l, const double* table)
{
    const V cos45 = V::broadcast(table[2]);
    for (int G = 0; G < n / (16 * l); ++G) {
        double* b = a + 16 * l * G;
        Twiddles<double> inner[4] = {};
        for (int r = 0; r < 4; ++r) {
            if (4 * G + r >= 2) {
                inner[r] = group_twiddles(4 * G + r, table);
            }
        }
        with_group(G, table, [&](auto kind, const Twiddles<double>& w, double) LATFFT_INLINE {
            const Twiddles<V> wv = broadcast<V>(w);
            const auto outer = [&](Point<V>& p0, Point<V>& p1, Point<V>& p2,
                                   Point<V>& p3) LATFFT_INLINE {
                butterfly<Negative, decltype(kind)::value>(p0, p1, p2, p3, wv, cos45);
            };
            if (G == 0) {
                two_stages_group<V, Negative, true>(b, b, l, inner, outer, table);
            } else {
                two_stages_group<V, Negative, false>(b, b, l, inner, outer, table);
            }
        });
    }
}

// Four-lane vectors hold a 16-point pass of two stages (two_radix4_stages)
// only by spilling half of it to the stack; blocks of this many doubles
// (32 KiB, the level-1 cache of the machines measured) instead stay in that
// cache through all their stages, one stage at a time. 2048 measured no
// better at 2^12 to 2^14 points.
constexpr int level1_block_doubles = 4096;

// The stages from `from` (before `end`) whose groups fit in a block of
// level1_block_doubles, block by block over the run of n doubles, in cache
// (stage by stage inside each block); returns the first stage left.
template <class VW, class VN, bool Negative>
int stages_in_level1_blocks(double* a, int n, const PowerOfTwoPlan& plan, int from, int end,
                            const double* table)
{
    const int block = n < level1_block_doubles ? n : level1_block_doubles;
    int inside = from;
    while (inside < end && 4 * span_doubles(plan, inside) <= block &&
           span_doubles(plan, inside) >= 2 * VW::W) {
        ++inside;
    }
    if (inside - from < 2) {
        return from;
    }
    for (int off = 0; off < n; off += block) {
        for (int k = from; k < inside; ++k) {
            const int l = span_doubles(plan, k);
            stage_groups<VW, VN, Negative>(a, l, off / (4 * l), (off + block) / (4 * l), table);
        }
    }
    return inside;
}

// Every stage of the plan but the last (of span l doubles) on its run of n
// doubles, from stage `from` on (up to stage `to` when it is given and the
// run fits in cache): stage by stage when the run fits in cache
// (so that a vector can span the groups of the first stage), else depth
// first on blocks, then stage by stage above the blocks. A single thread
// takes the run's 4 or 2 blocks of l doubles; threads take more, smaller
// blocks, at least four per thread where the run allows.
template <class VW, class VN, bool Negative>
void leading_stages(double* a, const PowerOfTwoPlan& plan, int from, const double* table,
                    TaskRunner* runner, int to = -1)
{
    const int n = 2 * plan.points;
    const int leading = leading_count(plan);
    if (n <= leaf_doubles) {
        const int end = to < 0 ? leading : to;
        if constexpr (VW::W == 4) {
            from = stages_in_level1_blocks<VW, VN, Negative>(a, n, plan, from, end, table);
        }
        for (int k = from; k < end; ++k) {
            const int s = span_doubles(plan, k);
            if (k + 1 < end && s >= 2 * VW::W && s <= max_paired_span_doubles) {
                two_radix4_stages<VW, Negative>(a, n, s, table);
                ++k;
            } else {
                stage_groups<VW, VN, Negative>(a, s, 0, n / (4 * s), table);
            }
        }
        return;
    }
    int block = span_doubles(plan, plan.count() - 1);
    if (parallel(runner)) {
        while (block > leaf_doubles && n / block < 4 * runner->threads()) {
            block /= 4;
        }
    }
    for_each_task(runner, n / block, [&](int k) {
        stages_depth_first<VW, VN, Negative>(a, k * block, block, plan, from, table);
    });
    for (int k = from; k < leading; ++k) {
        if (span_doubles(plan, k) >= block) {
            stage_on<VW, Negative>(a, n, span_doubles(plan, k), table, runner);
        }
    }
}

// --- The last two stages in one pass -----------------------------------------
//
// In a run that fits in cache, the plan's last stage and the radix-4 stage
// before it read and write the same points, so they run together on those
// points while they are in registers: one pass over the run instead of two.
// Every butterfly of the earlier stage still runs before the butterflies of
// the last stage that read its results, on the same points with the same
// factors.

// The radix-4 stage before the last one has this many groups: 2 when the
// last stage is radix-2 (the two halves of the run), 4 when it is radix-4.
inline int groups_before_last(const PowerOfTwoPlan& plan)
{
    return plan.last().kind == StageKind::radix2_last ? 2 : 4;
}

// The radix-4 stage of span l = n / 8 doubles (groups 0 and 1, the run's
// two halves) and the last, radix-2, stage of span n / 2 doubles, over the
// run of n doubles: the butterflies at doubles j + {0, l, 2l, 3l} of each
// half, then the radix-2 butterflies between the halves. The run is read
// from `from` (a itself, or a copy of the run in the state before these
// stages) and written to a; From and To say how they hold their points
// (PackedPoints).
template <class V, bool Negative, class From = PackedPoints<V>, class To = PackedPoints<V>>
__attribute__((flatten)) void last_radix4_radix2(double* a, const double* from, int n,
                                                 Conjugation last, const double* table)
{
    const int l = n / 8;
    double* b = a + n / 2;
    const double* from_b = from + n / 2;
    const V cos45 = V::broadcast(table[2]);
    const Twiddles<V> none{};
    for (int j = 0; j < l; j += 2 * V::W) {
        Point<V> x[4], y[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            From::load(from + j + q * l, x[q]);
            From::load(from_b + j + q * l, y[q]);
        }
        butterfly<Negative, Group::zero>(x[0], x[1], x[2], x[3], none, cos45);
        butterfly<Negative, Group::one>(y[0], y[1], y[2], y[3], none, cos45);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            if (last == Conjugation::conjugate) {
                last_radix2_conjugate(x[q], y[q]);
            } else {
                radix2_butterfly(x[q], y[q]);
            }
            To::store(a + j + q * l, x[q]);
            To::store(b + j + q * l, y[q]);
        }
    }
}

// The radix-4 stage of span l = n / 16 doubles (groups 0 .. 3, the run's
// quarters) and the last, radix-4, stage of span n / 4 doubles (group 0),
// over the run of n doubles: for each j, the four groups' butterflies at
// doubles 4 l g + j + {0, l, 2l, 3l}, then the last stage's four butterflies
// across the groups. Read from `from` and written to a, as
// last_radix4_radix2.
template <class V, bool Negative, class From = PackedPoints<V>, class To = PackedPoints<V>>
__attribute__((flatten)) void last_two_radix4(double* a, const double* from, int n,
                                              Conjugation last, const double* table)
{
    const Twiddles<double> inner[4] = {{}, {}, group_twiddles(2, table), group_twiddles(3, table)};
    if (last == Conjugation::conjugate) {
        two_stages_group<V, Negative, true, From, To>(
            a, from, n / 16, inner,
            [](Point<V>& p0, Point<V>& p1, Point<V>& p2, Point<V>& p3)
                LATFFT_INLINE { last_radix4_conjugate(p0, p1, p2, p3); },
            table);
    } else {
        const V cos45 = V::broadcast(table[2]);
        two_stages_group<V, Negative, true, From, To>(
            a, from, n / 16, inner,
            [&](Point<V>& p0, Point<V>& p1, Point<V>& p2, Point<V>& p3) LATFFT_INLINE {
                butterfly<Negative, Group::zero>(p0, p1, p2, p3, Twiddles<V>{}, cos45);
            },
            table);
    }
}

// The pass of last_two_radix4 reads 16 points a span apart; from spans of
// 512 doubles (4 KiB) on they fall into one set of the level-1 cache and
// evict each other (measured slower at 2^12 and 2^14 points, faster at
// 2^10). last_radix4_radix2 reads 8, which the cache holds at every span.
constexpr int max_fused_span_doubles = 256;

// Whether the last two stages of the plan take one pass: the run fits in
// cache, the radix-4 stage before the last has not run yet, and its span
// holds whole vectors of V (and, with four groups, stays below
// max_fused_span_doubles).
template <class V>
inline bool fuses_last_two(const PowerOfTwoPlan& plan, FirstStage first)
{
    const int n = 2 * plan.points;
    const int groups = groups_before_last(plan);
    const int l = n / (4 * groups);
    return n <= leaf_doubles && leading_count(plan) > stages_done(first) && l >= 2 * V::W &&
           (groups == 2 || l <= max_fused_span_doubles);
}

// The stages of the plan of a run of points (at least 2), after the first
// ones that ran with the permutation: the one-dimensional transform's
// (conjugate_data) or a row of the two-dimensional transform's
// (conjugate_factors). Negative is the plan's conjugated_factors.
template <class VW, class VN, bool Negative>
void run_stages(double* a, const PowerOfTwoPlan& plan, FirstStage first, const double* table,
                TaskRunner* runner = nullptr)
{
    const int n = 2 * plan.points;
    const PowerOfTwoStage s = plan.last();
    const int l = 2 * s.span;
    const Conjugation c = plan.conjugated_last() ? Conjugation::conjugate : Conjugation::none;
    if (fuses_last_two<VW>(plan, first)) {
        leading_stages<VW, VN, Negative>(a, plan, stages_done(first), table, runner,
                                         leading_count(plan) - 1);
        if (s.kind == StageKind::radix2_last) {
            last_radix4_radix2<VW, Negative>(a, a, n, c, table);
        } else {
            last_two_radix4<VW, Negative>(a, a, n, c, table);
        }
        return;
    }
    leading_stages<VW, VN, Negative>(a, plan, stages_done(first), table, runner);
    const int parts = n > leaf_doubles ? task_count(runner, n) : 1;
    if (parts == 1) {
        last_stage_part<VW, VN, Negative>(a, s.kind, l, c, 0, l, table);
        return;
    }
    for_each_task(runner, parts, [&](int i) {
        const auto [j0, j1] = part_range(l, parts, i, 2 * VW::W);
        last_stage_part<VW, VN, Negative>(a, s.kind, l, c, j0, j1, table);
    });
}

}  // namespace
}  // namespace latfft::fft_detail
