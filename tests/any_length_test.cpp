// Transforms of lengths that are not powers of two: the chirp-z order
// workspace.hpp states, accuracy against a direct DFT in long double, the same bits on every
// path, the chirp-table cache, the real-input transforms at any length, and
// misuse.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "fft/real_fft.hpp"
#include "fft/trig.hpp"
#include "fft/workspace.hpp"
#include "fft_paths.hpp"
#include "real_fft_support.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

using C = std::complex<double>;
using L = std::complex<long double>;

// --- The stated order -------------------------------------------------------

C times(C a, C b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The transform of the M points of `v` (a power of two: the raw engine's;
// else the mixed-radix stages, whose order the digests pin).
void convolution_transform(std::vector<C>& v, int direction)
{
    FftWorkspace ws;
    fft(v, direction, ws);
}

// Bluestein's transform as workspace.hpp states it, written out plainly,
// with its convolution of m points.
std::vector<C> stated_fft(std::vector<C> x, std::size_t m, int direction)
{
    const std::size_t n = x.size();
    // The factors themselves are checked against MPFR in trig_test.cpp.
    std::vector<C> c(n);
    for (std::size_t k = 0; k < n; ++k) {
        const CosSin f = unit_root((static_cast<std::uint64_t>(k) * k) % (2 * n), 2 * n);
        c[k] = {f.cos, -f.sin};
    }
    std::vector<C> b(m, C(0.0, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        b[j] = std::conj(c[j]);
        if (j > 0) {
            b[m - j] = std::conj(c[j]);
        }
    }
    convolution_transform(b, -1);
    for (C& z : b) {
        z = {z.real() / static_cast<double>(m), z.imag() / static_cast<double>(m)};
    }
    const bool backward = direction >= 0;
    std::vector<C> a(m, C(0.0, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        a[j] = times(backward ? C(x[j].real(), -x[j].imag()) : x[j], c[j]);
    }
    convolution_transform(a, -1);
    for (std::size_t k = 0; k < m; ++k) {
        a[k] = times(a[k], b[k]);
    }
    convolution_transform(a, +1);
    for (std::size_t k = 0; k < n; ++k) {
        const C y = times(a[k], c[k]);
        x[k] = backward ? C(y.real(), -y.imag()) : y;
    }
    return x;
}

// Lengths with a prime factor above bluestein_prime_bound (plan.hpp), which
// keep the chirp-z transform (the others take the mixed-radix stages, whose
// order the digests pin: stated_order_test.cpp), and the M workspace.hpp's
// rule gives them: the least 2^a 3^b 5^c >= 2N - 1 (131: 270, 262: 540,
// 393: 800, 4099: 8640, each below the power of two by more than 1.25), and
// the power of two (509: 1024, itself the least; 1009: 2048, of 2025).
struct Convolution {
    std::size_t n, m;
};
constexpr Convolution odd_lengths[] = {{131, 270},  {262, 540},   {393, 800},
                                       {509, 1024}, {1009, 2048}, {4099, 8640}};

class AnyLengthOrder : public EnginePath {};

// On every path, so that the bits do not depend on the path either.
TEST_P(AnyLengthOrder, IsTheOneTheHeaderStates)
{
    fft_detail::ScopedPath forced(GetParam());
    FftWorkspace ws;
    for (const auto [n, m] : odd_lengths) {
        for (const int direction : {forward, backward}) {
            for (const Kind kind : {Kind::rand, Kind::zr}) {
                std::vector<C> x = complex_points(n, n + 3);
                if (kind == Kind::zr) {
                    const std::vector<double> z = generate(2 * n, n, Kind::zr);
                    for (std::size_t i = 0; i < n; ++i) {
                        x[i] = {z[2 * i], z[2 * i + 1]};
                    }
                }
                const std::vector<C> want = stated_fft(x, m, direction);
                fft(x, direction, ws);
                EXPECT_TRUE(same_bits(doubles_of(x), doubles_of(want)))
                    << "N = " << n << ", direction " << direction;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, AnyLengthOrder, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

// --- Accuracy -----------------------------------------------------------------

// ||X - X_exact|| <= c eps log2(N) ||X_exact|| (2-norms; log2 N at least 1).
// Largest ratio measured in these tests: 1.57 (three transforms of 2N to 4N
// points and the chirp products, against the engine's 0.2).
constexpr double bound_c = 3.0;

void expect_accurate(std::size_t n, FftWorkspace& ws)
{
    const std::vector<C> x = complex_points(n, 90 + n);
    for (const int direction : {forward, backward}) {
        std::vector<C> X = x;
        fft(X, direction, ws);
        EXPECT_LE(error_ratio(X, direct_dft(x, direction), n), bound_c)
            << "N = " << n << ", direction " << direction;
    }
}

TEST(AnyLengthAccuracy, EveryLengthUpTo1024)
{
    FftWorkspace ws;
    for (std::size_t n = 1; n <= 1024; ++n) {
        expect_accurate(n, ws);
    }
}

TEST(AnyLengthAccuracy, SelectedLargerLengths)
{
    FftWorkspace ws;
    for (const std::size_t n : {1000U, 1080U, 1920U, 3000U, 4095U, 4097U, 4099U}) {
        expect_accurate(n, ws);
    }
}

// The separable direct 2D DFT: along rows, then along columns, in long double.
std::vector<L> direct_dft_2d(const std::vector<C>& x, std::size_t rows, std::size_t cols, int sign)
{
    const auto wr = unit_roots(rows, sign);
    const auto wc = unit_roots(cols, sign);
    std::vector<L> along(rows * cols), X(rows * cols);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < cols; ++k) {
            for (std::size_t j = 0; j < cols; ++j) {
                along[r * cols + k] += L(x[r * cols + j]) * wc[(j * k) % cols];
            }
        }
    }
    for (std::size_t k1 = 0; k1 < rows; ++k1) {
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t r = 0; r < rows; ++r) {
                X[k1 * cols + c] += along[r * cols + c] * wr[(r * k1) % rows];
            }
        }
    }
    return X;
}

TEST(AnyLengthAccuracy, EveryTwoDimensionalShapeUpTo64x64)
{
    FftWorkspace ws;
    for (std::size_t rows = 1; rows <= 64; ++rows) {
        for (std::size_t cols = 1; cols <= 64; ++cols) {
            const std::vector<C> x = complex_points(rows * cols, rows * 65 + cols);
            for (const int direction : {forward, backward}) {
                std::vector<C> X = x;
                fft_2d(X, rows, cols, direction, ws);
                EXPECT_LE(error_ratio(X, direct_dft_2d(x, rows, cols, direction), rows * cols),
                          bound_c)
                    << rows << " x " << cols << ", direction " << direction;
            }
        }
    }
}

// --- Cache ------------------------------------------------------------------------

// Six lengths in turn, twice (more than the cache holds, so that tables are
// rebuilt in slots other lengths used): every result is a fresh workspace's.
TEST(AnyLengthCache, ReusedAndRebuiltTablesGiveTheFreshBits)
{
    FftWorkspace cycling;
    const std::size_t lengths[] = {6, 7, 1000, 6, 9, 100, 7, 11, 1000, 9};
    for (int round = 0; round < 2; ++round) {
        for (const std::size_t n : lengths) {
            const std::vector<C> x = complex_points(n, n);
            std::vector<C> got = x, want = x;
            fft(got, forward, cycling);
            FftWorkspace fresh;
            fft(want, forward, fresh);
            EXPECT_TRUE(same_bits(doubles_of(got), doubles_of(want))) << "N = " << n;
        }
    }
}

TEST(AnyLengthCache, ReserveTakesAnyLength)
{
    FftWorkspace reserved;
    reserved.reserve(1000);
    EXPECT_THROW(reserved.reserve((std::size_t{1} << 28) + 1), std::invalid_argument);
    std::vector<C> got = complex_points(1000, 1), want = got;
    fft(got, forward, reserved);
    FftWorkspace fresh;
    fft(want, forward, fresh);
    EXPECT_TRUE(same_bits(doubles_of(got), doubles_of(want)));
}

// --- Real input at any length -----------------------------------------------------

TEST(AnyLengthReal, BothDirectionsMatchTheDirectDftUpTo300)
{
    FftWorkspace ws;
    for (std::size_t n = 1; n <= 300; ++n) {
        SCOPED_TRACE(::testing::Message() << "N = " << n);
        const std::vector<double> x = generate(n, 5 * n, Kind::rand);
        std::vector<C> X(n / 2 + 1);
        rfft(x, X, ws);
        EXPECT_LE(error_ratio(X, direct_real_dft(x), n), bound_c) << "rfft";
        const std::vector<C> S = complex_points(n / 2 + 1, 6 * n);
        std::vector<double> s(n);
        irfft(S, s, ws);
        const std::vector<L> want = direct_inverse_real_dft(S, n);
        std::vector<C> got(s.begin(), s.end());
        EXPECT_LE(error_ratio(got, want, n), bound_c) << "irfft";
    }
}

TEST(AnyLengthReal, TwoDimensionalMatchesTheDirectDft)
{
    FftWorkspace ws;
    for (const auto& [rows, cols] : {std::pair<std::size_t, std::size_t>{3, 5},
                                     {4, 6},
                                     {5, 8},
                                     {8, 9},
                                     {12, 10},
                                     {1, 7},
                                     {7, 1},
                                     {16, 15}}) {
        SCOPED_TRACE(::testing::Message() << rows << " x " << cols);
        const std::size_t h = cols / 2 + 1;
        const std::vector<double> x = generate(rows * cols, rows + 100 * cols, Kind::rand);
        std::vector<C> X(rows * h);
        rfft_2d(x, rows, cols, X, ws);
        EXPECT_LE(error_ratio(X, direct_real_dft_2d(x, rows, cols), rows * cols), bound_c);
        const std::vector<C> S = complex_points(rows * h, rows * cols);
        std::vector<double> s(rows * cols);
        irfft_2d(S, rows, cols, s, ws);
        const std::vector<L> want = direct_inverse_real_dft_2d(S, rows, cols);
        EXPECT_LE(error_ratio(s, want, rows * cols), bound_c);
    }
}

// --- Misuse ---------------------------------------------------------------------------

TEST(AnyLengthMisuse, LengthsBeyondTheLimitsAreRefusedBeforeAnyWork)
{
    FftWorkspace ws;
    std::vector<C> z(6, C(1.0, 2.0));
    const std::vector<C> before = z;
    // 2^28 + 1 points would need a convolution of 2^30 points.
    EXPECT_THROW(fft_2d(z, (std::size_t{1} << 28) + 1, 1, forward, ws), std::invalid_argument);
    EXPECT_THROW(fft_2d(z, 1, (std::size_t{1} << 29) + 2, forward, ws), std::invalid_argument);
    std::vector<double> real(6, 1.0);
    EXPECT_THROW(rfft_2d(real, (std::size_t{1} << 28) + 3, 1, z, ws), std::invalid_argument);
    std::vector<C> wrong(3);
    EXPECT_THROW(rfft(real, wrong, ws), std::invalid_argument);  // 6 values need 4 points
    EXPECT_EQ(z, before);
}

}  // namespace
}  // namespace latfft::test
