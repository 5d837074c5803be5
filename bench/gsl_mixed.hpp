// GSL's mixed-radix complex transform as the benchmarks use it: in 1D with
// its wavetable made beforehand, in 2D its 1D transform over the rows, then
// over the columns (stride one row), as a GSL user writes it.
#pragma once

#include <gsl/gsl_fft_complex.h>

#include <algorithm>
#include <cstddef>

namespace latfft::bench {

inline std::size_t largest_prime_factor(std::size_t n)
{
    std::size_t largest = 1;
    for (std::size_t p = 2; p * p <= n; ++p) {
        for (; n % p == 0; n /= p) {
            largest = p;
        }
    }
    return n > 1 ? n : largest;
}

// GSL takes time proportional to N p for a prime factor p of a side: beyond
// 2^15 (65537, 1000003) that is seconds to minutes per transform, which the
// benchmarks do not spend.
inline bool gsl_takes_long(std::size_t rows, std::size_t cols)
{
    return std::max(largest_prime_factor(rows), largest_prime_factor(cols)) > 32768;
}

// The forward transform of rows x cols interleaved points (rows == 1: 1D).
class GslMixedRadix {
public:
    GslMixedRadix(std::size_t rows, std::size_t cols)
        : rows_(rows), cols_(cols), row_table_(gsl_fft_complex_wavetable_alloc(cols)),
          row_work_(gsl_fft_complex_workspace_alloc(cols)),
          column_table_(rows > 1 ? gsl_fft_complex_wavetable_alloc(rows) : nullptr),
          column_work_(rows > 1 ? gsl_fft_complex_workspace_alloc(rows) : nullptr)
    {
    }
    ~GslMixedRadix()
    {
        gsl_fft_complex_wavetable_free(row_table_);
        gsl_fft_complex_workspace_free(row_work_);
        if (column_table_ != nullptr) {
            gsl_fft_complex_wavetable_free(column_table_);
            gsl_fft_complex_workspace_free(column_work_);
        }
    }
    GslMixedRadix(const GslMixedRadix&) = delete;
    GslMixedRadix& operator=(const GslMixedRadix&) = delete;

    void forward(double* d) const
    {
        for (std::size_t r = 0; r < rows_; ++r) {
            gsl_fft_complex_forward(d + 2 * r * cols_, 1, cols_, row_table_, row_work_);
        }
        for (std::size_t c = 0; column_table_ != nullptr && c < cols_; ++c) {
            gsl_fft_complex_forward(d + 2 * c, cols_, rows_, column_table_, column_work_);
        }
    }

private:
    std::size_t rows_, cols_;
    gsl_fft_complex_wavetable* row_table_;
    gsl_fft_complex_workspace* row_work_;
    gsl_fft_complex_wavetable* column_table_;
    gsl_fft_complex_workspace* column_work_;
};

}  // namespace latfft::bench
