// Helpers shared by the tests: the input generator of the golden results and
// its FNV-1a digest (from the golden-case library), bit-level comparison of
// double arrays, and matrices with their row tables.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/golden.hpp"

namespace latfft::test {

using golden::fnv1a64;
using golden::generate;
using golden::Kind;
using golden::SplitMix64;

// The golden case list, tests/data/fft-results.txt.
inline std::string case_file_text()
{
    std::ifstream in(LATFFT_TEST_DATA_DIR "/fft-results.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
