// The local passes of the distributed transforms: many lines (or planes) of
// one size, each transformed by the single-machine operations for it, spread
// over the workspace's thread count with the same bits. The threads are this
// library's, kept per calling thread (started on the first pass with more
// than one), each with its own workspace.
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

// fft_2d of each of the `planes` consecutive n1 x n2 matrices at x.
void transform_planes(std::complex<double>* x, std::size_t planes, std::size_t n1, std::size_t n2,
                      int direction, FftWorkspace& ws);

// rfft_2d / irfft_2d of each of the `planes` consecutive real n1 x n2 and
// complex n1 x (n2/2 + 1) matrices.
void rfft_planes(const double* in, std::complex<double>* out, std::size_t planes, std::size_t n1,
                 std::size_t n2, FftWorkspace& ws);
void irfft_planes(const std::complex<double>* in, double* out, std::size_t planes, std::size_t n1,
                  std::size_t n2, FftWorkspace& ws);

}  // namespace latfft::mpi::detail
