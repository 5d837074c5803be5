// Transforms on workspaces with several threads against the same transform
// with one thread, bit for bit, on one forced path.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fft/fft_path_detail.hpp"
#include "fft/real_fft.hpp"
#include "fft/workspace.hpp"
#include "support.hpp"

namespace latfft::test {

// A 1D transform when rows == 0, else a rows x cols matrix.
struct ThreadShape {
    std::size_t rows, cols;
};

// The input needs an even count of doubles: the copy moves d.size() of them, while z has room for
// 2 * (d.size() / 2).
inline std::vector<std::complex<double>> as_points(const std::vector<double>& d)
{
    std::vector<std::complex<double>> z(d.size() / 2);
    // The standard lays out std::complex<double> as two doubles, real part first, so a plain copy
    // pairs them up and keeps every bit, the signs of zeros included.
    std::memcpy(reinterpret_cast<double*>(z.data()), d.data(), d.size() * sizeof(double));
    return z;
}

inline std::vector<double> as_doubles(const std::vector<std::complex<double>>& z)
{
    std::vector<double> d(2 * z.size());
    std::memcpy(d.data(), reinterpret_cast<const double*>(z.data()), d.size() * sizeof(double));
    return d;
}

// Works on its own copy of the points, so one input can serve every workspace and both calls on
// each.
inline std::vector<double> transform_with(FftWorkspace& ws, ThreadShape s, int direction,
                                          const std::vector<double>& input)
{
    std::vector<std::complex<double>> z = as_points(input);
    if (s.rows == 0) {
        fft(z, direction, ws);
    } else {
        fft_2d(z, s.rows, s.cols, direction, ws);
    }
    return as_doubles(z);
}

// Every count against one thread, both directions, random and -1/-0/+0/+1
// input; one workspace per count, used twice (its first and a later call).
inline void expect_threads_match_one(fft_detail::FftPath path, ThreadShape s,
                                     std::initializer_list<int> counts)
{
    // A named object, so it lives until the function returns, after the last transform below.
    const fft_detail::ScopedPath forced(path);
    // In the 1D case cols alone is the length: {0, 1024} means 1024 points and {64, 32} means
    // 2048.
    const std::size_t points = s.rows == 0 ? s.cols : s.rows * s.cols;
    FftWorkspace one;
    std::vector<FftWorkspace> many(counts.size());
    auto count = counts.begin();
    // There are as many workspaces as counts, so the iterator never passes the end of the list.
    for (FftWorkspace& ws : many) {
        ws.set_threads(*count++);
    }
    for (const Kind kind : {Kind::rand, Kind::zr}) {
        const std::vector<double> input = generate(2 * points, 0x7ead + points, kind);
        for (const int direction : {forward, backward}) {
            const std::vector<double> want = transform_with(one, s, direction, input);
            for (FftWorkspace& ws : many) {
                SCOPED_TRACE(::testing::Message()
                             << (s.rows == 0 ? "1D " : "2D ") << s.rows << " x " << s.cols
                             << ", direction " << direction << ", " << ws.threads() << " threads"
                             << (kind == Kind::zr ? ", -1/-0/+0/+1" : ", random"));
                // Compared without any_nan, so even a NaN would need the same bits. The workspaces
                // outlive the kind and direction loops, so only in the first round does this call
                // meet an unused one.
                EXPECT_TRUE(same_bits(transform_with(ws, s, direction, input), want));
                EXPECT_TRUE(same_bits(transform_with(ws, s, direction, input), want))
                    << "second call";
            }
        }
    }
}

// Every path, the reference included, one test instance each.
class ThreadsOnPath : public ::testing::TestWithParam<fft_detail::FftPath> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp returns at once and keeps the test body from running, so a body may
        // rely on its path being available.
        if (!fft_detail::path_available(GetParam())) {
            GTEST_SKIP() << "the " << fft_detail::path_name(GetParam())
                         << " path is not available on this CPU";
        }
    }
};

// GoogleTest puts this string at the end of the test's name, so the paths need distinct names made
// of letters, digits and underscores.
inline std::string any_path_name(const ::testing::TestParamInfo<fft_detail::FftPath>& param)
{
    return fft_detail::path_name(param.param);
}

// Use it after the suite's TEST_P fixture is declared, and once per suite, because the prefix
// Paths is fixed. The names are fully qualified so that it expands in other namespaces too; the
// caller adds the semicolon.
#define LATFFT_INSTANTIATE_ALL_PATHS(suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::ValuesIn(::latfft::fft_detail::all_paths),   \
                             ::latfft::test::any_path_name)

}  // namespace latfft::test
