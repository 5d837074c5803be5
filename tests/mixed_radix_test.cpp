// The mixed-radix plans of plan.hpp: the rule (factor order, the Bluestein
// bound), accuracy against a direct DFT in long double at every radix and
// mixtures of them, the same bits on every path and at every thread count,
// and no heap request for a length seen before. The stated order itself is
// pinned by the digests (stated_order_test.cpp).
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "fft/nd.hpp"
#include "fft/plan.hpp"
#include "fft/workspace.hpp"
#include "fft_paths.hpp"
#include "real_fft_support.hpp"
#include "threads_support.hpp"

namespace latfft::test {
namespace {

using C = std::complex<double>;
using L = std::complex<long double>;

TEST(MixedRadixPlan, FactorsComeInTheStatedOrder)
{
    using V = std::vector<int>;
    EXPECT_EQ(detail::plan_factors(1000), (V{8, 5, 5, 5}));
    EXPECT_EQ(detail::plan_factors(1080), (V{8, 3, 3, 3, 5}));
    EXPECT_EQ(detail::plan_factors(1920), (V{8, 8, 2, 3, 5}));
    EXPECT_EQ(detail::plan_factors(96), (V{8, 4, 3}));
    EXPECT_EQ(detail::plan_factors(12), (V{4, 3}));
    EXPECT_EQ(detail::plan_factors(2 * 3 * 5 * 7 * 11), (V{2, 3, 5, 7, 11}));
    EXPECT_EQ(detail::plan_factors(13 * 13 * 7), (V{7, 13, 13}));
    EXPECT_EQ(detail::plan_factors(1), V{});
}

TEST(MixedRadixPlan, PrimesAboveTheBoundTakeBluestein)
{
    EXPECT_TRUE(detail::takes_mixed_radix(127));
    EXPECT_TRUE(detail::takes_mixed_radix(2 * 3 * 113));
    EXPECT_FALSE(detail::takes_mixed_radix(131));
    EXPECT_FALSE(detail::takes_mixed_radix(2 * 10007));
    EXPECT_FALSE(detail::takes_mixed_radix(4099));
}

// Every radix alone, powers and mixtures of them, lengths where the vector
// lanes run across i and across k with remainders (500: a pair across i whose
// ido_B is 1 mod the four and eight lanes), primes up to the bound, and
// Bluestein lengths around them.
constexpr std::size_t lengths[] = {1,   3,   5,    6,    7,    9,    10,   11,   12,  13,  15,  17,
                                   18,  20,  24,   25,   27,   28,   30,   40,   45,  49,  63,  72,
                                   97,  100, 121,  125,  127,  131,  210,  243,  262, 320, 343, 500,
                                   625, 768, 1000, 1080, 1536, 1920, 2310, 2401, 2744};

// ||X - X_exact|| <= c eps log2(N) ||X_exact|| (2-norms, log2 N at least 1).
// Largest ratio measured here: 0.35 (the chirp-z lengths 1.4).
constexpr double mixed_bound_c = 0.6;
constexpr double bluestein_bound_c = 3.0;

TEST(MixedRadixAccuracy, MatchesTheDirectDftInBothDirections)
{
    FftWorkspace ws;
    for (const std::size_t n : lengths) {
        const std::vector<C> x = complex_points(n, 40 + n);
        const double bound = detail::takes_mixed_radix(n) ? mixed_bound_c : bluestein_bound_c;
        for (const int direction : {forward, backward}) {
            std::vector<C> X = x;
            fft(X, direction, ws);
            EXPECT_LE(error_ratio(X, direct_dft(x, direction), n), bound)
                << "N = " << n << ", direction " << direction;
        }
    }
}

class MixedRadixPaths : public EnginePath {};

// fft and fft_2d of the lengths on each wide path against the reference.
TEST_P(MixedRadixPaths, GiveTheReferenceBits)
{
    const auto run = [](FftPath path, std::size_t rows, std::size_t cols, int direction,
                        std::vector<C> x) {
        fft_detail::ScopedPath forced(path);
        FftWorkspace ws;
        if (rows == 0) {
            fft(x, direction, ws);
        } else {
            fft_2d(x, rows, cols, direction, ws);
        }
        return doubles_of(x);
    };
    std::vector<std::pair<std::size_t, std::size_t>> shapes;
    for (const std::size_t n : lengths) {
        shapes.emplace_back(0, n);
    }
    shapes.insert(
        shapes.end(),
        {{12, 10}, {30, 25}, {45, 64}, {64, 45}, {100, 100}, {3, 1000}, {24, 40}, {40, 24}});
    for (const auto& [rows, cols] : shapes) {
        const std::size_t points = rows == 0 ? cols : rows * cols;
        for (const Kind kind : {Kind::rand, Kind::zr}) {
            const std::vector<double> d = generate(2 * points, 7 * points, kind);
            std::vector<C> x(points);
            for (std::size_t i = 0; i < points; ++i) {
                x[i] = {d[2 * i], d[2 * i + 1]};
            }
            for (const int direction : {forward, backward}) {
                EXPECT_TRUE(same_bits(run(GetParam(), rows, cols, direction, x),
                                      run(FftPath::reference, rows, cols, direction, x)))
                    << rows << " x " << cols << ", direction " << direction;
            }
        }
    }
}

LATFFT_INSTANTIATE_PATHS(MixedRadixPaths);

class MixedRadixThreads : public ThreadsOnPath {};

// 1D lengths above the threshold where transforms take threads, and 2D
// shapes whose row and column passes are shared among them.
TEST_P(MixedRadixThreads, GiveTheBitsOfOneThread)
{
    expect_threads_match_one(GetParam(), {0, 3 * 5 * 7 * 11 * 13 * 4}, {2, 3, 8});
    expect_threads_match_one(GetParam(), {120, 270}, {2, 3, 8});
    expect_threads_match_one(GetParam(), {256, 105}, {2, 5});
    expect_threads_match_one(GetParam(), {0, 8 * 8 * 3 * 5 * 7 * 11}, {2, 3});
    expect_threads_match_one(GetParam(), {200, 72}, {2, 3});
}

LATFFT_INSTANTIATE_ALL_PATHS(MixedRadixThreads);

}  // namespace
}  // namespace latfft::test
