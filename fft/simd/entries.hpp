// The entry points of each code path, one table per path: the wide paths
// define theirs in the file compiled for their instruction set, the
// reference path in dispatch.cpp, and the dispatcher indexes them by
// FftPath. `runner` may be null (one thread); the raw interface passes null.
#pragma once

#include <cstddef>

#include "fft/lines_batch_detail.hpp"
#include "fft/parallel_detail.hpp"
#include "fft/plan.hpp"

namespace latfft::fft_detail {

struct PathEntries {
    void (*complex_fft)(int n, int direction, double* a, int* int_work, double* twiddle_table,
                        TaskRunner* runner);
    void (*complex_fft_2d)(int n1, int n2, int direction, double* const* a, int* int_work,
                           double* twiddle_table, TaskRunner* runner, double* column_scratch);
    // A batch of lines (lines_batch_detail.hpp), `line_lanes` at a time.
    void (*line_batch)(const LineBatch& batch);
    int line_lanes;
    int contiguous_line_points;  // lines_batch_detail.hpp's contiguous_line_points
    // complex_fft of the points at src (n doubles apart from a, left
    // unchanged) into a: the bits of copying src to a first.
    void (*complex_fft_from)(int n, int direction, const double* src, double* a, int* int_work,
                             double* twiddle_table, TaskRunner* runner);
};

extern const PathEntries reference_entries;
#if LATFFT_HAVE_X86_PATHS
extern const PathEntries sse2_entries;
extern const PathEntries avx_entries;
extern const PathEntries avx512_entries;
#endif

// The runners of mixed-radix plans (simd/mixed_stages.hpp), one per path:
// run_plan: the plan over the plan.n points at src (interleaved doubles)
// into x, with plan.scratch_points points of scratch; src is x (in place) or
// apart from x and scratch, the same bits either way.
// run_lines: `count` lines side by side (point j of line c at doubles
// j * point + 2 c, point >= 2 * count), read at src and written at x (the
// same places), with 2 plan.n count points of scratch.
// run_rows: `count` rows (row c at doubles c * line, contiguous), with
// 2 plan.n count points of scratch.
// products: Bluestein's products of n points (chirp_products).
struct MixedEntries {
    void (*run_plan)(const detail::MixedPlan& plan, int direction, const double* src, double* x,
                     double* scratch);
    void (*run_lines)(const detail::MixedPlan& plan, int direction, const double* src, double* x,
                      std::size_t point, double* scratch, std::size_t count);
    void (*run_rows)(const detail::MixedPlan& plan, int direction, double* x, std::size_t line,
                     double* scratch, std::size_t count);
    void (*products)(const double* a, const double* b, double* out, std::size_t n, bool conj_in,
                     bool conj_out);
};

extern const MixedEntries reference_mixed_entries;
#if LATFFT_HAVE_X86_PATHS
extern const MixedEntries sse2_mixed_entries;
extern const MixedEntries avx_mixed_entries;
extern const MixedEntries avx512_mixed_entries;
#endif

}  // namespace latfft::fft_detail
