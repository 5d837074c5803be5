// Batches of power-of-two lines, W lines at once, one line per vector lane:
// the line passes under fft_axis (nd.hpp), and the stages of the buffered
// two-dimensional row and column passes (passes_2d.hpp).
//
// W lines are read into a buffer of points whose lanes are the lines (point
// j of every line into slot rev(j), the bit-reversed order the stages
// start from), transformed there through every stage, and written back (or,
// for a batch whose src is another array, written out).
// Every line gets the same stages with the same factors, so a vector needs
// no shuffling inside the stages, and each lane performs exactly the
// operations of its own line's transform: the stages of the line's
// power-of-two plan (power_of_two_plan.hpp), under the sign policy the batch
// names (one_d: conjugate_data, fft's; two_d: conjugate_factors, fft_2d's).
// The conjugate_data policy's conjugating permutation is done as the points
// are read.
// Lines past the last of a batch of fewer than W are read as zeros and never
// written. Neighbouring lines are read as packed vectors in tiles (several
// groups of W per visit of a row, the first stage done as they are read and
// the last as they are written), contiguous ones through an 8 x 8 lane transpose
// where the vectors have eight lanes, others point by point. Eight
// contiguous lines of 16 points skip the buffer: they stay in registers
// from their loads to their stores (sixteen_point_kernel). Where vectors
// hold two four-lane vectors (AVX-512), contiguous lines of 16 and 64 points
// under fft's policy take the kernels of simd/line_pairs.hpp instead.
//
// V is any of the vector types of vectors.hpp, or V1 below (one lane: the
// reference path's form). Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "fft/lines_batch_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// One lane: the kernel in plain scalar code.
struct V1 {
    static constexpr int W = 1;
    double v;

    static V1 broadcast(double x) { return {x}; }
    friend V1 operator+(V1 a, V1 b) { return {a.v + b.v}; }
    friend V1 operator-(V1 a, V1 b) { return {a.v - b.v}; }
    friend V1 operator*(V1 a, V1 b) { return {a.v * b.v}; }
    friend V1 operator-(V1 a) { return {-a.v}; }

    static void load_packed(const double* p, V1& re, V1& im) { load_spread(p, 0, re, im); }
    static void store_packed(double* p, V1 re, V1 im) { store_spread(p, 0, re, im); }
    static void load_spread(const double* p, std::ptrdiff_t, V1& re, V1& im)
    {
        re.v = p[0];
        im.v = p[1];
    }
    static void store_spread(double* p, std::ptrdiff_t, V1 re, V1 im)
    {
        p[0] = re.v;
        p[1] = im.v;
    }
    static void load_rows(const double* const* rows, int at, V1& re, V1& im)
    {
        load_spread(rows[0] + at, 0, re, im);
    }
    static void store_rows(double* const* rows, int at, V1 re, V1 im)
    {
        store_spread(rows[0] + at, 0, re, im);
    }
};

template <class V>
LATFFT_INLINE inline Twiddles<V> lane_twiddles(const Twiddles<double>& w)
{
    return {V::broadcast(w.w1r), V::broadcast(w.w1i), V::broadcast(w.w2r),
            V::broadcast(w.w2i), V::broadcast(w.w3r), V::broadcast(w.w3i)};
}

// The radix-4 stage of span l (in points) over the buffer of `points`
// points. `held`, when given, holds the broadcast factors of the general
// groups (held[g] for 2 <= g < points / 4), the same values with_group
// computes for each.
template <class V, bool Negative>
void lane_radix4_stage(Point<V>* b, int points, int l, const double* table, const Twiddles<V>* held)
{
    const int groups = points / (4 * l);
    for (int g = 0; g < groups; ++g) {
        Point<V>* q = b + 4 * l * g;
        if (held != nullptr && g >= 2) {
            const V cv = V::broadcast(table[2]);
            for (int j = 0; j < l; ++j) {
                butterfly<Negative, Group::general>(q[j], q[j + l], q[j + 2 * l], q[j + 3 * l],
                                                    held[g], cv);
            }
            continue;
        }
        with_group(g, table, [&](auto kind, const Twiddles<double>& w, double c) LATFFT_INLINE {
            const Twiddles<V> wv = lane_twiddles<V>(w);
            const V cv = V::broadcast(c);
            for (int j = 0; j < l; ++j) {
                butterfly<Negative, decltype(kind)::value>(q[j], q[j + l], q[j + 2 * l],
                                                           q[j + 3 * l], wv, cv);
            }
        });
    }
}

// The lane runner: every stage of `plan` on a buffer of plan.points points,
// in bit-reversed order. Negative is the plan's conjugated_factors.
template <class V, bool Negative>
void lane_stages(Point<V>* b, const PowerOfTwoPlan& plan, const double* table,
                 const Twiddles<V>* held = nullptr)
{
    for (const PowerOfTwoStage s : plan) {
        const int l = s.span;
        if (s.kind == StageKind::radix4) {
            lane_radix4_stage<V, Negative>(b, plan.points, l, table, held);
        } else if (s.kind == StageKind::radix4_last) {
            for (int j = 0; j < l; ++j) {
                if (plan.conjugated_last()) {
                    last_radix4_conjugate(b[j], b[j + l], b[j + 2 * l], b[j + 3 * l]);
                } else {
                    butterfly<Negative, Group::zero>(b[j], b[j + l], b[j + 2 * l], b[j + 3 * l],
                                                     Twiddles<V>{}, V{});
                }
            }
        } else {
            for (int j = 0; j < l; ++j) {
                if (plan.conjugated_last()) {
                    last_radix2_conjugate(b[j], b[j + l]);
                } else {
                    radix2_butterfly(b[j], b[j + l]);
                }
            }
        }
    }
}

// rev(j + 1) from r = rev(j), over the bits of `points` (a power of two):
// add 1 from the top bit down.
LATFFT_INLINE inline int next_reversed(int r, int points)
{
    int bit = points >> 1;
    while ((r & bit) != 0) {
        r ^= bit;
        bit >>= 1;
    }
    return r | bit;
}

// Lane k of a vector, in memory.
template <class V>
LATFFT_INLINE inline double& lane(V& v, int k)
{
    return reinterpret_cast<double*>(&v)[k];
}

// Reads lines [k0, k0 + count) (count <= W) of the batch into b in
// bit-reversed order, negating the imaginary parts when `conjugate`.
template <class V>
void read_lines(const LineBatch& t, int k0, int count, bool conjugate, Point<V>* b)
{
    const double* a = t.src + static_cast<std::ptrdiff_t>(k0) * t.line_stride;
    if (count == V::W) {
        // Neighbouring lines: W points of one row of the array at once.
        // Meanwhile the lines two batches on are fetched: a row of the
        // array's points lies far from the next, beyond what the hardware
        // prefetchers follow, and W contiguous lines are read W streams at
        // a time. Both take 2W doubles per point of the batch.
        const bool packed = t.line_stride == 2;
        const bool contiguous = t.point_stride == 2 && t.line_stride == 2 * t.points;
        const bool next = (packed || contiguous) && k0 + 3 * V::W <= t.lines;
        for (int j = 0; j < t.points; ++j) {
            Point<V>& p = b[t.rev[j]];
            if (next) {
                const double* ahead = packed ? a + j * t.point_stride + 4 * V::W
                                             : a + 2 * V::W * t.line_stride + 2 * V::W * j;
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 2 * V::W - 1);
            }
            if (packed) {
                V::load_packed(a + j * t.point_stride, p.r, p.i);
            } else {
                V::load_spread(a + j * t.point_stride, t.line_stride, p.r, p.i);
            }
            if (conjugate) {
                p.i = -p.i;
            }
        }
        return;
    }
    for (int j = 0; j < t.points; ++j) {
        Point<V>& p = b[t.rev[j]];
        const double* src = a + j * t.point_stride;
        for (int k = 0; k < V::W; ++k) {
            if (k < count) {
                lane(p.r, k) = src[k * t.line_stride];
                lane(p.i, k) = conjugate ? -src[k * t.line_stride + 1] : src[k * t.line_stride + 1];
            } else {
                lane(p.r, k) = 0.0;
                lane(p.i, k) = 0.0;
            }
        }
    }
}

template <class V>
void write_lines(const LineBatch& t, int k0, int count, const Point<V>* b)
{
    double* a = t.a + static_cast<std::ptrdiff_t>(k0) * t.line_stride;
    if (count == V::W) {
        const bool packed = t.line_stride == 2;
        for (int j = 0; j < t.points; ++j) {
            if (packed) {
                V::store_packed(a + j * t.point_stride, b[j].r, b[j].i);
            } else {
                V::store_spread(a + j * t.point_stride, t.line_stride, b[j].r, b[j].i);
            }
        }
        return;
    }
    for (int j = 0; j < t.points; ++j) {
        Point<V> p = b[j];
        double* dst = a + j * t.point_stride;
        for (int k = 0; k < count; ++k) {
            dst[k * t.line_stride] = lane(p.r, k);
            dst[k * t.line_stride + 1] = lane(p.i, k);
        }
    }
}

// Vectors of eight lanes with an 8 x 8 transpose (vectors.hpp's V8).
template <class V>
concept TransposesEight = V::W == 8 && requires(V* x)
{
    V::transpose(x);
};

// W contiguous lines of at least W points (point_stride 2) from line k0:
// W consecutive points of each line read as one packed pair of vectors,
// then the lanes transposed so that a vector holds one point of every line;
// written back the same way. Wide loads and stores instead of one per point
// and line. Lane m of a packed vector holds point packed_lane[m] of its W,
// the packed order of vectors.hpp.
constexpr int packed_lane[8] = {0, 4, 1, 5, 2, 6, 3, 7};

// Points packed_lane[m] (m < 8) of the eight lines at a, line_stride doubles
// apart, lane k holding line k's: re[m] and im[m].
template <class V>
LATFFT_INLINE inline void load_eight_points(const double* a, std::ptrdiff_t line_stride, V (&re)[8],
                                            V (&im)[8])
{
    for (int k = 0; k < 8; ++k) {
        V::load_packed(a + k * line_stride, re[k], im[k]);
    }
    V::transpose(re);
    V::transpose(im);
}

// Points q[0 .. 7] (lane k: line k's) into the eight lines at a.
template <class V>
LATFFT_INLINE inline void store_eight_points(const Point<V>* q, double* a,
                                             std::ptrdiff_t line_stride)
{
    V re[8], im[8];
    for (int m = 0; m < 8; ++m) {
        re[m] = q[packed_lane[m]].r;
        im[m] = q[packed_lane[m]].i;
    }
    V::transpose(re);
    V::transpose(im);
    for (int k = 0; k < 8; ++k) {
        V::store_packed(a + k * line_stride, re[k], im[k]);
    }
}

template <class V>
void read_transposed(const LineBatch& t, int k0, bool conjugate, Point<V>* b)
{
    if constexpr (TransposesEight<V>) {
        const double* a = t.src + static_cast<std::ptrdiff_t>(k0) * t.line_stride;
        for (int j0 = 0; j0 < t.points; j0 += 8) {
            V re[8], im[8];
            load_eight_points<V>(a + 2 * j0, t.line_stride, re, im);
            for (int m = 0; m < 8; ++m) {
                Point<V>& p = b[t.rev[j0 + packed_lane[m]]];
                p.r = re[m];
                p.i = conjugate ? -im[m] : im[m];
            }
        }
    }
}

template <class V>
void write_transposed(const LineBatch& t, int k0, const Point<V>* b)
{
    if constexpr (TransposesEight<V>) {
        double* a = t.a + static_cast<std::ptrdiff_t>(k0) * t.line_stride;
        for (int j0 = 0; j0 < t.points; j0 += 8) {
            store_eight_points<V>(b + j0, a + 2 * j0, t.line_stride);
        }
    }
}

// The plan of the batch's lines.
inline PowerOfTwoPlan line_plan(const LineBatch& t)
{
    const SignPolicy signs =
        t.signs == LineSigns::one_d ? SignPolicy::conjugate_data : SignPolicy::conjugate_factors;
    return power_of_two_plan(t.points, signs, t.direction);
}

// The stages of one lane buffer.
template <class V>
void plan_stages(const PowerOfTwoPlan& plan, const double* table, Point<V>* b,
                 const Twiddles<V>* held)
{
    with_factor_signs(plan, [&](auto negative) {
        lane_stages<V, decltype(negative)::value>(b, plan, table, held);
    });
}

// Lines of up to this many points have their groups' factors broadcast once
// per batch instead of once per W lines (the short lines' stages are few,
// and forming the factors cost as much as their butterflies).
constexpr int held_factor_points = 64;

// Neighbouring lines (line_stride 2) go in tiles: `groups` groups of W
// lines from line k0, each group into its own lane buffer. The tile's rows
// are read (a run of 2W * groups doubles from each row) through the first
// stage into the buffers, the stages between run there, and the last stage
// writes the rows back: the first and last stages cost no pass over the
// buffers of their own, and their butterflies overlap the memory traffic.
// A tile's run of each row is at most tile_run_doubles (512 bytes), so that
// a tile of short lines and its buffers stay in L1 and L2 from the reads to
// the writes: with the 8 KiB runs of a whole batch's buffer (512 lines of
// 64 points), the rows had left L2 by the write-back, and 64 x 10000 along
// the first axis took 1.3 to 1.5 times as long. The rows lie far apart (the
// lines' stride), beyond what the hardware prefetchers follow, so each read
// fetches the run rows_ahead reads on, past the tile's last read the next
// tile's (next_groups groups): one stream of fetches through the batch,
// which keeps the first rows of a tile from waiting on memory. Measured
// (avx512 path, one core): 2 rows ahead took 1.1 to 1.2 times the time of 8
// at 1024 and 4096 points, 16 about the same as 8.
constexpr int tile_run_doubles = 64;
constexpr int rows_ahead = 8;
constexpr int fetch_step_doubles = 8;  // a cache line

// The groups of a tile of `points`-point lines: a run of tile_run_doubles,
// fewer where the batch's buffer holds fewer.
template <class V>
int tile_groups(int points)
{
    static_assert(2 * V::W <= tile_run_doubles);
    const int by_run = tile_run_doubles / (2 * V::W);
    const int by_buffer = line_buffer_points / points > 0 ? line_buffer_points / points : 1;
    return by_run < by_buffer ? by_run : by_buffer;
}

// Fetches the run of the tile's row `row` (row < points) or, for row >=
// points, of the next tile's row row - points.
template <class V>
LATFFT_INLINE inline void fetch_row(const LineBatch& t, const double* from, int row, int groups,
                                    int next_groups)
{
    const bool here = row < t.points;
    const int fetched = 2 * V::W * (here ? groups : next_groups);
    if (fetched > 0) {
        const double* ahead = here ? from + row * t.point_stride
                                   : from + (row - t.points) * t.point_stride + 2 * V::W * groups;
        for (int d = 0; d < fetched; d += fetch_step_doubles) {
            __builtin_prefetch(ahead + d);
        }
        __builtin_prefetch(ahead + fetched - 1);
    }
}

// The first stage (radix-4 of span 1) as the tile is read: group m's four
// points are the lines' points rev(4m) .. rev(4m + 3), read from those rows
// of the array, conjugated where the permutation conjugates, through group
// m's butterfly (the factors lane_radix4_stage gives it) and into the lane
// buffers. The rows are fetched rows_ahead reads ahead, in this order.
template <class V, bool Negative>
void read_first_stage(const LineBatch& t, const double* from, int groups, int next_groups,
                      bool conjugate, Point<V>* b, const Twiddles<V>* held)
{
    for (int m = 0; m < t.points / 4; ++m) {
        const double* rows[4];
        for (int k = 0; k < 4; ++k) {
            const int ahead = 4 * m + k + rows_ahead;
            fetch_row<V>(t, from,
                         ahead < t.points ? t.rev[ahead] : t.points + t.rev[ahead - t.points],
                         groups, next_groups);
            rows[k] = from + t.rev[4 * m + k] * t.point_stride;
        }
        const auto group = [&](auto kind, const Twiddles<V>& w, V c) LATFFT_INLINE {
            for (int g = 0; g < groups; ++g) {
                Point<V> p[4];
                for (int k = 0; k < 4; ++k) {
                    V::load_packed(rows[k] + 2 * V::W * g, p[k].r, p[k].i);
                    if (conjugate) {
                        p[k].i = -p[k].i;
                    }
                }
                butterfly<Negative, decltype(kind)::value>(p[0], p[1], p[2], p[3], w, c);
                Point<V>* q = b + g * t.points + 4 * m;
                for (int k = 0; k < 4; ++k) {
                    q[k] = p[k];
                }
            }
        };
        if (held != nullptr && m >= 2) {
            group(GroupKind<Group::general>{}, held[m], V::broadcast(t.table[2]));
        } else {
            with_group(m, t.table,
                       [&](auto kind, const Twiddles<double>& w, double c)
                           LATFFT_INLINE { group(kind, lane_twiddles<V>(w), V::broadcast(c)); });
        }
    }
}

// The last stage (span l, Ways = 4: radix-4, 2: radix-2) as the tile is
// written back: `last` on the points j + {0, l, ...} of each lane buffer,
// stored to those rows of the array.
template <int Ways, class V, class Last>
void write_last_stage(const LineBatch& t, double* a, int l, int groups, const Point<V>* b,
                      Last last)
{
    for (int j = 0; j < l; ++j) {
        for (int g = 0; g < groups; ++g) {
            Point<V> p[4];  // the first Ways
            for (int k = 0; k < Ways; ++k) {
                p[k] = b[g * t.points + j + k * l];
            }
            last(p);
            for (int k = 0; k < Ways; ++k) {
                V::store_packed(a + (j + k * l) * t.point_stride + 2 * V::W * g, p[k].r, p[k].i);
            }
        }
    }
}

template <class V>
void wide_batches(const LineBatch& t, const PowerOfTwoPlan& plan, int k0, int groups,
                  int next_groups, Point<V>* b, const Twiddles<V>* held)
{
    const bool conjugate = plan.permutation() == PermutationKind::bit_reverse_conjugate;
    const double* from = t.src + 2 * static_cast<std::ptrdiff_t>(k0);
    double* a = t.a + 2 * static_cast<std::ptrdiff_t>(k0);
    if (plan.count() >= 2) {
        // The first stage with the reads, the last with the writes, those
        // between over the lane buffers.
        with_factor_signs(plan, [&](auto negative) {
            constexpr bool Negative = decltype(negative)::value;
            read_first_stage<V, Negative>(t, from, groups, next_groups, conjugate, b, held);
            for (int g = 0; g < groups; ++g) {
                for (int k = 1; k + 1 < plan.count(); ++k) {
                    lane_radix4_stage<V, Negative>(b + g * t.points, t.points, plan.stage(k).span,
                                                   t.table, held);
                }
            }
            const PowerOfTwoStage last = plan.last();
            if (last.kind == StageKind::radix2_last && plan.conjugated_last()) {
                write_last_stage<2, V>(t, a, last.span, groups, b,
                                       [](Point<V>(&p)[4]) { last_radix2_conjugate(p[0], p[1]); });
            } else if (last.kind == StageKind::radix2_last) {
                write_last_stage<2, V>(t, a, last.span, groups, b,
                                       [](Point<V>(&p)[4]) { radix2_butterfly(p[0], p[1]); });
            } else if (plan.conjugated_last()) {
                write_last_stage<4, V>(t, a, last.span, groups, b, [](Point<V>(&p)[4]) {
                    last_radix4_conjugate(p[0], p[1], p[2], p[3]);
                });
            } else {
                write_last_stage<4, V>(t, a, last.span, groups, b, [](Point<V>(&p)[4]) {
                    butterfly<Negative, Group::zero>(p[0], p[1], p[2], p[3], Twiddles<V>{}, V{});
                });
            }
        });
        return;
    }
    // Lines of 2 and 4 points: their one stage over the lane buffers, the
    // rows fetched a tile (of 2 or 4 rows) ahead.
    for (int j = 0; j < t.points; ++j) {
        const double* row = from + j * t.point_stride;
        fetch_row<V>(t, from, j + t.points, groups, next_groups);
        for (int g = 0; g < groups; ++g) {
            Point<V>& p = b[g * t.points + t.rev[j]];
            V::load_packed(row + 2 * V::W * g, p.r, p.i);
            if (conjugate) {
                p.i = -p.i;
            }
        }
    }
    for (int g = 0; g < groups; ++g) {
        plan_stages<V>(plan, t.table, b + g * t.points, held);
    }
    for (int j = 0; j < t.points; ++j) {
        double* row = a + j * t.point_stride;
        for (int g = 0; g < groups; ++g) {
            const Point<V>& p = b[g * t.points + j];
            V::store_packed(row + 2 * V::W * g, p.r, p.i);
        }
    }
}

// The register kernel of 16-point lines, eight contiguous lines at once:
// the points stay in registers from their loads (8 x 8 lane transposes of
// eight points of the eight lines) through both stages to their stores,
// with no pass over the lane buffer. Its butterflies, their factors and
// their order within each lane are those of lane_stages: the stage of span
// 1 (groups 0 .. 3), then the last stage of span 4.

// Calls f(std::integral_constant<int, I>{}) for I = 0 .. N - 1, unrolled.
template <int N, class F>
LATFFT_INLINE inline void unrolled(F&& f)
{
    [&]<int... I>(std::integer_sequence<int, I...>) LATFFT_INLINE
    {
        (f(std::integral_constant<int, I>{}), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// j with its `bits` low bits reversed.
constexpr int reversed_bits(int j, int bits)
{
    int r = 0;
    for (int b = 0; b < bits; ++b) {
        r = (r << 1) | ((j >> b) & 1);
    }
    return r;
}

// The radix-4 butterfly of group G on p0..p3, the factors of general
// groups from held (lane_radix4_stage's).
template <bool Negative, int G, class V>
LATFFT_INLINE inline void group_butterfly(Point<V>& p0, Point<V>& p1, Point<V>& p2, Point<V>& p3,
                                          const Twiddles<V>* held, V c)
{
    if constexpr (G == 0) {
        butterfly<Negative, Group::zero>(p0, p1, p2, p3, Twiddles<V>{}, c);
    } else if constexpr (G == 1) {
        butterfly<Negative, Group::one>(p0, p1, p2, p3, Twiddles<V>{}, c);
    } else {
        butterfly<Negative, Group::general>(p0, p1, p2, p3, held[G], c);
    }
}

// The eight contiguous 16-point lines from line k0, conjugated as they are
// read when `conjugate` (the plan's permutation), the last stage storing
// conjugates when ConjugatedLast.
template <class V, bool Negative, bool ConjugatedLast>
LATFFT_INLINE inline void sixteen_point_lines(const LineBatch& t, int k0, bool conjugate,
                                              const Twiddles<V>* held, V c)
{
    const double* from = t.src + static_cast<std::ptrdiff_t>(k0) * t.line_stride;
    double* to = t.a + static_cast<std::ptrdiff_t>(k0) * t.line_stride;
    Point<V> p[16];  // in bit-reversed order
    unrolled<2>([&](auto h) LATFFT_INLINE {
        constexpr int j0 = 8 * decltype(h)::value;
        V re[8], im[8];
        load_eight_points<V>(from + 2 * j0, t.line_stride, re, im);
        unrolled<8>([&](auto m) LATFFT_INLINE {
            constexpr int at = reversed_bits(j0 + packed_lane[decltype(m)::value], 4);
            p[at].r = re[decltype(m)::value];
            p[at].i = conjugate ? -im[decltype(m)::value] : im[decltype(m)::value];
        });
    });
    unrolled<4>([&](auto g) LATFFT_INLINE {
        constexpr int b = 4 * decltype(g)::value;
        group_butterfly<Negative, decltype(g)::value>(p[b], p[b + 1], p[b + 2], p[b + 3], held, c);
    });
    for (int j = 0; j < 4; ++j) {
        if constexpr (ConjugatedLast) {
            last_radix4_conjugate(p[j], p[j + 4], p[j + 8], p[j + 12]);
        } else {
            butterfly<Negative, Group::zero>(p[j], p[j + 4], p[j + 8], p[j + 12], Twiddles<V>{}, c);
        }
    }
    store_eight_points<V>(p, to, t.line_stride);
    store_eight_points<V>(p + 8, to + 16, t.line_stride);
}

// Eight contiguous 16-point lines from line k0 (vectors of eight lanes).
// Kept out of line: inlined, its unrolled body tips the compiler's inlining
// of the batch's other loops.
template <class V>
__attribute__((noinline)) void sixteen_point_kernel(const LineBatch& t, const PowerOfTwoPlan& plan,
                                                    int k0, const Twiddles<V>* held)
{
    if constexpr (TransposesEight<V>) {
        const bool conjugate = plan.permutation() == PermutationKind::bit_reverse_conjugate;
        const V c = V::broadcast(t.table[2]);
        if (plan.conjugated_last()) {
            sixteen_point_lines<V, false, true>(t, k0, conjugate, held, c);
        } else if (plan.conjugated_factors()) {
            sixteen_point_lines<V, true, false>(t, k0, conjugate, held, c);
        } else {
            sixteen_point_lines<V, false, false>(t, k0, conjugate, held, c);
        }
    }
}

// The whole batch (see lines_batch_detail.hpp): neighbouring lines as many
// groups of W at a time as the buffer holds, other lines W at a time.
template <class V>
void transform_line_batch(const LineBatch& t)
{
    auto* b = static_cast<Point<V>*>(t.buffer);
    const PowerOfTwoPlan plan = line_plan(t);
    const bool conjugate = plan.permutation() == PermutationKind::bit_reverse_conjugate;
    Twiddles<V> factors[held_factor_points / 4];
    const Twiddles<V>* held = nullptr;
    if (t.points <= held_factor_points) {
        for (int g = 2; g < t.points / 4; ++g) {
            factors[g] = lane_twiddles<V>(group_twiddles(g, t.table));
        }
        held = factors;
    }
    int k0 = 0;
    if (t.line_stride == 2 && V::W > 1) {
        const int wide = tile_groups<V>(t.points);
        for (; k0 + V::W <= t.lines; k0 += V::W * wide) {
            const int whole = (t.lines - k0) / V::W;
            const int groups = whole < wide ? whole : wide;
            const int next = whole - groups < wide ? whole - groups : wide;
            wide_batches<V>(t, plan, k0, groups, next, b, held);
        }
        k0 = t.lines / V::W * V::W;
    }
    const bool transposed = TransposesEight<V> && t.point_stride == 2 && t.points >= V::W;
    for (; k0 < t.lines; k0 += V::W) {
        const int count = t.lines - k0 < V::W ? t.lines - k0 : V::W;
        if (transposed && count == V::W && t.points == 16) {
            sixteen_point_kernel<V>(t, plan, k0, held);
            continue;
        }
        if (transposed && count == V::W) {
            read_transposed<V>(t, k0, conjugate, b);
            plan_stages<V>(plan, t.table, b, held);
            write_transposed<V>(t, k0, b);
            continue;
        }
        read_lines<V>(t, k0, count, conjugate, b);
        plan_stages<V>(plan, t.table, b, held);
        write_lines<V>(t, k0, count, b);
    }
}

}  // namespace
}  // namespace latfft::fft_detail
