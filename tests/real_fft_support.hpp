// Helpers of the real-input transform tests: views of complex results as
// doubles, and direct DFTs of real data in long double.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "support.hpp"

namespace latfft::test {

inline std::vector<double> doubles_of(const std::vector<std::complex<double>>& v)
{
    std::vector<double> d(2 * v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        d[2 * i] = v[i].real();
        d[2 * i + 1] = v[i].imag();
    }
    return d;
}

template <typename T>
std::vector<std::complex<long double>> widen(const std::vector<T>& v)
{
    return {v.begin(), v.end()};
}

// ||got - want|| / (eps max(1, log2 n) ||want||), 2-norms: the ratio that the
// accuracy tests bound by a constant.
template <typename T>
double error_ratio(const std::vector<T>& got, const std::vector<std::complex<long double>>& want,
                   std::size_t n)
{
    long double err = 0, norm = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        err += std::norm(std::complex<long double>(got[i]) - want[i]);
        norm += std::norm(want[i]);
    }
    const double log2n = std::max(1.0, std::log2(static_cast<double>(n)));
    return static_cast<double>(std::sqrt(err / norm)) /
           (std::numeric_limits<double>::epsilon() * log2n);
}

// `count` random points from splitmix64(seed).
inline std::vector<std::complex<double>> complex_points(std::size_t count, std::uint64_t seed)
{
    const std::vector<double> v = generate(2 * count, seed, Kind::rand);
    std::vector<std::complex<double>> p(count);
    for (std::size_t i = 0; i < count; ++i) {
        p[i] = {v[2 * i], v[2 * i + 1]};
    }
    return p;
}

// exp(sign 2 pi i t/n) for t = 0 .. n-1.
inline std::vector<std::complex<long double>> unit_roots(std::size_t n, int sign)
{
    std::vector<std::complex<long double>> w(n);
    for (std::size_t t = 0; t < n; ++t) {
        const long double a = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(t) /
                              static_cast<long double>(n);
        w[t] = {std::cos(a), sign * std::sin(a)};
    }
    return w;
}

// The direct complex DFT with exp(sign 2 pi i jk/N).
inline std::vector<std::complex<long double>> direct_dft(const std::vector<std::complex<double>>& x,
                                                         int sign)
{
    const std::size_t n = x.size();
    const auto w = unit_roots(n, sign);
    std::vector<std::complex<long double>> X(n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            X[k] += std::complex<long double>(x[j]) * w[(j * k) % n];
        }
    }
    return X;
}

// X[k] = sum_j x[j] exp(-2 pi i jk/N), k = 0 .. N/2.
inline std::vector<std::complex<long double>> direct_real_dft(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    const auto w = unit_roots(n, -1);
    std::vector<std::complex<long double>> X(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            X[k] += static_cast<long double>(x[j]) * w[(j * k) % n];
        }
    }
    return X;
}

// x[j] = sum over the Hermitian spectrum whose first N/2 + 1 points are
// `in` (with the imaginary parts of in[0] and in[N/2] taken as 0) of
// X[k] exp(+2 pi i jk/N).
inline std::vector<std::complex<long double>>
direct_inverse_real_dft(const std::vector<std::complex<double>>& in, std::size_t n)
{
    std::vector<std::complex<long double>> full(n);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        full[k] = in[k];
    }
    full[0].imag(0);
    if (n % 2 == 0) {
        full[n / 2].imag(0);
    }
    for (std::size_t k = n / 2 + 1; k < n; ++k) {
        full[k] = std::conj(full[n - k]);
    }
    const auto w = unit_roots(n, +1);
    std::vector<std::complex<long double>> x(n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) {
            x[j] += full[k] * w[(j * k) % n];
        }
        x[j].imag(0);
    }
    return x;
}

// The inverse of a rows x (cols/2 + 1) half spectrum as numpy's irfft2 takes
// it: the columns transformed back first, then each row's irfft, which drops
// the imaginary parts of its points 0 and cols/2.
inline std::vector<std::complex<long double>>
direct_inverse_real_dft_2d(const std::vector<std::complex<double>>& in, std::size_t rows,
                           std::size_t cols)
{
    const std::size_t h = cols / 2 + 1;
    const auto wr = unit_roots(rows, +1);
    const auto wc = unit_roots(cols, +1);
    std::vector<std::complex<long double>> x(rows * cols);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::complex<long double>> row(cols);
        for (std::size_t k = 0; k < h; ++k) {
            for (std::size_t k1 = 0; k1 < rows; ++k1) {
                row[k] += std::complex<long double>(in[k1 * h + k]) * wr[(r * k1) % rows];
            }
        }
        row[0].imag(0);
        if (cols % 2 == 0) {
            row[cols / 2].imag(0);
        }
        for (std::size_t k = cols / 2 + 1; k < cols; ++k) {
            row[k] = std::conj(row[cols - k]);
        }
        for (std::size_t j = 0; j < cols; ++j) {
            std::complex<long double> sum = 0;
            for (std::size_t k = 0; k < cols; ++k) {
                sum += row[k] * wc[(j * k) % cols];
            }
            x[r * cols + j] = sum.real();
        }
    }
    return x;
}

// The rows x (cols/2 + 1) left part of the 2D forward DFT of a real matrix.
inline std::vector<std::complex<long double>> direct_real_dft_2d(const std::vector<double>& x,
                                                                 std::size_t rows, std::size_t cols)
{
    const std::size_t h = cols / 2 + 1;
    const auto wr = unit_roots(rows, -1);
    const auto wc = unit_roots(cols, -1);
    std::vector<std::complex<long double>> X(rows * h);
    for (std::size_t k1 = 0; k1 < rows; ++k1) {
        for (std::size_t k2 = 0; k2 < h; ++k2) {
            std::complex<long double> sum = 0;
            for (std::size_t j1 = 0; j1 < rows; ++j1) {
                for (std::size_t j2 = 0; j2 < cols; ++j2) {
                    sum += static_cast<long double>(x[j1 * cols + j2]) * wr[(j1 * k1) % rows] *
                           wc[(j2 * k2) % cols];
                }
            }
            X[k1 * h + k2] = sum;
        }
    }
    return X;
}

}  // namespace latfft::test
