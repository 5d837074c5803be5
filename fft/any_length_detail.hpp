// The chirp-z transform of workspace.hpp on caller-owned scratch, for line
// passes that run it on several threads at once. Not part of the public
// interface; nothing here checks its arguments.
#pragma once

#include <complex>
#include <cstddef>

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

}  // namespace latfft::detail
