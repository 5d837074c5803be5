// Helpers shared by the tests: the input generator of the golden results,
// bit-level comparison of double arrays, and the FNV-1a digest.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace latfft::test {

// splitmix64, mapped exactly onto [-1, 1).
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : s_(seed) {}
    double next()
    {
        s_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = s_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) * 0x1p-53) * 2.0 - 1.0;
    }

private:
    std::uint64_t s_;
};

enum class Kind { rand, zr };  // zr: only -1, -0, +0 and +1

inline std::vector<double> generate(std::size_t count, std::uint64_t seed, Kind kind)
{
    SplitMix64 g(seed);
    std::vector<double> v(count);
    for (double& x : v) {
        const double u = g.next();
        if (kind == Kind::rand) {
            x = u;
        } else {
            x = u < -0.5 ? -1.0 : u < 0.0 ? -0.0 : u < 0.5 ? 0.0 : 1.0;
        }
    }
    return v;
}

inline std::uint64_t fnv1a64(const std::vector<double>& v)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const double x : v) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        for (int b = 0; b < 8; ++b) {
            h = (h ^ ((bits >> (8 * b)) & 0xffU)) * 0x100000001b3ULL;
        }
    }
    return h;
}

inline std::string hex(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

// Equal to the bit (so -0 differs from +0); reports the first few mismatches.
// With `any_nan`, a NaN matches any NaN: which NaN an operation on two NaNs
// (or inf - inf) returns depends on operand order the compiler may choose.
inline ::testing::AssertionResult same_bits(const std::vector<double>& got,
                                            const std::vector<double>& want, bool any_nan = false)
{
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure()
               << "sizes differ: " << got.size() << " vs " << want.size();
    }
    int reported = 0;
    auto failure = ::testing::AssertionFailure();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (any_nan && got[i] != got[i] && want[i] != want[i]) {
            continue;
        }
        if (std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(want[i])) {
            if (reported++ < 8) {
                failure << "\n  [" << i << "] got " << hex(got[i]) << ", want " << hex(want[i]);
            }
        }
    }
    if (reported == 0) {
        return ::testing::AssertionSuccess();
    }
    return failure << "\n  " << reported << " of " << got.size() << " doubles differ";
}

// Equal as values (-0 == +0; NaN never equal).
inline ::testing::AssertionResult same_values(const std::vector<double>& got,
                                              const std::vector<double>& want)
{
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!(got[i] == want[i])) {
            return ::testing::AssertionFailure()
                   << "[" << i << "] got " << hex(got[i]) << ", want " << hex(want[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

// A row-major matrix of n1 rows of n2 doubles with its row table.
struct Matrix {
    int n1, n2;
    std::vector<double> data;
    std::vector<double*> rows;

    Matrix(int rows_, int cols, std::vector<double> values)
        : n1(rows_), n2(cols), data(std::move(values)), rows(static_cast<std::size_t>(rows_))
    {
        for (int r = 0; r < n1; ++r) {
            rows[static_cast<std::size_t>(r)] = data.data() + static_cast<std::ptrdiff_t>(r) * n2;
        }
    }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
};

// Fresh work arrays of exactly the lengths the header asks for (1 at least,
// so that data() is never null).
struct Work {
    std::vector<int> int_work;
    std::vector<double> table;
    Work(int ints, int doubles)
        : int_work(static_cast<std::size_t>(ints), -1),
          table(static_cast<std::size_t>(doubles > 0 ? doubles : 1))
    {
        int_work[0] = 0;
    }
};

}  // namespace latfft::test
