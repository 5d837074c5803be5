// A C++ interface over the FFT engine: a workspace that owns and sizes the
// work arrays, and transforms of std::span<std::complex<double>>.
//
//   latfft::FftWorkspace ws;                   // one per thread
//   std::vector<std::complex<double>> x(1024);
//   latfft::fft(x, latfft::forward, ws);       // in place, unscaled
//   latfft::fft(x, latfft::backward, ws);      // x is now 1024 times the input
//
// The results are those of complex_fft and complex_fft_2d, bit for bit: each
// call is one raw call on the span's storage (std::complex<double> is stored
// as its real part followed by its imaginary part). Nothing is scaled.
// `forward` (-1) is FFTW's FFTW_FORWARD, exp(-2 pi i jk/N); `backward` (+1)
// is exp(+2 pi i jk/N).
//
// Where the raw interface leaves misuse undefined, these functions check
// first and throw std::invalid_argument before touching any data: a length
// or dimension that is not a power of two (or too large for the engine's int
// sizes: at most 2^29 points per dimension), and a span whose size is not
// rows * cols.
//
// A workspace grows (a heap request) when a transform needs longer work
// arrays than it holds, and otherwise allocates nothing; the table it holds
// serves every smaller transform. It is not thread-safe: give each thread its
// own.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "fft.hpp"

namespace latfft {

inline constexpr int forward = -1;
inline constexpr int backward = +1;

class FftWorkspace {
public:
    FftWorkspace() = default;

    // Sizes the work arrays for 1D transforms of up to `points` points and
    // 2D transforms whose longer side is at most `points`.
    void reserve(std::size_t points)
    {
        const int p = checked_length(points, "reserve");
        grow(fft_int_work_length(2 * p), fft_twiddle_table_length(2 * p));
    }

    int* int_work() { return int_work_.data(); }
    double* twiddle_table() { return table_.data(); }

private:
    friend void fft(std::span<std::complex<double>>, int, FftWorkspace&);
    friend void fft_2d(std::span<std::complex<double>>, std::size_t, std::size_t, int,
                       FftWorkspace&);
    // The real-input transforms of real_fft.hpp.
    friend struct RealFftAccess;

    static constexpr std::size_t max_points = std::size_t{1} << 29;

    static int checked_length(std::size_t points, const char* what)
    {
        if (points == 0 || (points & (points - 1)) != 0 || points > max_points) {
            throw std::invalid_argument(std::string("latfft::") + what + ": size " +
                                        std::to_string(points) +
                                        " is not a power of two from 1 to 2^29");
        }
        return static_cast<int>(points);
    }

    // Longer arrays keep the table they hold (and int_work[0] with it).
    void grow(int ints, int doubles)
    {
        if (static_cast<std::size_t>(ints) > int_work_.size()) {
            int_work_.resize(static_cast<std::size_t>(ints), 0);
        }
        if (static_cast<std::size_t>(doubles) > table_.size()) {
            table_.resize(static_cast<std::size_t>(doubles));
        }
    }

    // The row table of a rows x cols matrix at `base`, rebuilt only when the
    // matrix changes.
    double* const* rows_of(double* base, std::size_t rows, std::size_t cols)
    {
        if (base != rows_base_ || rows != rows_.size() || cols != rows_cols_) {
            rows_.resize(rows);
            for (std::size_t r = 0; r < rows; ++r) {
                rows_[r] = base + 2 * r * cols;
            }
            rows_base_ = base;
            rows_cols_ = cols;
        }
        return rows_.data();
    }

    std::vector<int> int_work_ = std::vector<int>(2, 0);  // int_work[0] = 0: no table yet
    std::vector<double> table_ = std::vector<double>(1, 0.0);
    std::vector<double*> rows_;
    double* rows_base_ = nullptr;
    std::size_t rows_cols_ = 0;

    // For the real-input transforms: the split table (c_k, s_k pairs) of the
    // largest length seen, which serves every shorter one, and scratch points.
    std::vector<double> split_table_;
    std::size_t split_table_n_ = 0;
    std::vector<std::complex<double>> scratch_;
};

// Transforms `data` (a power-of-two number of points) in place.
inline void fft(std::span<std::complex<double>> data, int direction, FftWorkspace& ws)
{
    const int points = FftWorkspace::checked_length(data.size(), "fft");
    const int n = 2 * points;
    ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
    complex_fft(n, direction, reinterpret_cast<double*>(data.data()), ws.int_work(),
                ws.twiddle_table());
}

// Transforms the rows x cols matrix stored row by row in `data` in place
// (element [r][c] is data[r * cols + c]; both sides powers of two).
inline void fft_2d(std::span<std::complex<double>> data, std::size_t rows, std::size_t cols,
                   int direction, FftWorkspace& ws)
{
    const int n1 = FftWorkspace::checked_length(rows, "fft_2d");
    const int n2 = 2 * FftWorkspace::checked_length(cols, "fft_2d");
    if (data.size() != rows * cols) {
        throw std::invalid_argument("latfft::fft_2d: the span holds " +
                                    std::to_string(data.size()) + " values, a " +
                                    std::to_string(rows) + " x " + std::to_string(cols) +
                                    " matrix needs " + std::to_string(rows * cols));
    }
    ws.grow(fft_2d_int_work_length(n1, n2), fft_2d_twiddle_table_length(n1, n2));
    double* base = reinterpret_cast<double*>(data.data());
    complex_fft_2d(n1, n2, direction, ws.rows_of(base, rows, cols), ws.int_work(),
                   ws.twiddle_table());
}

}  // namespace latfft
