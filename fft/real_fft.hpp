// Transforms of real input, beside the complex ones of workspace.hpp: the
// non-redundant half of the spectrum of N real values (FFTW's r2c and c2r,
// numpy's rfft and irfft), in about half the time of a complex transform of
// N points.
//
//   latfft::FftWorkspace ws;
//   std::vector<double> x(1024);                        // N real values
//   std::vector<std::complex<double>> X(1024 / 2 + 1);  // N/2 + 1 points
//   latfft::rfft(x, X, ws);   // X[k] = sum_j x[j] exp(-2 pi i jk/N), k = 0 .. N/2
//   latfft::irfft(X, x, ws);  // x is now N times the input
//
// Sizes. N (the length of the real array: `in` of rfft, `out` of irfft) is
// any length from 1 to 2^28, or a power of two up to 2^30, and the complex
// array holds N/2 + 1 points, rounded down (numpy's layout for odd N). In 2D
// the real matrix is rows x cols and the complex one rows x (cols/2 + 1),
// both stored row by row; rows is any length up to 2^28 or a power of two up
// to 2^29, cols as N. Misuse throws std::invalid_argument before any data is
// touched: a size that is not supported, a span of the wrong length, or spans
// that overlap.
//
// Signs and scaling. rfft has the forward sign, exp(-2 pi i jk/N). irfft is
// the unscaled inverse, exp(+2 pi i jk/N) summed over the whole Hermitian
// spectrum, so irfft(rfft(x)) is N x (rows * cols times, in 2D). irfft ignores
// the imaginary parts of in[0] and in[N/2], as FFTW and numpy do (in 2D, as
// numpy's irfft2 does, those of the first and last point of each row once the
// columns are transformed back), and leaves `in` unchanged.
//
// Operation order (the bits are the library's, on every path and build). For
// even N, with M = N/2, z[j] = (x[2j], x[2j+1]) and W^k = exp(-2 pi i k/N) =
// (c_k, -s_k):
//   Table (N a power of two). c_k = cos(k * step), s_k = sin(k * step) for
//     k <= N/8, each correctly rounded (trig.hpp), with step = 8 * p / N, p
//     the double nearest pi/4, and (for N >= 8) both parts of the k = N/8
//     entry from the cosine; (c_0, s_0) = (1, 0); for N/8 < k <= N/4,
//     (c_k, s_k) = (s_{N/4-k}, c_{N/4-k}).
//   Factors (every other even N). (c_k, s_k) = unit_root(k, N) (trig.hpp:
//     cos and sin of 2 pi k / N from the first octant) for 0 < k <= N/4, and
//     (c_0, s_0) = (1, 0).
//   For both, W^(M-k) is -conj(W^k) exactly: (c_{M-k}, s_{M-k}) = (-c_k, s_k)
//     for k <= N/4 (for other even N these are unit_root(M-k, N), bit for bit).
//   The half-length transform. complex_fft of the M points when N is a power
//     of two; fft (workspace.hpp, its stated order for M points) otherwise.
//   rfft. Z = the half-length transform of the M points z with direction -1.
//     Then X[0] = (Z0.re + Z0.im, 0) and X[M] = (Z0.re - Z0.im, 0), and for each
//     0 < k < M, with A = Z[k] and B = Z[M-k]:
//       er = A.re + B.re    ei = A.im - B.im    or = A.im + B.im    oi = B.re - A.re
//       tr = c*or + s*oi    ti = c*oi - s*or
//       X[k] = (0.5 * (er + tr), 0.5 * (ei + ti))
//   irfft. For each 0 < k < M, with A = in[k] and B = in[M-k]:
//       er = A.re + B.re    ei = A.im - B.im    dr = A.re - B.re    di = A.im + B.im
//       tr = c*dr - s*di    ti = c*di + s*dr
//       Z[k] = (er - ti, ei + tr)
//     and Z[0] = (in[0].re + in[M].re, in[0].re - in[M].re); then the
//     half-length transform of Z with direction +1, whose points are
//     (x[2j], x[2j+1]).
//   2D (cols = N even; with R = rows and row r paired with r' = (R - r) mod R).
//     The 2D transform of the R x M points: complex_fft_2d when R and N are
//     both powers of two, otherwise fft_2d (workspace.hpp, its stated order
//     for R x M points); the factors are those of N, as in 1D.
//     rfft_2d: z[r][j] = (x[r][2j], x[r][2j+1]) is transformed by the 2D
//     transform (R rows of M points, direction -1). Rows with r = r'
//     (0, and R/2) are then split as in 1D. For r != r', point k of row r
//     takes A = Z[r][k] and B = Z[r'][M-k] in the formula above for
//     0 < k < M, and for k = 0 and M, with A = Z[r][0] and B = Z[r'][0]:
//       X[r][0] = (0.5 * (er + or), 0.5 * (ei + oi))
//       X[r][M] = (0.5 * (er - or), 0.5 * (ei - oi))
//     irfft_2d: rows with r = r' are combined as in 1D. For r != r', point
//     k of row r takes A = in[r][k] and B = in[r'][M-k] in the formula above
//     for 0 < k < M, and Z[r][0] comes from the Hermitian parts of columns
//     0 and M, as numpy's irfft2 takes them:
//       pr = 0.5 * (in[r][0].re + in[r'][0].re)   pi = 0.5 * (in[r][0].im - in[r'][0].im)
//       qr = 0.5 * (in[r'][M].re + in[r][M].re)   qi = 0.5 * (in[r'][M].im - in[r][M].im)
//       Z[r][0] = ((pr + qr) - (pi + qi), (pi - qi) + (pr - qr))
//     then the 2D transform of Z with direction +1 gives (x[r][2j], x[r][2j+1]).
//     One row gives the bits of the 1D transform of the row's values.
//   Odd lengths (N = 1 and every odd cols included). rfft is fft
//     (workspace.hpp) of the points (x[j], 0), cut to (N+1)/2 points; irfft
//     is fft with direction +1 of the Hermitian spectrum X[k] = in[k],
//     X[N-k] = conj in[k] for 0 < k < N/2 (with in[0] taken as real), and
//     keeps the real parts; N = 1 gives X[0] = (x[0], 0) and x[0] = in[0].re.
//     In 2D with one column and R a power of two, rfft_2d and irfft_2d are
//     complex_fft of the column (the real part of the result, for
//     irfft_2d). Otherwise, for odd cols, rfft_2d is fft_2d of the points
//     (x[r][c], 0) cut to cols/2 + 1 columns, and irfft_2d transforms each
//     column of a copy of `in` back (fft, direction +1), then applies irfft
//     to each row.
// Each operation is rounded to double on its own; nothing is fused.
//
// Threads. As for fft: the calls are reentrant, a workspace is used by one
// thread at a time, and the spans are the caller's for the duration of the
// call. A workspace grows (a heap request) when a call needs larger tables or
// scratch than it holds, and otherwise allocates nothing. The split table of
// the largest power of two seen serves every shorter one; for the other even
// lengths the workspace keeps the factors of the four used last (a length seen
// again allocates nothing; a fifth rebuilds the one used longest ago), beside
// what the half-length transform keeps (workspace.hpp).
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include "workspace.hpp"

namespace latfft {

// The N/2 + 1 points of the spectrum of the N real values `in`.
void rfft(std::span<const double> in, std::span<std::complex<double>> out, FftWorkspace& ws);

// The N real values (N = out.size()) whose spectrum's first N/2 + 1 points
// are `in`, times N.
void irfft(std::span<const std::complex<double>> in, std::span<double> out, FftWorkspace& ws);

// rfft of the rows x cols real matrix `in` into the rows x (cols/2 + 1)
// complex matrix `out`.
void rfft_2d(std::span<const double> in, std::size_t rows, std::size_t cols,
             std::span<std::complex<double>> out, FftWorkspace& ws);

// irfft of the rows x (cols/2 + 1) complex matrix `in` into the rows x cols
// real matrix `out`, times rows * cols.
void irfft_2d(std::span<const std::complex<double>> in, std::size_t rows, std::size_t cols,
              std::span<double> out, FftWorkspace& ws);

}  // namespace latfft
