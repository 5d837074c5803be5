// The transforms of workspace.hpp at lengths that are not powers of two (the
// mixed-radix plan or the chirp-z transform) on caller-owned scratch, for
// line passes that run them on several threads at once. Not part of the
// public interface; nothing here checks its arguments.
#pragma once

#include <complex>
#include <cstddef>

#include "fft/fft_path_detail.hpp"
#include "fft/plan.hpp"
#include "fft/workspace.hpp"

namespace latfft::detail {

// The chirp tables of a length n that is not a power of two, and m, the
// power-of-two length of its convolution.
struct ChirpPlan {
    std::size_t n, m;
    const std::complex<double>* chirp;
    const std::complex<double>* kernel;
};

// The tables of n, built now unless held; also grows the workspace's work
// arrays and builds its twiddle table for m points. The pointers stay valid
// until the workspace builds the tables of another length.
ChirpPlan chirp_plan(std::size_t n, FftWorkspace& ws);

// The transform of the plan's n points at x in place, with the bits of fft:
// `convolution` holds plan.m points of scratch; int_work is the caller's own
// (at least fft_int_work_length(2 * plan.m) ints, int_work[0] and [1] copied
// from the workspace's), and twiddle_table the workspace's, only read. On
// the calling thread.
void chirp_z_on(const ChirpPlan& plan, std::complex<double>* x, int direction,
                std::complex<double>* convolution, int* int_work, double* twiddle_table);

// What a length that is not a power of two takes: its mixed-radix plan
// (mixed not null) or its chirp tables, with the points of scratch each line
// needs (n, or the convolution's m) and the engine's length for the work
// arrays (m, or 1 where the engine is not used).
struct LinePlan {
    const MixedPlan* mixed = nullptr;
    ChirpPlan chirp{};
    std::size_t scratch_points = 0;
    std::size_t engine_points = 1;
};

// The plan of n, built now unless held (and the chirp's arrays as
// chirp_plan builds them); valid until the workspace builds the plan of
// another length.
LinePlan line_plan(std::size_t n, FftWorkspace& ws);

// The transform of the plan's n points at x in place, with the bits of fft,
// on `path`: `scratch` holds plan.scratch_points points; int_work and
// twiddle_table as for chirp_z_on (read only by the chirp-z transform).
void line_plan_on(const LinePlan& plan, fft_detail::FftPath path, std::complex<double>* x,
                  int direction, std::complex<double>* scratch, int* int_work,
                  double* twiddle_table);

}  // namespace latfft::detail
