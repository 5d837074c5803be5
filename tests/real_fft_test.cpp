// Real-input transforms: the operation order their header states, accuracy
// against a direct DFT in long double, round trips, the ignored imaginary
// parts, and misuse.
#include "fft/real_fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "fft/trig.hpp"
#include "fft_paths.hpp"
#include "real_fft_support.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

using C = std::complex<double>;
using L = std::complex<long double>;

// --- The stated operation order ---------------------------------------------

// The split table entry (c_k, s_k) for length n, computed from its
// definition in the header (not from a larger table).
std::pair<double, double> split_entry(std::size_t n, std::size_t k)
{
    // The factors themselves are checked against MPFR in trig_test.cpp.
    const double step = 8.0 * quarter_pi / static_cast<double>(n);
    const std::size_t eighth = n / 8, quarter = n / 4;
    if (k > eighth) {
        const auto [c, s] = split_entry(n, quarter - k);
        return {s, c};
    }
    const CosSin f = correctly_rounded_cos_sin(static_cast<double>(k) * step);
    if (k == eighth && k > 0) {
        return {f.cos, f.cos};
    }
    return {f.cos, f.sin};
}

// rfft as real_fft.hpp states it, written out plainly over the engine.
std::vector<C> stated_rfft(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    if (n == 1) {
        return {C(x[0], 0.0)};
    }
    const std::size_t m = n / 2;
    std::vector<double> z = x;
    Work w(fft_int_work_length(static_cast<int>(n)), fft_twiddle_table_length(static_cast<int>(n)));
    complex_fft(static_cast<int>(n), -1, z.data(), w.int_work.data(), w.table.data());
    std::vector<C> X(m + 1);
    X[0] = C(z[0] + z[1], 0.0);
    X[m] = C(z[0] - z[1], 0.0);
    for (std::size_t k = 1; k < m; ++k) {
        const std::size_t j = m - k;
        auto [c, s] = split_entry(n, std::min(k, j));
        if (k > j) {
            c = -c;
        }
        const double ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * j], bi = z[2 * j + 1];
        const double er = ar + br, ei = ai - bi, o_r = ai + bi, o_i = br - ar;
        const double tr = c * o_r + s * o_i, ti = c * o_i - s * o_r;
        X[k] = C(0.5 * (er + tr), 0.5 * (ei + ti));
    }
    return X;
}

// irfft as real_fft.hpp states it.
std::vector<double> stated_irfft(const std::vector<C>& in, std::size_t n)
{
    if (n == 1) {
        return {in[0].real()};
    }
    const std::size_t m = n / 2;
    std::vector<double> z(n);
    z[0] = in[0].real() + in[m].real();
    z[1] = in[0].real() - in[m].real();
    for (std::size_t k = 1; k < m; ++k) {
        const std::size_t j = m - k;
        auto [c, s] = split_entry(n, std::min(k, j));
        if (k > j) {
            c = -c;
        }
        const double ar = in[k].real(), ai = in[k].imag(), br = in[j].real(), bi = in[j].imag();
        const double er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
        const double tr = c * dr - s * di, ti = c * di + s * dr;
        z[2 * k] = er - ti;
        z[2 * k + 1] = ei + tr;
    }
    Work w(fft_int_work_length(static_cast<int>(n)), fft_twiddle_table_length(static_cast<int>(n)));
    complex_fft(static_cast<int>(n), +1, z.data(), w.int_work.data(), w.table.data());
    return z;
}

class RealFftOrder : public EnginePath {};

// On every path, with a workspace that first served a longer transform (so
// that the split table is read at a stride), and with a fresh one.
TEST_P(RealFftOrder, IsTheOneTheHeaderStates)
{
    fft_detail::ScopedPath forced(GetParam());
    FftWorkspace used;
    {
        std::vector<double> big(1 << 17, 0.5);
        std::vector<C> big_out((1 << 16) + 1);
        rfft(big, big_out, used);
    }
    for (std::size_t n = 1; n <= (1U << 16); n *= 2) {
        for (const Kind kind : {Kind::rand, Kind::zr}) {
            SCOPED_TRACE(::testing::Message() << "N = " << n << (kind == Kind::zr ? ", zr" : ""));
            const std::vector<double> x = generate(n, 40 + n, kind);
            const std::vector<C> want = stated_rfft(x);
            FftWorkspace fresh;
            for (FftWorkspace* ws : {&used, &fresh}) {
                std::vector<C> X(n / 2 + 1);
                rfft(x, X, *ws);
                EXPECT_TRUE(same_bits(doubles_of(X), doubles_of(want))) << "rfft";
                std::vector<double> back(n);
                irfft(X, back, *ws);
                EXPECT_TRUE(same_bits(back, stated_irfft(X, n))) << "irfft";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RealFftOrder, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

class RealSpecialValues : public EnginePath {};

// Special values on every path give the reference path's bits (any NaN for
// a NaN): signed zeros with a few subnormals, whose many exact zeros show
// every sign, and NaN, infinities, subnormals, signed zeros and 1e308
// scattered through random values. 64 and 128 values take the wide paths'
// fused kernels, 1024 the split loop.
TEST_P(RealSpecialValues, GiveTheReferencePathsBits)
{
    for (const std::size_t n : {64U, 128U, 1024U}) {
        std::vector<double> zeros(n), scattered = generate(n, 11 + n, Kind::rand);
        for (std::size_t i = 0; i < n; ++i) {
            zeros[i] = i % 3 == 0    ? -0.0
                       : i % 17 == 5 ? -std::numeric_limits<double>::denorm_min()
                                     : 0.0;
        }
        for (std::size_t i = 0; i < n; i += 13) {
            scattered[i] = special_values[(i / 13) % std::size(special_values)];
        }
        for (const std::vector<double>* x : {&zeros, &scattered}) {
            SCOPED_TRACE(::testing::Message() << "N = " << n << (x == &zeros ? ", zeros" : ""));
            std::vector<C> want(n / 2 + 1), got(n / 2 + 1);
            {
                fft_detail::ScopedPath reference(fft_detail::FftPath::reference);
                FftWorkspace ws;
                rfft(*x, want, ws);
            }
            fft_detail::ScopedPath forced(GetParam());
            FftWorkspace ws;
            rfft(*x, got, ws);
            EXPECT_TRUE(same_bits(doubles_of(got), doubles_of(want), true));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RealSpecialValues, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

// --- Accuracy -----------------------------------------------------------------

// The bound, as for the complex engine: ||X - X_exact|| <= c eps log2(N) ||X_exact||
// (2-norms; log2 N taken as 1 below N = 2). Largest ratio measured: 0.22.
constexpr double accuracy_c = 1.0;

// rfft of random values (seed), irfft of a random half spectrum (seed + 1)
// whose ignored imaginary parts are not zero, and irfft(rfft(x)) against N x,
// each within c (2c for the round trip).
void expect_accurate(std::size_t n, std::uint64_t seed, double c, FftWorkspace& ws)
{
    SCOPED_TRACE(::testing::Message() << "N = " << n);
    const std::vector<double> x = generate(n, seed, Kind::rand);
    std::vector<C> X(n / 2 + 1);
    rfft(x, X, ws);
    EXPECT_LE(error_ratio(X, direct_real_dft(x), n), c) << "rfft";

    std::vector<C> S = complex_points(n / 2 + 1, seed + 1);
    std::vector<double> s(n);
    irfft(S, s, ws);
    EXPECT_LE(error_ratio(s, direct_inverse_real_dft(S, n), n), c) << "irfft";

    std::vector<double> back(n);
    irfft(X, back, ws);
    std::vector<L> scaled(n);
    for (std::size_t j = 0; j < n; ++j) {
        scaled[j] = static_cast<long double>(n) * x[j];
    }
    EXPECT_LE(error_ratio(back, scaled, n), 2 * c) << "round trip";
}

TEST(RealFftAccuracy, BothDirectionsMatchTheDirectDftAtEveryLength)
{
    FftWorkspace ws;
    for (std::size_t n = 1; n <= (1U << 14); n *= 2) {
        expect_accurate(n, 7 + n, accuracy_c, ws);
    }
}

TEST(RealFftAccuracy, TwoDimensionalBothDirectionsMatchTheDirectDftForEveryShapeUpTo32x32)
{
    FftWorkspace ws;
    for (std::size_t rows = 1; rows <= 32; rows *= 2) {
        for (std::size_t cols = 1; cols <= 32; cols *= 2) {
            SCOPED_TRACE(::testing::Message() << rows << " x " << cols);
            const std::size_t h = cols / 2 + 1;
            const std::vector<double> x = generate(rows * cols, rows * 100 + cols, Kind::rand);
            std::vector<C> X(rows * h);
            rfft_2d(x, rows, cols, X, ws);
            EXPECT_LE(error_ratio(X, direct_real_dft_2d(x, rows, cols), rows * cols), accuracy_c);
            // Any half spectrum, Hermitian or not, is taken as numpy's irfft2 takes it.
            const std::vector<C> S = complex_points(rows * h, rows * 300 + cols);
            std::vector<double> s(rows * cols);
            irfft_2d(S, rows, cols, s, ws);
            EXPECT_LE(error_ratio(s, direct_inverse_real_dft_2d(S, rows, cols), rows * cols),
                      accuracy_c)
                << "irfft_2d";
            std::vector<double> back(rows * cols);
            irfft_2d(X, rows, cols, back, ws);
            std::vector<L> scaled(rows * cols);
            for (std::size_t j = 0; j < x.size(); ++j) {
                scaled[j] = static_cast<long double>(rows * cols) * x[j];
            }
            EXPECT_LE(error_ratio(back, scaled, rows * cols), 2 * accuracy_c) << "round trip";
        }
    }
}

// --- Behaviour ------------------------------------------------------------------

TEST(RealFft, IrfftIgnoresTheImaginaryPartsOfTheEndPointsAndKeepsItsInput)
{
    FftWorkspace ws;
    for (const std::size_t n : {1U, 2U, 4U, 64U, 6U, 30U, 1000U}) {
        std::vector<C> spectrum = complex_points(n / 2 + 1, n);
        spectrum[0].imag(0.0);
        spectrum[n / 2].imag(0.0);
        std::vector<double> want(n);
        irfft(spectrum, want, ws);
        spectrum[0].imag(std::numeric_limits<double>::quiet_NaN());
        spectrum[n / 2].imag(-3.5);
        const std::vector<C> before = spectrum;
        std::vector<double> got(n);
        irfft(spectrum, got, ws);
        EXPECT_TRUE(same_bits(got, want)) << "N = " << n;
        EXPECT_TRUE(same_bits(doubles_of(spectrum), doubles_of(before), true)) << "N = " << n;
    }
    // irfft_2d leaves its input as it was.
    for (const auto& [rows, cols] : {std::pair<std::size_t, std::size_t>{4, 8}, {5, 12}}) {
        const std::size_t h = cols / 2 + 1;
        std::vector<C> spectrum(rows * h);
        rfft_2d(generate(rows * cols, 5, Kind::rand), rows, cols, spectrum, ws);
        const std::vector<C> before = spectrum;
        std::vector<double> out(rows * cols);
        irfft_2d(spectrum, rows, cols, out, ws);
        EXPECT_TRUE(same_bits(doubles_of(spectrum), doubles_of(before))) << rows << " x " << cols;
    }
}

TEST(RealFft, TwoDimensionalIsTheComplexTransformsLeftHalf)
{
    FftWorkspace ws;
    const std::size_t rows = 16, cols = 32, h = cols / 2 + 1;
    const std::vector<double> x = generate(rows * cols, 77, Kind::rand);
    std::vector<C> X(rows * h);
    rfft_2d(x, rows, cols, X, ws);
    std::vector<C> full(x.begin(), x.end());
    fft_2d(full, rows, cols, forward, ws);
    double worst = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < h; ++c) {
            worst = std::max(worst, std::abs(X[r * h + c] - full[r * cols + c]));
        }
    }
    EXPECT_LE(worst, 1e-13);
}

TEST(RealFft, OneRowGivesTheBitsOfTheOneDimensionalTransform)
{
    FftWorkspace ws;
    // 10^6: its half transform runs depth first (plan.hpp), the 1D one
    // reading the input where it lies.
    std::vector<std::size_t> lengths = {6, 10, 30, 1000, 1920, 1000000};
    for (std::size_t n = 1; n <= 4096; n *= 2) {
        lengths.push_back(n);
    }
    for (const std::size_t n : lengths) {
        const std::vector<double> x = generate(n, 60 + n, Kind::zr);
        std::vector<C> one_d(n / 2 + 1), two_d(n / 2 + 1);
        rfft(x, one_d, ws);
        rfft_2d(x, 1, n, two_d, ws);
        EXPECT_TRUE(same_bits(doubles_of(two_d), doubles_of(one_d))) << "rfft, N = " << n;
        std::vector<double> back_1d(n), back_2d(n);
        irfft(one_d, back_1d, ws);
        irfft_2d(one_d, 1, n, back_2d, ws);
        EXPECT_TRUE(same_bits(back_2d, back_1d)) << "irfft, N = " << n;
    }
}

// --- Even lengths that are not powers of two ------------------------------------------

// Even lengths whose half is odd, prime, a power of three or 5-smooth, and
// 2D shapes with such columns (or other rows beside a power of two of them).
// Between them, the points 1 .. N/4 that the split's vector loops take leave
// every remainder from 0 to 7 after the eight-lane vectors (48 and 56: 4 and
// 6).
const std::size_t even_lengths[] = {6,  10,  12,   14,   30,       34,      48,
                                    56, 100, 1000, 1920, 2 * 2187, 2 * 4099};
const std::pair<std::size_t, std::size_t> even_shapes[] = {{1, 6},   {2, 6},  {3, 10}, {4, 6},
                                                           {5, 2},   {7, 30}, {9, 12}, {16, 14},
                                                           {45, 64}, {3, 48}, {6, 56}, {12, 1920}};

// The reference path's results with a fresh workspace: what every path must give.
struct RealResults {
    std::vector<double> spectrum, back;
};

RealResults real_results(const std::vector<double>& x, const std::vector<C>& s, std::size_t rows,
                         std::size_t cols, FftWorkspace& ws)
{
    std::vector<C> X(rows * (cols / 2 + 1));
    std::vector<double> y(rows * cols);
    if (rows == 0) {
        X.resize(cols / 2 + 1);
        y.resize(cols);
        rfft(x, X, ws);
        irfft(s, y, ws);
    } else {
        rfft_2d(x, rows, cols, X, ws);
        irfft_2d(s, rows, cols, y, ws);
    }
    return {doubles_of(X), y};
}

class EvenRealOnPath : public EnginePath {};

// Every path, a fresh workspace and one that holds the factors of other
// lengths (more than it keeps), give the reference path's bits; rows = 0
// stands for the 1D transforms.
TEST_P(EvenRealOnPath, GivesTheReferencePathsBits)
{
    std::vector<std::pair<std::size_t, std::size_t>> cases;
    for (const std::size_t n : even_lengths) {
        cases.emplace_back(0, n);
    }
    cases.insert(cases.end(), std::begin(even_shapes), std::end(even_shapes));
    FftWorkspace used;
    for (const auto& [rows, cols] : cases) {
        SCOPED_TRACE(::testing::Message() << rows << " x " << cols);
        const std::size_t count = std::max<std::size_t>(rows, 1);
        const std::vector<double> x = generate(count * cols, 3 * cols + rows, Kind::rand);
        const std::vector<C> s = complex_points(count * (cols / 2 + 1), 5 * cols + rows);
        RealResults want;
        {
            fft_detail::ScopedPath reference(fft_detail::FftPath::reference);
            FftWorkspace fresh;
            want = real_results(x, s, rows, cols, fresh);
        }
        fft_detail::ScopedPath forced(GetParam());
        FftWorkspace fresh;
        for (FftWorkspace* ws : {&fresh, &used}) {
            const RealResults got = real_results(x, s, rows, cols, *ws);
            EXPECT_TRUE(same_bits(got.spectrum, want.spectrum)) << "forward";
            EXPECT_TRUE(same_bits(got.back, want.back)) << "backward";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EvenRealOnPath, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

// The bound of the transforms of other lengths (any_length_test.cpp), whose
// half-length transform these take.
constexpr double any_length_c = 3.0;

TEST(EvenRealAccuracy, BothDirectionsAndTheRoundTripMatchTheDirectDft)
{
    FftWorkspace ws;
    for (const std::size_t n : even_lengths) {
        expect_accurate(n, 11 + n, any_length_c, ws);
    }
    for (const auto& [rows, cols] : even_shapes) {
        if (rows * cols > 2000) {
            continue;  // the direct 2D sum grows as the square of the size
        }
        SCOPED_TRACE(::testing::Message() << rows << " x " << cols);
        const std::size_t h = cols / 2 + 1;
        const std::vector<double> x = generate(rows * cols, 13 + cols, Kind::rand);
        std::vector<C> X(rows * h);
        rfft_2d(x, rows, cols, X, ws);
        EXPECT_LE(error_ratio(X, direct_real_dft_2d(x, rows, cols), rows * cols), any_length_c);
        // Not Hermitian: the parts irfft_2d ignores are as numpy's irfft2 ignores them.
        const std::vector<C> S = complex_points(rows * h, 14 + cols);
        std::vector<double> s(rows * cols);
        irfft_2d(S, rows, cols, s, ws);
        EXPECT_LE(error_ratio(s, direct_inverse_real_dft_2d(S, rows, cols), rows * cols),
                  any_length_c)
            << "irfft_2d";
    }
}

TEST(RealFft, MisuseIsRefusedBeforeAnyWork)
{
    FftWorkspace ws;
    const C sentinel(-7.0, 7.0);
    std::vector<double> x(12, 1.0);
    std::vector<C> out(6, sentinel);
    EXPECT_THROW(rfft(x, out, ws), std::invalid_argument);  // 12 values need 7 points
    std::vector<double> x8(8, 1.0);
    std::vector<C> out4(4, sentinel);
    EXPECT_THROW(rfft(x8, out4, ws), std::invalid_argument);  // 8 values need 5 points
    std::vector<C> out5(5, sentinel);
    EXPECT_THROW(rfft(std::span<const double>(x8.data(), 0), out5, ws), std::invalid_argument);
    for (const C& z : out) {
        EXPECT_EQ(z, sentinel);
    }
    for (const C& z : out4) {
        EXPECT_EQ(z, sentinel);
    }
    std::vector<double> real8(8, 3.0);
    EXPECT_THROW(irfft(out4, real8, ws), std::invalid_argument);
    std::vector<double> real5(5, 3.0);
    EXPECT_THROW(irfft(out4, real5, ws), std::invalid_argument);  // 5 values have 3 points
    for (const double v : real8) {
        EXPECT_EQ(v, 3.0);
    }
    // Overlapping spans: the output's storage holds the input.
    std::vector<C> shared(5);
    const std::span<double> as_real(reinterpret_cast<double*>(shared.data()), 8);
    EXPECT_THROW(rfft(as_real, shared, ws), std::invalid_argument);
    EXPECT_THROW(irfft(shared, as_real, ws), std::invalid_argument);

    std::vector<double> m(4 * 8, 1.0);
    std::vector<C> mo(4 * 5, sentinel);
    EXPECT_THROW(rfft_2d(m, 4, 6, mo, ws), std::invalid_argument);    // 4 x 6 has 24 values
    EXPECT_THROW(rfft_2d(m, 3, 8, mo, ws), std::invalid_argument);    // 3 x 8 has 24 values
    EXPECT_THROW(rfft_2d(m, 8, 4, mo, ws), std::invalid_argument);    // 8 x 4 needs 24 points
    EXPECT_THROW(irfft_2d(mo, 4, 16, m, ws), std::invalid_argument);  // 4 x 16 needs 64 reals
    for (const C& z : mo) {
        EXPECT_EQ(z, sentinel);
    }
    EXPECT_THROW(rfft_2d(m, std::size_t{1} << 30, 1, mo, ws),
                 std::invalid_argument);  // > 2^29 rows
}

}  // namespace
}  // namespace latfft::test
