// The column pass of two-dimensional transforms too large for the caches:
// as the buffered column pass of passes_2d.hpp, blocks of W neighbouring
// columns (W points of every row) are copied into a thread's scratch with
// the columns in the vector lanes, taken through every column stage there
// (lane_stages, simd/lines.hpp) and written back, so every column gets the
// operations of the reference engine's column pass and the bits are theirs.
//
// What differs is how the matrix is met. Its rows lie 2^k doubles apart, so
// the part of every row that one run of blocks reads falls into a few sets
// of each cache, and it has left the caches by the time the run writes it
// back; a plain store would read each line from memory once more first.
// Here the results go out with non-temporal stores of whole cache lines,
// which do not: one read and one write of every point. For that the blocks
// start on a cache line. Where the rows start elsewhere (all at the same
// offset from a line), the points before the first line and those after the
// last whole block make one more block, the tail's points then the head's;
// lanes are independent, so which column sits in which lane changes no bit.
// The reads are prefetched some rows ahead in the same run, as the hardware
// finds no pattern in strides of 2^k doubles, and the runs are tasks handed
// to the threads as they come free, each with its own part of the scratch.
//
// Sizes are in doubles unless said otherwise (a point is two).
#pragma once

#include <algorithm>
#include <cstdint>

#include "fft/fft_path_detail.hpp"
#include "fft/parallel_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/simd/lines.hpp"
#include "fft/simd/vectors.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Part `part` of a column scratch (column_scratch_doubles), `points` points
// of vectors for each thread, aligned to 64 bytes.
template <class V>
Point<V>* scratch_part(double* scratch, int points, int part)
{
    const auto address = reinterpret_cast<std::uintptr_t>(scratch);
    double* aligned = scratch + (8 - address / sizeof(double) % 8) % 8;
    return reinterpret_cast<Point<V>*>(aligned + 16LL * points * part);
}

// Matrices of at least this many doubles (32 MiB, the last-level cache of
// the machines measured) take the streamed pass: smaller ones are better
// left in the cache for whoever reads the result next.
constexpr long long streamed_columns_min_doubles = 1LL << 22;
constexpr int line_doubles = 8;
// A run's reads are prefetched into L2 (rows 2^k doubles apart share one
// L1 set, too few ways to hold them) so many rows ahead that about this many
// lines are on their way.
constexpr int streamed_prefetch_lines = 48;

// The offset from the start of every row to its first cache line, or -1 if
// the rows start at different offsets or not on a whole point.
inline int common_line_offset(double* const* a, int n1)
{
    const auto offset = [](const double* row) {
        return reinterpret_cast<std::uintptr_t>(row) % (line_doubles * sizeof(double));
    };
    const std::uintptr_t first = offset(a[0]);
    if (first % (2 * sizeof(double)) != 0) {
        return -1;
    }
    for (int j = 1; j < n1; ++j) {
        if (offset(a[j]) != first) {
            return -1;
        }
    }
    return static_cast<int>((line_doubles - first / sizeof(double)) % line_doubles);
}

// Whether the column pass of n1 rows of n2 doubles is streamed, on a path
// whose vectors are StreamsLines (the caller has checked the buffered
// pass's conditions).
template <class V>
bool streamed_columns(int n1, int n2)
{
    return static_cast<long long>(n1) * n2 >= streamed_columns_min_doubles && n2 >= 4 * V::W;
}

// The column stages of `count` blocks of the scratch (block t at b + t n1),
// each then written back to its W points from position p + 2 W t of every
// row: past the caches (Streamed, p a line start) or stored.
template <class V, bool Negative, bool Streamed>
void blocks_through_stages(double* const* a, const PowerOfTwoPlan& columns, int p, int count,
                           const double* table, Point<V>* b)
{
    const int n1 = columns.points;
    for (int t = 0; t < count; ++t) {
        lane_stages<V, Negative>(b + t * n1, columns, table);
    }
    for (int j = 0; j < n1; ++j) {
        for (int t = 0; t < count; ++t) {
            const Point<V>& q = b[t * n1 + j];
            if constexpr (Streamed) {
                V::stream_packed(a[j] + p + 2 * V::W * t, q.r, q.i);
            } else {
                V::store_packed(a[j] + p + 2 * V::W * t, q.r, q.i);
            }
        }
    }
}

// `count` neighbouring blocks from position p of every row, a line start.
// With `in_row_order`, row j is read into slot rev(j) (see passes_2d.hpp).
template <class V, bool Negative>
void streamed_run(double* const* a, const PowerOfTwoPlan& columns, int p, int count,
                  const double* table, Point<V>* b, bool in_row_order)
{
    const int n1 = columns.points;
    const int doubles = 2 * V::W * count;
    const int ahead_rows = std::clamp(streamed_prefetch_lines * line_doubles / doubles, 2, 16);
    for (int j = 0, r = 0; j < n1; ++j) {
        const int slot = in_row_order ? r : j;
        for (int t = 0; t < count; ++t) {
            Point<V>& q = b[t * n1 + slot];
            V::load_packed(a[j] + p + 2 * V::W * t, q.r, q.i);
        }
        if (j + ahead_rows < n1) {
            const double* ahead = a[j + ahead_rows] + p;
            for (int c = 0; c < doubles; c += line_doubles) {
                __builtin_prefetch(ahead + c, 0, 2);
            }
        }
        r = next_reversed(r, n1);
    }
    blocks_through_stages<V, Negative, true>(a, columns, p, count, table, b);
    stream_fence();
}

// The block of the last 2W - head doubles of every row, then its first head
// (0 < head < 2W), through plain stores.
template <class V, bool Negative>
void streamed_ends(double* const* a, const PowerOfTwoPlan& columns, int n2, int head,
                   const double* table, Point<V>* b, bool in_row_order)
{
    const int n1 = columns.points;
    const int tail = 2 * V::W - head;
    double block[2 * V::W];
    for (int j = 0, r = 0; j < n1; ++j) {
        std::copy_n(a[j] + n2 - tail, tail, block);
        std::copy_n(a[j], head, block + tail);
        Point<V>& q = b[in_row_order ? r : j];
        V::load_packed(block, q.r, q.i);
        r = next_reversed(r, n1);
    }
    lane_stages<V, Negative>(b, columns, table);
    for (int j = 0; j < n1; ++j) {
        V::store_packed(block, b[j].r, b[j].i);
        std::copy_n(block, tail, a[j] + n2 - tail);
        std::copy_n(block + tail, head, a[j]);
    }
}

// The column pass, streamed; false (nothing done) where the rows do not all
// start at the same offset from a cache line. `wide` blocks per run at most.
template <class V, bool Negative>
bool streamed_column_passes(double* const* a, const PowerOfTwoPlan& columns, int n2,
                            const double* table, TaskRunner* runner, double* scratch,
                            bool in_row_order, int wide)
{
    const int n1 = columns.points;
    const int head = common_line_offset(a, n1);
    if (head < 0) {
        return false;
    }
    const int blocks = (n2 - head) / (2 * V::W);  // whole blocks from `head`
    const int runs = (blocks + wide - 1) / wide;
    for_each_task_on_threads(runner, runs + (head > 0 ? 1 : 0), [&](int i, int thread) {
        Point<V>* b = scratch_part<V>(scratch, buffered_columns_max_rows, thread);
        if (i == runs) {
            streamed_ends<V, Negative>(a, columns, n2, head, table, b, in_row_order);
            return;
        }
        const int k = i * wide;
        streamed_run<V, Negative>(a, columns, head + 2 * V::W * k, std::min(wide, blocks - k),
                                  table, b, in_row_order);
    });
    return true;
}

}  // namespace
}  // namespace latfft::fft_detail
