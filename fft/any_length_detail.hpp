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

// The chirp tables of a length n that is not a power of two, m, the length
// of its convolution, and m's mixed-radix plan (null where m is a power of
// two, which the engine transforms).
struct ChirpPlan {
    std::size_t n, m;
    const std::complex<double>* chirp;
    const std::complex<double>* kernel;
    const MixedPlan* mixed;

    // The scratch of one transform: the convolution's m points, and the
    // mixed-radix plan's scratch for its stages.
    std::size_t scratch_points() const { return mixed != nullptr ? m + mixed->scratch_points : m; }
};

// The tables of n, built now unless held; also grows the workspace's work
// arrays and builds its twiddle table for m points where m is a power of
// two. The pointers stay valid until the workspace builds the tables of
// another length.
ChirpPlan chirp_plan(std::size_t n, FftWorkspace& ws);

// The transform of the plan's n points at x in place, with the bits of fft,
// on `path`: `convolution` holds plan.scratch_points() points of scratch;
// where m is a power of two, int_work is the caller's own (at least
// fft_int_work_length(2 * plan.m) ints, int_work[0] and [1] copied from the
// workspace's) and twiddle_table the workspace's, only read (else neither is
// read). On the calling thread.
void chirp_z_on(const ChirpPlan& plan, fft_detail::FftPath path, std::complex<double>* x,
                int direction, std::complex<double>* convolution, int* int_work,
                double* twiddle_table);

// What a length that is not a power of two takes: its mixed-radix plan
// (mixed not null) or its chirp tables, with the points of scratch each line
// needs (the plan's scratch_points, or the chirp's scratch_points()) and the engine's length for
// the work arrays (a power-of-two m, or 1 where the engine is not used).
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
