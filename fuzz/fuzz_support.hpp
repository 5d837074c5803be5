// Shared pieces of the fuzz targets: a reader over the input bytes, blocks
// of exactly the requested length (so AddressSanitizer sees any access past
// them), and bit-level comparison.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"

namespace latfft::fuzz {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | byte();
        }
        return v;
    }
    std::uint64_t u64() { return (static_cast<std::uint64_t>(u32()) << 32) | u32(); }
    bool empty() const { return pos_ >= size_; }

    // n doubles: raw bit patterns (NaN, infinities, subnormals included), or
    // finite values with |x| <= 2^500.
    std::vector<double> doubles(std::size_t n, bool finite)
    {
        std::vector<double> v(n);
        for (double& x : v) {
            if (finite) {
                const auto mantissa = static_cast<std::int16_t>((byte() << 8) | byte());
                const int exponent = byte() % 64 - 40;
                x = std::ldexp(static_cast<double>(mantissa), exponent);  // |x| < 2^(15+23)
            } else {
                x = std::bit_cast<double>(u64());
            }
        }
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A heap block of exactly n elements (n may be 0).
template <typename T>
std::unique_ptr<T[]> exact_block(int n, const T* from = nullptr)
{
    auto block = std::make_unique<T[]>(static_cast<std::size_t>(n));
    if (from != nullptr && n > 0) {
        std::memcpy(block.get(), from, sizeof(T) * static_cast<std::size_t>(n));
    }
    return block;
}

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Same bits, except that any NaN matches any NaN.
inline bool same_bits(const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const bool both_nan = std::isnan(a[i]) && std::isnan(b[i]);
        if (!both_nan && std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) {
            return false;
        }
    }
    return true;
}

inline bool same_values(const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) {
            return false;
        }
    }
    return true;
}

inline bool finite(const std::vector<double>& v)
{
    for (const double x : v) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

// After +1 then -1, ||y - N x|| <= 4 eps log2(N) ||N x|| (two transforms,
// each within 2 eps log2(N) of the exact result).
inline bool round_trip_ok(const std::vector<double>& x, const double* y, int points)
{
    if (points < 2) {
        return true;
    }
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double want = points * x[i];
        err += (y[i] - want) * (y[i] - want);
        norm += want * want;
    }
    const double bound = 4 * 0x1p-52 * std::log2(static_cast<double>(points)) * std::sqrt(norm);
    return std::sqrt(err) <= bound;
}

// The paths this CPU can run, reference first.
inline std::vector<fft_detail::FftPath> available_paths()
{
    std::vector<fft_detail::FftPath> paths;
    for (const fft_detail::FftPath p : fft_detail::all_paths) {
        if (fft_detail::path_available(p)) {
            paths.push_back(p);
        }
    }
    return paths;
}

// One pair of work arrays per available path, of exactly the given lengths,
// each starting with no table (int_work[0] = 0).
struct PathWork {
    std::vector<fft_detail::FftPath> paths = available_paths();
    std::vector<std::unique_ptr<int[]>> int_work;
    std::vector<std::unique_ptr<double[]>> table;

    PathWork(int int_work_length, int table_length)
    {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            int_work.push_back(exact_block<int>(int_work_length));
            table.push_back(exact_block<double>(table_length));
            int_work.back()[0] = 0;
        }
    }
};

}  // namespace latfft::fuzz
