// The passes of the two-dimensional transform on the wide paths: the rows
// (each a run of the stages of stages.hpp, or several short rows at once,
// one per lane), the row-order permutation, and the column stages in strips
// or through a buffer (streamed past the caches for large matrices,
// simd/stream_columns.hpp); small shapes take the passes of small_2d.hpp,
// and 128 rows (and 64 x 64 on four lanes) its column pass in blocks after
// rows transformed in place (64, 128 and 256 points by the whole register
// kernels, register_blocks.hpp).
// Rows and columns each run the power-of-two plan of their length under the
// conjugate_factors policy (power_of_two_plan.hpp).
//
// The operations are those of the reference engine's passes (fft_2d.cpp):
// every row gets the same stages, and in the column pass every butterfly
// runs at every column position. With a TaskRunner, rows and strips of
// columns, which touch disjoint points, run on several threads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/parallel_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/radix4_detail.hpp"
#include "fft/simd/lines.hpp"
#include "fft/simd/permutations.hpp"
#include "fft/simd/register_blocks.hpp"
#include "fft/simd/small_2d.hpp"
#include "fft/simd/stages.hpp"
#include "fft/simd/stream_columns.hpp"
#include "fft/simd/vectors.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// --- Column stages -----------------------------------------------------------

// Butterflies of rows row0 .. row1 - 1 (and those span l rows below them)
// of one column group, at the positions [p0, p1) of each row (in doubles).
template <class V, bool Negative, Group G>
inline void column_group(double* const* a, int p0, int p1, int row0, int row1, int l,
                         const Twiddles<double>& w, double c)
{
    const Twiddles<V> wv = broadcast<V>(w);
    const V cv = V::broadcast(c);
    for (int j = row0; j < row1; ++j) {
        double* r0 = a[j];
        double* r1 = a[j + l];
        double* r2 = a[j + 2 * l];
        double* r3 = a[j + 3 * l];
        int p = p0;
        for (; p + 2 * V::W <= p1; p += 2 * V::W) {
            Point<V> q0, q1, q2, q3;
            V::load_packed(r0 + p, q0.r, q0.i);
            V::load_packed(r1 + p, q1.r, q1.i);
            V::load_packed(r2 + p, q2.r, q2.i);
            V::load_packed(r3 + p, q3.r, q3.i);
            butterfly<Negative, G>(q0, q1, q2, q3, wv, cv);
            V::store_packed(r0 + p, q0.r, q0.i);
            V::store_packed(r1 + p, q1.r, q1.i);
            V::store_packed(r2 + p, q2.r, q2.i);
            V::store_packed(r3 + p, q3.r, q3.i);
        }
        for (; p < p1; p += 2) {
            butterfly_at<Negative, G>(r0 + p, r1 + p, r2 + p, r3 + p, w, c);
        }
    }
}

template <class V, bool Negative>
void column_groups(double* const* a, int p0, int p1, int l, int g0, int g1, const double* table)
{
    for (int g = g0; g < g1; ++g) {
        with_group(g, table, [&](auto kind, const Twiddles<double>& w, double c) LATFFT_INLINE {
            column_group<V, Negative, decltype(kind)::value>(a, p0, p1, 4 * l * g, 4 * l * g + l, l,
                                                             w, c);
        });
    }
}

// The leading column stages (of the plan of the n1 rows) whose groups fit
// in the block of `size` rows from row `off`, on positions [p0, p1), depth
// first beyond a cache-sized block, as for one-dimensional runs.
template <class V, bool Negative>
void column_stages_depth_first(double* const* a, const PowerOfTwoPlan& columns, int p0, int p1,
                               int off, int size, const double* table)
{
    if (size < 4) {
        return;
    }
    if (static_cast<long long>(size) * (p1 - p0) <= leaf_doubles) {
        for (int k = 0; k < leading_count(columns) && 4 * columns.stage(k).span <= size; ++k) {
            const int l = columns.stage(k).span;
            column_groups<V, Negative>(a, p0, p1, l, off / (4 * l), (off + size) / (4 * l), table);
        }
        return;
    }
    const int quarter = size / 4;
    for (int k = 0; k < 4; ++k) {
        column_stages_depth_first<V, Negative>(a, columns, p0, p1, off + k * quarter, quarter,
                                               table);
    }
    column_groups<V, Negative>(a, p0, p1, quarter, off / size, off / size + 1, table);
}

// Rows j0 .. j1 - 1 (of the l) of the last column stage, of span l, on
// positions [p0, p1).
template <class V, bool Negative>
void last_column_stage(double* const* a, const PowerOfTwoPlan& columns, int p0, int p1, int j0,
                       int j1)
{
    const int l = columns.last().span;
    if (columns.last().kind == StageKind::radix4_last) {
        column_group<V, Negative, Group::zero>(a, p0, p1, j0, j1, l, Twiddles<double>{}, 0.0);
        return;
    }
    for (int j = j0; j < j1; ++j) {
        pairs_between<V>(a[j], a[j + l], p0, p1, Radix2{});
    }
}

// Every column stage on the positions [p0, p1) of all n1 rows: the stages
// inside each of the n1 / l blocks of l rows (l the last stage's span), then
// the last stage.
template <class V, bool Negative>
void column_strip(double* const* a, const PowerOfTwoPlan& columns, int p0, int p1,
                  const double* table)
{
    const int l = columns.last().span;
    for (int k = 0; k < columns.points / l; ++k) {
        column_stages_depth_first<V, Negative>(a, columns, p0, p1, k * l, l, table);
    }
    last_column_stage<V, Negative>(a, columns, p0, p1, 0, l);
}

// The column pass in strips of columns, so that the column stages of a strip
// of all the rows run in the last-level cache instead of sweeping the whole
// matrix each time (positions are independent). A strip keeps at least
// min_strip_doubles of each row: shorter runs per row cost more in page
// walks and lost prefetching than the smaller strip saves.
//
// Threads take strips down to half that width, and each strip in two
// steps: first its blocks of l rows (independent), then, once every block
// is done, its last stage in runs of rows.
constexpr int min_strip_doubles = 512;

template <class V, bool Negative>
void column_passes(double* const* a, const PowerOfTwoPlan& columns, int n2, const double* table,
                   TaskRunner* runner)
{
    if (columns.count() == 0) {
        return;
    }
    const int n1 = columns.points;
    int strip = n2;
    while (strip > min_strip_doubles && static_cast<long long>(n1) * strip > leaf_doubles) {
        strip /= 2;
    }
    const int strips_serial = n2 / strip;
    if (!parallel(runner) || strips_serial >= 4 * runner->threads()) {
        for_each_task(runner, strips_serial, [&](int k) {
            column_strip<V, Negative>(a, columns, k * strip, (k + 1) * strip, table);
        });
        return;
    }
    while (strip > min_strip_doubles / 2 && n2 / strip < 4 * runner->threads()) {
        strip /= 2;
    }
    const int strips = n2 / strip;
    const int l = columns.last().span;
    const int blocks = n1 / l;
    for_each_task(runner, strips * blocks, [&](int i) {
        const int k = i / blocks;
        column_stages_depth_first<V, Negative>(a, columns, k * strip, (k + 1) * strip,
                                               (i % blocks) * l, l, table);
    });
    const int wanted = 4 * runner->threads();
    const int runs = strips >= wanted ? 1 : (wanted + strips - 1) / strips;
    const int rows_per_run = (l + runs - 1) / runs;
    for_each_task(runner, strips * runs, [&](int i) {
        const int k = i / runs;
        const int j0 = (i % runs) * rows_per_run;
        const int j1 = j0 + rows_per_run < l ? j0 + rows_per_run : l;
        if (j0 < j1) {
            last_column_stage<V, Negative>(a, columns, k * strip, (k + 1) * strip, j0, j1);
        }
    });
}

// The passes through a buffer. Each thread takes one run of blocks, with its
// own part of the scratch (scratch_part, simd/stream_columns.hpp).

// The column pass: blocks of W neighbouring columns (W points of every row)
// are copied into a thread's scratch, whose lanes are the columns, taken
// through every column stage there (simd/lines.hpp) and written back. A
// block of n1 rows of W points fits a core's L2 where a strip of all the
// rows, at least min_strip_doubles wide, does not, and each row is touched
// once per block. Every column gets the same operations as in the strips, so
// the bits are theirs. With `in_row_order` the rows have not been put in
// bit-reversed order: row j is read into slot rev(j), which is where the row
// permutation would have moved it.
template <class V, bool Negative>
void buffered_column_passes(double* const* a, const PowerOfTwoPlan& columns, int n2,
                            const double* table, TaskRunner* runner, double* scratch,
                            bool in_row_order)
{
    const int n1 = columns.points;
    // Several neighbouring blocks are read at once, up to the scratch's
    // buffered_columns_max_rows points per thread: a longer run of each row
    // per visit, which the memory serves better than 128 bytes far apart.
    const int wide = buffered_columns_max_rows / n1;
    if constexpr (StreamsLines<V>) {
        if (streamed_columns<V>(n1, n2) &&
            streamed_column_passes<V, Negative>(a, columns, n2, table, runner, scratch,
                                                in_row_order, wide)) {
            return;
        }
    }
    const int blocks = n2 / (2 * V::W);
    const int parts =
        parallel(runner) ? (blocks < runner->threads() ? blocks : runner->threads()) : 1;
    for_each_task(runner, parts, [&](int i) {
        Point<V>* b = scratch_part<V>(scratch, buffered_columns_max_rows, i);
        const auto [k0, k1] = part_range(blocks, parts, i, 1);
        for (int k = k0; k < k1; k += wide) {
            const int count = k1 - k < wide ? k1 - k : wide;
            const int p = 2 * V::W * k;
            const int ahead = k + count < k1 ? 2 * V::W * count : 0;  // the next run, if any
            for (int j = 0, r = 0; j < n1; ++j) {
                const int slot = in_row_order ? r : j;
                for (int t = 0; t < count; ++t) {
                    if (ahead > 0) {
                        __builtin_prefetch(a[j] + p + ahead + 2 * V::W * t);
                        __builtin_prefetch(a[j] + p + ahead + 2 * V::W * t + 2 * V::W - 1);
                    }
                    Point<V>& q = b[t * n1 + slot];
                    V::load_packed(a[j] + p + 2 * V::W * t, q.r, q.i);
                }
                r = next_reversed(r, n1);
            }
            blocks_through_stages<V, Negative, false>(a, columns, p, count, table, b);
        }
    });
}

// The row pass of short rows, W rows at a time, one row per lane: each row's
// points are read in bit-reversed order into a thread's scratch, taken
// through the row stages and written back; the rows do not move.
template <class V, bool Negative>
void buffered_row_passes(double* const* a, int n1, const PowerOfTwoPlan& rows, const double* table,
                         TaskRunner* runner, double* scratch)
{
    const int points = rows.points;
    const int groups = n1 / V::W;
    // Runs of groups go to the threads as they come free, about eight per
    // thread; each thread has one part of the scratch.
    const int parts =
        parallel(runner) ? (groups < 8 * runner->threads() ? groups : 8 * runner->threads()) : 1;
    for_each_task_on_threads(runner, parts, [&](int i, int thread) {
        Point<V>* b = scratch_part<V>(scratch, buffered_columns_max_rows, thread);
        const auto [g0, g1] = part_range(groups, parts, i, 1);
        for (int g = g0; g < g1; ++g) {
            double* const* lanes = a + V::W * g;
            for (int j = 0, r = 0; j < points; ++j) {
                V::load_rows(lanes, 2 * j, b[r].r, b[r].i);
                r = next_reversed(r, points);
            }
            lane_stages<V, Negative>(b, rows, table);
            for (int j = 0; j < points; ++j) {
                V::store_rows(lanes, 2 * j, b[j].r, b[j].i);
            }
        }
    });
}

// Whether the passes go through the scratch: the columns where there is
// scratch and they fill the vectors, the rows as well where they are short
// and there are whole groups of W.
template <class V>
bool buffered_columns(int n1, int n2, const double* scratch)
{
    return scratch != nullptr && n1 >= 2 && n1 <= buffered_columns_max_rows && n2 >= 2 * V::W;
}
template <class V>
bool buffered_rows(int n1, int n2, const double* scratch)
{
    return buffered_columns<V>(n1, n2, scratch) && n1 % V::W == 0 && n2 >= 8 &&
           n2 / 2 <= buffered_rows_max_points;
}

// --- Row pass ----------------------------------------------------------------

// r with its lowest `bits` bits reversed.
inline int reverse_bits(int r, int bits)
{
    int v = 0;
    for (int b = 0; b < bits; ++b) {
        v = (v << 1) | ((r >> b) & 1);
    }
    return v;
}

inline int log2_of(int n)
{
    int bits = 0;
    while ((1 << bits) < n) {
        ++bits;
    }
    return bits;
}

template <class VW, class VN, bool Negative>
void transform_row(double* row, const PowerOfTwoPlan& rows, const PermutationPlan* plan,
                   const int* offsets, const double* table)
{
    FirstStage first = FirstStage::to_run;
    if (rows.permutation() != PermutationKind::none) {
        first =
            permute_with_blocks<VW, VN, Negative>(*plan, offsets, row, Conjugation::none, table);
    }
    if (rows.count() > 0) {
        run_stages<VW, VN, Negative>(row, rows, first, table);
    }
}

// The whole transform of a run of 128 points (256 doubles) in two 64-point
// blocks of eight-lane vectors, the permutation in the loads (gather_block,
// register_blocks.hpp): the stages of spans 2, 8 and 32 on block 1, held
// aside on the stack until every input is read, then on block 0, then the
// last, radix-2, stage between them; the stages and the order of each
// point's operations are whole_128_points_with's.
template <class V, bool Negative, Conjugation Last>
__attribute__((flatten)) void whole_128_points_in_octets(const double* src, double* a,
                                                         Conjugation c, const double* table)
{
    // Block b through the stage of span 32, into y.
    const auto through_span32 = [&](int b, Point<V>(&y)[4][2]) {
        Point<V> x[2][4];
        gather_block<V>(src, 2, b, c, x);
        span2_to_span32_registers<V, Negative>(x, b, table, y);
    };
    // held[2 aa + b1]: y[aa][b1] of block 1.
    alignas(64) double held[16 * V::W];
    {
        Point<V> y[4][2];
        through_span32(1, y);
        hold_block(held, y);
    }
    Point<V> y[4][2];
    through_span32(0, y);
#pragma GCC unroll 4
    for (int aa = 0; aa < 4; ++aa) {
#pragma GCC unroll 2
        for (int b1 = 0; b1 < 2; ++b1) {
            Point<V> p = held_point<V, 2>(held, aa, b1);
            if constexpr (Last == Conjugation::conjugate) {
                last_radix2_conjugate(y[aa][b1], p);
            } else {
                radix2_butterfly(y[aa][b1], p);
            }
            const int to = 32 * aa + 16 * b1;
            V::store_consecutive(a + to, y[aa][b1].r, y[aa][b1].i);
            V::store_consecutive(a + 128 + to, p.r, p.i);
        }
    }
}

// The whole register kernel of a run of `points` points on these vectors
// (register_blocks.hpp), with its last stage conjugating or not, or nullptr
// where there is none: 128 points in eight-lane vectors, else in four-lane
// ones; 256 points in eight-lane ones. This one lookup serves the
// one-dimensional entries (engine.hpp) and the rows here. Each kernel runs
// the stages of the plan of its length (transform_row's, without the
// permutation's and the stages' set-up per run) and reads its whole source
// before it writes, so the source may be another run.
using WholeKernel = void (*)(const double*, double*, Conjugation, const double*);
constexpr int whole_kernel_max_points = 256;

template <class VW, class VN, bool Negative, Conjugation Last>
WholeKernel whole_kernel_with(int points)
{
    if constexpr (HoldsOctets<VW>) {
        if (points == 128) {
            return &whole_128_points_in_octets<VW, Negative, Last>;
        }
        if (points == 256) {
            return &whole_256_points_with<VW, Negative, Last>;
        }
    } else if constexpr (HoldsQuads<VN>) {
        if (points == 128) {
            return &whole_128_points_with<VN, Negative, Last>;
        }
        if (points == 256) {
            return &whole_256_points_in_sixteens<VN, Negative, Last>;
        }
    }
    return nullptr;
}

template <class VW, class VN, bool Negative>
WholeKernel whole_kernel(int points, Conjugation last)
{
    return last == Conjugation::conjugate
               ? whole_kernel_with<VW, VN, Negative, Conjugation::conjugate>(points)
               : whole_kernel_with<VW, VN, Negative, Conjugation::none>(points);
}

// Every row of n1 transformed where it is: by the whole kernel of its
// length where there is one, else with transform_row.
template <class VW, class VN, bool Negative>
void rows_in_place(double* const* a, int n1, const PowerOfTwoPlan& rows, int* offsets,
                   const double* table)
{
    const WholeKernel kernel = whole_kernel<VW, VN, Negative>(rows.points, Conjugation::none);
    if (kernel != nullptr) {
        for (int r = 0; r < n1; ++r) {
            kernel(a[r], a[r], Conjugation::none, table);
        }
        return;
    }
    PermutationPlan plan{};
    if (rows.permutation() != PermutationKind::none) {
        plan = plan_permutation<VN>(2 * rows.points, offsets);
    }
    for (int r = 0; r < n1; ++r) {
        transform_row<VW, VN, Negative>(a[r], rows, &plan, offsets, table);
    }
}

// Every row transformed and the rows put in bit-reversed order. Every row
// gets the same operations and rows move only as wholes, so each pair of
// rows that trade places is transformed and exchanged while both are in
// cache. The offsets are left as the reference order leaves them (those of
// the row permutation when it runs, else those of the rows' own).
template <class VW, class VN, bool Negative>
void rows_and_row_order(const PowerOfTwoPlan& rows, const PowerOfTwoPlan& columns, double* const* a,
                        int* offsets, const double* table, TaskRunner* runner)
{
    const int n1 = columns.points;
    const int n2 = 2 * rows.points;
    const WholeKernel kernel = whole_kernel<VW, VN, Negative>(rows.points, Conjugation::none);
    PermutationPlan plan{};
    if (kernel == nullptr && rows.permutation() != PermutationKind::none) {
        plan = plan_permutation<VN>(n2, offsets);
    }
    const bool reorder = columns.permutation() != PermutationKind::none;
    const int bits = log2_of(n1);
    // Task i takes rows i, i + parts, ...: the rows that start a pair are
    // spread evenly that way.
    const int parts = task_count(runner, static_cast<long long>(n1) * n2);
    for_each_task(runner, parts, [&](int i) {
        for (int r = i; r < n1; r += parts) {
            const int s = reorder ? reverse_bits(r, bits) : r;
            if (s < r) {
                continue;
            }
            if (kernel != nullptr) {
                // The kernel reads a whole row before it writes: row s is
                // transformed into place r and row r, kept aside, into
                // place s, so the exchange costs one copy of a row.
                if (s == r) {
                    kernel(a[r], a[r], Conjugation::none, table);
                } else {
                    alignas(64) double held[2 * whole_kernel_max_points];
                    std::copy_n(a[r], n2, held);
                    kernel(a[s], a[r], Conjugation::none, table);
                    kernel(held, a[s], Conjugation::none, table);
                }
                continue;
            }
            transform_row<VW, VN, Negative>(a[r], rows, &plan, offsets, table);
            if (s != r) {
                transform_row<VW, VN, Negative>(a[s], rows, &plan, offsets, table);
                swap_rows(a[r], a[s], n2);
            }
        }
    });
    if (reorder) {
        row_order_offsets(n1, offsets);
    }
}

// Short rows (at most 64 points) four at a time, one row per lane: every row
// runs the same stages with the same factors, so the lanes need no
// shuffling inside the stages. The four rows are read in bit-reversed point
// order into a buffer of vectors, transformed there by the lane runner
// (simd/lines.hpp) and written back.
constexpr int short_row_doubles = 128;

template <class V, bool Negative>
void short_rows(double* const* a, const PowerOfTwoPlan& rows, const double* table)
{
    const int points = rows.points;
    const int bits = log2_of(points);
    Point<V> b[short_row_doubles / 2];
    for (int p = 0; p < points; ++p) {
        const int q = reverse_bits(p, bits);
        V::load_points(a[0] + 2 * p, a[1] + 2 * p, a[2] + 2 * p, a[3] + 2 * p, b[q].r, b[q].i);
    }
    lane_stages<V, Negative>(b, rows, table);
    for (int p = 0; p < points; ++p) {
        V::store_points(a[0] + 2 * p, a[1] + 2 * p, a[2] + 2 * p, a[3] + 2 * p, b[p].r, b[p].i);
    }
}

// 64 rows of 64 points on four-lane vectors: each row by the whole 64-point
// register kernel where it is (register_blocks.hpp), then the columns in
// blocks of four through column_block_passes, which reads row j into slot
// rev(j), so that no row moves. The kernel runs the stages of the rows' plan
// under its factor sign (Negative) with neither conjugation, so the rows get
// transform_row's operations. Measured about 1.5 times as fast as the
// general passes at 64 x 64 on AVX2; at 128 and 256 rows column_block_passes
// on four lanes was slower than the column strips, and at 64 rows the
// interleaved column batches (small_2d.hpp) no faster than these.
inline bool quad_square_64_fits(int n1, int points) { return n1 == 64 && points == 64; }

template <class V, bool Negative>
void quad_passes_64(double* const* a, const double* table)
{
    for (int r = 0; r < 64; ++r) {
        whole_64_points<V, Negative>(a[r], a[r], Conjugation::none, Conjugation::none, table);
    }
    column_block_passes<V, Negative, 64, false>(a, 128, table);
}

// --- The passes in order -----------------------------------------------------

// Every pass of the transform of the rows' and the columns' plans; Negative
// is their conjugated_factors.
template <class VW, class VN, bool Negative>
void wide_passes_2d(const PowerOfTwoPlan& rows, const PowerOfTwoPlan& columns, double* const* a,
                    int* offsets, const double* table, TaskRunner* runner, double* column_scratch)
{
    const int n1 = columns.points;
    const int n2 = 2 * rows.points;
    if constexpr (TransposesRows<VW>) {
        // Small shapes: both passes through a buffer on the stack
        // (small_2d.hpp); the offsets are left untouched.
        if (small_2d_fits<VW>(n1, rows.points)) {
            small_passes_2d<VW, Negative>(n1, n2, a, table);
            return;
        }
    }
#ifdef __AVX__
    if constexpr (std::is_same_v<VW, V4>) {
        // Small squares on four lanes: interleaved points (small_2d.hpp).
        if (interleaved_2d_fits(n1, rows.points)) {
            interleaved_2d<Negative>(n1, rows.points, a, table);
            return;
        }
        if (quad_square_64_fits(n1, rows.points) && !parallel(runner)) {
            quad_passes_64<VN, Negative>(a, table);
            return;
        }
    }
#endif
    if constexpr (VW::W == 8) {
        if (column_blocks_fit<VW>(n1, n2) && !parallel(runner)) {
            // The rows are transformed where they are; the column pass reads
            // them in bit-reversed order (small_2d.hpp).
            rows_in_place<VW, VN, Negative>(a, n1, rows, offsets, table);
            column_block_passes<VW, Negative, 128, false>(a, n2, table);
            return;
        }
    }
    if (whole_kernel<VW, VN, Negative>(rows.points, Conjugation::none) != nullptr) {
        // Rows of a whole kernel's length: the kernel's rows, exchanged
        // into row order as they go, then the column strips. Measured
        // faster than both passes through the scratch from 128 up to 4096
        // rows (one core, AVX-512).
        rows_and_row_order<VW, VN, Negative>(rows, columns, a, offsets, table, runner);
        column_passes<VW, Negative>(a, columns, n2, table, runner);
        return;
    }
    if (buffered_rows<VW>(n1, n2, column_scratch)) {
        // Neither rows nor row order move: the column pass reads the rows in
        // bit-reversed order.
        buffered_row_passes<VW, Negative>(a, n1, rows, table, runner, column_scratch);
        buffered_column_passes<VW, Negative>(a, columns, n2, table, runner, column_scratch, true);
        return;
    }
    if constexpr (GathersPoints<VN>) {
        if (n1 >= 4 && n2 <= short_row_doubles) {
            const int quads = n1 / 4;
            const int parts = task_count(runner, static_cast<long long>(n1) * n2);
            for_each_task(runner, parts, [&](int i) {
                const auto [q0, q1] = part_range(quads, parts, i, 1);
                for (int q = q0; q < q1; ++q) {
                    short_rows<VN, Negative>(a + 4 * q, rows, table);
                }
            });
            bit_reverse_row_order(n1, n2, offsets, a);  // and leaves its offsets
            if (buffered_columns<VW>(n1, n2, column_scratch)) {
                buffered_column_passes<VW, Negative>(a, columns, n2, table, runner, column_scratch,
                                                     false);
            } else {
                column_passes<VW, Negative>(a, columns, n2, table, runner);
            }
            return;
        }
    }
    rows_and_row_order<VW, VN, Negative>(rows, columns, a, offsets, table, runner);
    if (buffered_columns<VW>(n1, n2, column_scratch)) {
        buffered_column_passes<VW, Negative>(a, columns, n2, table, runner, column_scratch, false);
    } else {
        column_passes<VW, Negative>(a, columns, n2, table, runner);
    }
}

}  // namespace
}  // namespace latfft::fft_detail
