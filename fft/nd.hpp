// Transforms along the axes of row-major arrays of 1 to 8 dimensions, beside
// the 1D and 2D transforms of workspace.hpp and real_fft.hpp:
//
//   latfft::FftWorkspace ws;
//   const std::size_t shape[] = {100, 64, 48};           // 100 x 64 x 48 points
//   std::vector<std::complex<double>> x(100 * 64 * 48);
//   latfft::fft_axis(x, shape, 0, latfft::forward, ws);  // the 64 * 48 lines along axis 0
//   latfft::fft_nd(x, shape, latfft::forward, ws);       // every axis
//
// Layout. `shape` lists the dimensions, the first the slowest: element
// (i0, ..., i{d-1}) is x[((i0 * n1 + i1) * n2 + ...) + i{d-1}], so the last
// axis is contiguous. Sizes count complex points for the complex arrays and
// real values for the real ones. A line along axis a is the n_a points that
// differ only in index a (stride: the product of the dimensions after a).
// Every dimension is any length from 1 to 2^28, or a power of two up to 2^29
// (for the real arrays' last axis, up to 2^30, as rfft takes).
//
// What is computed, with the signs and scaling of workspace.hpp
// (`forward` = -1, `backward` = +1, nothing scaled):
//   fft_axis  every line along `axis`, in place; each line's result is the
//             bits of fft (workspace.hpp) of that line copied out alone.
//             The form with `in` and `out` writes the lines' transforms of
//             `in` into `out` (the same bits), leaving `in` unchanged: it
//             reads the lines straight from `in`, which saves a copy of the
//             array. `in` and `out` are the same span or do not overlap.
//   fft_nd    every axis, in place, in this order:
//               rank 1: fft of x;
//               rank 2: fft_2d of x (its bits);
//               rank d >= 3: fft_2d of every plane over the last two axes
//               (the n{d-2} x n{d-1} planes, in storage order), then
//               fft_axis along axes d-3, d-4, ..., 0, in that order.
//             Both directions take the same order.
//   rfft_nd   numpy's rfftn: the real array of `shape` into the complex
//             array of the same shape but with the last dimension n/2 + 1
//             (rounded down), the forward sign:
//               rank 1: rfft; rank 2: rfft_2d (their bits);
//               rank d >= 3: rfft_2d of every plane over the last two axes
//               (real plane p into complex plane p), then forward fft_axis
//               along axes d-3, ..., 0 of the complex array.
//   irfft_nd  numpy's irfftn without its 1/N: the complex array (last
//             dimension n/2 + 1 of the real `shape`) into the real array,
//             times the number of real values:
//               rank 1: irfft; rank 2: irfft_2d (their bits);
//               rank d >= 3: backward fft_axis along axes 0, 1, ..., d-3 of
//               a copy of `in` (in the workspace), then irfft_2d of every
//               plane over the last two axes into `out`.
//             As irfft, it ignores the imaginary parts the Hermitian
//             symmetry leaves redundant and leaves `in` unchanged.
// The signatures of the real transforms are those of rfft and irfft
// (real_fft.hpp): input span, output span, then the shape of the real array.
//
// Misuse throws std::invalid_argument before any data is touched: a rank of
// 0 or above 8, a dimension of 0 or beyond the limits above, dimensions whose
// product does not fit std::size_t, a span whose size is not the product (for
// the complex side of the real transforms, with the last dimension n/2 + 1),
// an axis not below the rank, and spans that overlap (the real transforms,
// and fft_axis from `in` into `out` unless both are the same span).
//
// Threads and memory. As for fft: a workspace is used by one thread at a
// time; with set_threads(k) the lines, blocks of lines and planes are shared
// among its k threads, with the same bits at every k. The scratch lines and
// work arrays live in the workspace: a transform of a shape seen before (on
// the same workspace, at the same thread count) makes no heap request.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include "workspace.hpp"

namespace latfft {

// The highest rank the transforms of this file take.
inline constexpr std::size_t max_rank = 8;

// Transforms every line along `axis` of the array of `shape` in place.
void fft_axis(std::span<std::complex<double>> x, std::span<const std::size_t> shape,
              std::size_t axis, int direction, FftWorkspace& ws);

// The lines along `axis` of `in` (of `shape`), transformed into `out`.
void fft_axis(std::span<const std::complex<double>> in, std::span<std::complex<double>> out,
              std::span<const std::size_t> shape, std::size_t axis, int direction,
              FftWorkspace& ws);

// Transforms every axis of the array of `shape` in place, in the order above.
void fft_nd(std::span<std::complex<double>> x, std::span<const std::size_t> shape, int direction,
            FftWorkspace& ws);

// The spectrum of the real array `in` of `shape` into `out` (the last
// dimension n/2 + 1).
void rfft_nd(std::span<const double> in, std::span<std::complex<double>> out,
             std::span<const std::size_t> shape, FftWorkspace& ws);

// The real array of `shape` (times its number of values) whose spectrum's
// non-redundant half is `in` (the last dimension n/2 + 1), into `out`.
void irfft_nd(std::span<const std::complex<double>> in, std::span<double> out,
              std::span<const std::size_t> shape, FftWorkspace& ws);

}  // namespace latfft
