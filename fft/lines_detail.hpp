// Batches of lines: the line transforms under the transforms of nd.hpp, for
// callers that cut an array into lines themselves (the distributed
// transforms). Not part of the public interface.
//
// Sizes count complex points. The lines are the caller's for the duration of
// the call; nothing here checks its arguments (n and count at least 1, n
// within fft's limits, `x` holding count * n points).
#pragma once

#include <complex>
#include <cstddef>

#include "fft/workspace.hpp"

namespace latfft::detail {

// Transforms the `count` lines of `n` points at x (line k at x + k * n) in
// place, each to the bits of fft (workspace.hpp) of that line alone. On the
// workspace's threads, with the same bits at every count.
void transform_lines(std::complex<double>* x, std::size_t n, std::size_t count, int direction,
                     FftWorkspace& ws);

// The same under the sign policy of fft_2d's row and column passes, when both
// sides of the matrix are powers of two: each line gets the stages of the
// two-dimensional engine, whose negative direction multiplies by conjugated
// factors instead of conjugating the data. The two policies differ only in
// the signs of some zeros. (When either side of the matrix is not a power of
// two, fft_2d transforms every row and column as fft does: transform_lines.)
// For n that is not a power of two, this is transform_lines.
void transform_lines_2d(std::complex<double>* x, std::size_t n, std::size_t count, int direction,
                        FftWorkspace& ws);

// Transforms the lines of `n` points at stride `stride` (point j of a line at
// j * stride): for every outer block o < outer and every i < stride, the line
// from x + o * n * stride + i. That is fft_axis of a shape whose product of
// dimensions before the axis is `outer` and after it `stride`.
void transform_strided_lines(std::complex<double>* x, std::size_t outer, std::size_t n,
                             std::size_t stride, int direction, FftWorkspace& ws);

}  // namespace latfft::detail
