// The local line passes of the distributed transforms: many lines of one
// length, each transformed by the single-machine operations for it, spread
// over the workspace's threads with the same bits.
#pragma once

#include <complex>
#include <cstddef>

#include "fft/workspace.hpp"

namespace latfft::mpi::detail {

// Which transform a line gets.
enum class LineKind {
    one_d,      // fft of the line
    engine_2d,  // fft_2d of the line as a 1 x length matrix (a power of two)
};

// The `lines` contiguous lines of `length` points at x, each in place.
void transform_rows(std::complex<double>* x, std::size_t lines, std::size_t length, int direction,
                    LineKind kind, FftWorkspace& ws);

// In each of the `blocks` consecutive length x stride matrices at x, the
// stride columns of `length` points (fft of each), in place.
void transform_columns(std::complex<double>* x, std::size_t blocks, std::size_t length,
                       std::size_t stride, int direction, FftWorkspace& ws);

}  // namespace latfft::mpi::detail
