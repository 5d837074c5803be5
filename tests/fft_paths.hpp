// Bit-for-bit comparison of every engine path with the reference path.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"
#include <limits>
#include <string>

#include "support.hpp"

namespace latfft::test {

using fft_detail::FftPath;

// The paths other than the reference, one test instance each.
class EnginePath : public ::testing::TestWithParam<FftPath> {
protected:
    void SetUp() override
    {
        if (!fft_detail::path_available(GetParam())) {
            GTEST_SKIP() << "the " << fft_detail::path_name(GetParam())
                         << " path is not available on this CPU";
        }
    }
};

// NaN, infinities, a subnormal, signed zeros and 1e308, for inputs that
// show how each path propagates them.
inline constexpr double special_values[] = {std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::denorm_min(),
                                            -0.0,
                                            0.0,
                                            1e308};

inline std::string path_test_name(const ::testing::TestParamInfo<FftPath>& info)
{
    return fft_detail::path_name(info.param);
}

#define LATFFT_INSTANTIATE_PATHS(suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Paths, suite,                                                         \
                             ::testing::Values(FftPath::sse2, FftPath::avx, FftPath::avx512),      \
                             path_test_name)

struct PathRun {
    std::vector<double> data;
    std::vector<int> int_work;
};

// One transform on `path`, through the public entry point, with the work
// arrays `w`.
inline PathRun run_on(FftPath path, int n1, int n2, bool two_d, int direction,
                      const std::vector<double>& input, Work& w)
{
    fft_detail::ScopedPath forced(path);
    Matrix m(n1, n2, input);
    if (two_d) {
        complex_fft_2d(n1, n2, direction, m.rows.data(), w.int_work.data(), w.table.data());
    } else {
        complex_fft(n2, direction, m.data.data(), w.int_work.data(), w.table.data());
    }
    return {std::move(m.data), w.int_work};
}

// The path against the reference on one transform, with fresh work arrays
// and with `reused` (a pair holding a table built for a larger transform,
// which no smaller transform rebuilds).
inline void expect_path_matches_reference(FftPath path, int n1, int n2, bool two_d, Work& reused)
{
    const auto count = static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2);
    const auto fresh = [&] {
        return Work(two_d ? fft_2d_int_work_length(n1, n2) : fft_int_work_length(n2),
                    two_d ? fft_2d_twiddle_table_length(n1, n2) : fft_twiddle_table_length(n2));
    };
    for (const Kind kind : {Kind::rand, Kind::zr}) {
        const std::vector<double> input = generate(count, 0x5eed + count, kind);
        for (const int direction : {1, -1}) {
            SCOPED_TRACE(::testing::Message()
                         << (two_d ? "2D " : "1D ") << n1 << " x " << n2 << " doubles, direction "
                         << direction
                         << (kind == Kind::zr ? ", -1/-0/+0/+1 input" : ", random input"));
            Work w_ref = fresh();
            Work w_path = fresh();
            const PathRun want = run_on(FftPath::reference, n1, n2, two_d, direction, input, w_ref);
            const PathRun got = run_on(path, n1, n2, two_d, direction, input, w_path);
            EXPECT_TRUE(same_bits(got.data, want.data)) << "fresh work arrays";
            // int_work[0] and [1] carry state; the rest is scratch.
            EXPECT_EQ(got.int_work[0], want.int_work[0]);
            EXPECT_EQ(got.int_work[1], want.int_work[1]);
            const int built = reused.int_work[0];
            const PathRun got_reused = run_on(path, n1, n2, two_d, direction, input, reused);
            EXPECT_TRUE(same_bits(got_reused.data, want.data)) << "reused larger table";
            EXPECT_EQ(reused.int_work[0], built) << "a smaller transform never rebuilds";
        }
    }
}

// Work arrays holding the table of a transform of `n` doubles.
inline Work work_with_table_for(int n)
{
    Work w(fft_int_work_length(n), fft_twiddle_table_length(n));
    std::vector<double> data(static_cast<std::size_t>(n), 0.0);
    fft_detail::reference_complex_fft(n, 1, data.data(), w.int_work.data(), w.table.data());
    return w;
}

}  // namespace latfft::test
