// Accuracy against a direct DFT, round trips, and reuse of a larger table.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "fft/fft.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

// Measures the engine against a defining-sum DFT in long double, checks that a forward and a
// backward transform multiply the input by the number of points, and checks that work arrays left
// by a large transform give smaller ones the same bits. Inputs come from generate, the engine
// transforms them in place, and the outcome goes through error_ratio or same_bits. Engine lengths
// count doubles, two per complex point, while the direct DFT counts points. The reuse tests depend
// on call order, because each call finds the table the previous one left in the shared arrays.
constexpr double eps = std::numeric_limits<double>::epsilon();
// Error bound of the transform, relative to the norm of the exact result:
//   ||X - X_exact||_2 <= accuracy_constant * eps * log2(N) * ||X_exact||_2
// (N the total number of points). Rounding in a radix-2/4 FFT grows with the
// number of stages; the ratio measured on these inputs stays below 0.3.
constexpr double accuracy_constant = 1.0;

using LongComplex = std::complex<long double>;

// Direct evaluation of the defining sum along one axis of a row-major
// n1 x n2p point array (stride in points), in long double.
std::vector<LongComplex> dft_axis(const std::vector<LongComplex>& x, int count, int stride,
                                  int lines, int line_stride, int direction)
{
    // The roots are tabulated once per axis, so the triple loop below only multiplies and adds,
    // and each root carries the rounding of a single cos and sin.
    std::vector<LongComplex> roots(static_cast<std::size_t>(count));
    const long double sign = direction >= 0 ? 1.0L : -1.0L;
    for (int k = 0; k < count; ++k) {
        const long double angle = sign * 2 * std::numbers::pi_v<long double> * k / count;
        roots[static_cast<std::size_t>(k)] = {std::cos(angle), std::sin(angle)};
    }
    // Each output sums over a whole line of x, so results go to a separate array; writing into x
    // would spoil the sums still to come.
    std::vector<LongComplex> out(x.size());
    for (int line = 0; line < lines; ++line) {
        // A line starts at base and steps by stride. For the columns of a 4 x 8 point array,
        // stride is 8 and line_stride is 1, so element 2 of column 3 is at 3 + 2 * 8 = 19.
        const auto base = static_cast<std::size_t>(line) * static_cast<std::size_t>(line_stride);
        for (int k = 0; k < count; ++k) {
            LongComplex sum = 0;
            for (int j = 0; j < count; ++j) {
                // The roots repeat with period count, so the exponent is reduced to stay inside
                // the table: with count 8, j = 5 and k = 7 give 35 % 8 = 3. The product is formed
                // in long long because j * k can exceed int for long axes.
                const auto root = static_cast<std::size_t>((static_cast<long long>(j) * k) % count);
                sum += x[base + static_cast<std::size_t>(j * stride)] * roots[root];
            }
            out[base + static_cast<std::size_t>(k * stride)] = sum;
        }
    }
    return out;
}

// The transform of n1 rows of `points` points, evaluated directly.
std::vector<LongComplex> direct_dft(const std::vector<double>& data, int n1, int points,
                                    int direction)
{
    std::vector<LongComplex> x(data.size() / 2);
    for (std::size_t k = 0; k < x.size(); ++k) {
        x[k] = {data[2 * k], data[2 * k + 1]};
    }
    // The 2D sum separates into one pass per axis. With n1 = 1 the second pass multiplies each
    // point by the single root 1, so the 1D tests can use this function too.
    x = dft_axis(x, points, 1, n1, points, direction);     // along rows
    return dft_axis(x, n1, points, points, 1, direction);  // across rows
}

// ||got - exact||_2 / (eps * log2(N) * ||exact||_2), for N > 1.
double error_ratio(const std::vector<double>& got, const std::vector<LongComplex>& exact)
{
    long double err = 0, norm = 0;
    for (std::size_t k = 0; k < exact.size(); ++k) {
        const LongComplex d = LongComplex(got[2 * k], got[2 * k + 1]) - exact[k];
        err += std::norm(d);
        norm += std::norm(exact[k]);
    }
    // One point gives log2(1) = 0 and a division by zero, so callers keep to two points or more;
    // an all-zero exact result would divide by zero as well.
    const double log2n = std::log2(static_cast<double>(exact.size()));
    return static_cast<double>(std::sqrt(err) / (eps * log2n * std::sqrt(norm)));
}

TEST(FftAccuracy, OneDimensionalMatchesDirectDftAtEveryLength)
{
    // n = 4 is two points, the shortest length error_ratio accepts. The direct sum costs N * N
    // terms per direction, about 67 million at the last length of 8192 points, which limits how
    // far this loop can go.
    for (int n = 4; n <= 16384; n *= 2) {
        for (const int direction : {1, -1}) {
            std::vector<double> a =
                generate(static_cast<std::size_t>(n), 100U + static_cast<unsigned>(n), Kind::rand);
            // Must come before complex_fft, which overwrites a with its result.
            const std::vector<LongComplex> exact = direct_dft(a, 1, n / 2, direction);
            Work w(fft_int_work_length(n), fft_twiddle_table_length(n));
            complex_fft(n, direction, a.data(), w.int_work.data(), w.table.data());
            EXPECT_LE(error_ratio(a, exact), accuracy_constant)
                << "n = " << n << ", direction " << direction;
        }
    }
    // n = 2: one point, the identity.
    std::vector<double> one = {0.25, -3.0};
    Work w(fft_int_work_length(2), fft_twiddle_table_length(2));
    complex_fft(2, 1, one.data(), w.int_work.data(), w.table.data());
    // error_ratio cannot take a single point, so the output is compared bit for bit with the
    // input.
    EXPECT_TRUE(same_bits(one, {0.25, -3.0}));
}

TEST(FftAccuracy, TwoDimensionalMatchesDirectDftForEveryShapeUpTo32x32)
{
    for (int n1 = 1; n1 <= 32; n1 *= 2) {
        for (int points = 1; points <= 32; points *= 2) {
            // Leaves out the 1 x 1 shape, whose log2(N) is zero.
            if (n1 * points < 2) {
                continue;
            }
            // The engine takes the row length in doubles: 8 points make n2 = 16.
            const int n2 = 2 * points;
            for (const int direction : {1, -1}) {
                const auto count = static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2);
                Matrix m(n1, n2,
                         generate(count, 7U * static_cast<unsigned>(n1) + static_cast<unsigned>(n2),
                                  Kind::rand));
                const std::vector<LongComplex> exact = direct_dft(m.data, n1, points, direction);
                Work w(fft_2d_int_work_length(n1, n2), fft_2d_twiddle_table_length(n1, n2));
                complex_fft_2d(n1, n2, direction, m.rows.data(), w.int_work.data(), w.table.data());
                EXPECT_LE(error_ratio(m.data, exact), accuracy_constant)
                    << n1 << " x " << points << " points, direction " << direction;
            }
        }
    }
}

TEST(FftAccuracy, ForwardThenBackReturnsNTimesTheInput)
{
    // Steps of 4 give 2, 8, 32 and so on up to 32768 points.
    for (int n = 4; n <= 1 << 16; n *= 4) {
        const std::vector<double> input = generate(static_cast<std::size_t>(n), 5, Kind::rand);
        std::vector<double> a = input;
        Work w(fft_int_work_length(n), fft_twiddle_table_length(n));
        complex_fft(n, 1, a.data(), w.int_work.data(), w.table.data());
        // Runs on the same work arrays, so one table has to serve both directions.
        complex_fft(n, -1, a.data(), w.int_work.data(), w.table.data());
        const double points = n / 2;
        double err = 0, norm = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Neither direction scales, so the reference is the input times the number of points:
            // 32768 times at n = 65536.
            err += (a[i] - points * input[i]) * (a[i] - points * input[i]);
            norm += points * input[i] * points * input[i];
        }
        // Two transforms, each within the bound above.
        EXPECT_LE(std::sqrt(err), 2 * accuracy_constant * eps * std::log2(points) * std::sqrt(norm))
            << "n = " << n;
    }
}

// --- A table built for a larger transform serves every smaller one --------

std::vector<double> run_1d(int n, int direction, Kind kind, Work& w)
{
    // The seed is fixed, so two calls with equal n and kind start from identical data, and a
    // difference in bits can only come from the work arrays.
    std::vector<double> a = generate(static_cast<std::size_t>(n), 3, kind);
    complex_fft(n, direction, a.data(), w.int_work.data(), w.table.data());
    return a;
}

std::vector<double> run_2d(int n1, int n2, int direction, Kind kind, Work& w)
{
    Matrix m(n1, n2,
             generate(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2), 3, kind));
    complex_fft_2d(n1, n2, direction, m.rows.data(), w.int_work.data(), w.table.data());
    // m.data is a member, not a local variable, so a plain return would copy it.
    return std::move(m.data);
}

TEST(FftTableReuse, OneDimensionalAfter4096Doubles)
{
    Work shared(fft_int_work_length(4096), fft_twiddle_table_length(4096));
    run_1d(4096, 1, Kind::rand, shared);
    // 4096 doubles are 2048 points, and the expected entry is half of that. The assertion fixes
    // the starting state that the comparisons below rely on.
    ASSERT_EQ(shared.int_work[0], 1024);
    for (int n = 2; n <= 4096; n *= 2) {
        for (const int direction : {1, -1}) {
            for (const Kind kind : {Kind::rand, Kind::zr}) {
                Work fresh(fft_int_work_length(n), fft_twiddle_table_length(n));
                EXPECT_TRUE(same_bits(run_1d(n, direction, kind, shared),
                                      run_1d(n, direction, kind, fresh)))
                    << "n = " << n << ", direction " << direction;
                // Checked after each call, since a rebuilt table would leave the remaining sizes
                // running on one that no longer came from 4096 doubles.
                EXPECT_EQ(shared.int_work[0], 1024) << "a smaller transform never rebuilds";
            }
        }
    }
}

TEST(FftTableReuse, TwoDimensionalAfter64x256)
{
    Work shared(fft_2d_int_work_length(64, 256), fft_2d_twiddle_table_length(64, 256));
    run_2d(64, 256, 1, Kind::rand, shared);
    // The longest axis is a row of 128 points, and half of that is 64.
    ASSERT_EQ(shared.int_work[0], 64);
    // No shape has an axis above 128 points, so the first table covers them all. The list includes
    // one-point rows (64 x 2), a single row (1 x 256) and the full shape again.
    const int shapes[][2] = {{16, 32}, {8, 16}, {4, 64}, {32, 8}, {64, 2}, {1, 256}, {64, 256}};
    for (const auto& s : shapes) {
        for (const int direction : {1, -1}) {
            for (const Kind kind : {Kind::rand, Kind::zr}) {
                Work fresh(fft_2d_int_work_length(s[0], s[1]),
                           fft_2d_twiddle_table_length(s[0], s[1]));
                EXPECT_TRUE(same_bits(run_2d(s[0], s[1], direction, kind, shared),
                                      run_2d(s[0], s[1], direction, kind, fresh)))
                    << s[0] << " x " << s[1] << ", direction " << direction;
            }
        }
    }
}

TEST(FftTableReuse, OnePairOfWorkArraysServesOneAndTwoDimensionalCalls)
{
    // Sized once for the longest 1D call in the list, though the first call has only 64 doubles;
    // the table therefore starts out for a short transform in arrays with room for a long one.
    Work shared(fft_int_work_length(8192), fft_twiddle_table_length(8192));
    // Growing and shrinking sizes, alternating between 1D and 2D calls.
    struct Call {
        int n1, n2;  // n1 = 0: a 1D call of n2 doubles
    };
    // The 8192-double call comes third, so the calls before it run on tables from short transforms
    // and those after it on what the long one left.
    const Call calls[] = {{0, 64}, {16, 32}, {0, 8192}, {4, 8}, {0, 16}, {128, 64}, {0, 1024}};
    for (const Call& c : calls) {
        for (const int direction : {1, -1}) {
            if (c.n1 == 0) {
                Work fresh(fft_int_work_length(c.n2), fft_twiddle_table_length(c.n2));
                EXPECT_TRUE(same_bits(run_1d(c.n2, direction, Kind::zr, shared),
                                      run_1d(c.n2, direction, Kind::zr, fresh)))
                    << "1D n = " << c.n2;
            } else {
                Work fresh(fft_2d_int_work_length(c.n1, c.n2),
                           fft_2d_twiddle_table_length(c.n1, c.n2));
                EXPECT_TRUE(same_bits(run_2d(c.n1, c.n2, direction, Kind::zr, shared),
                                      run_2d(c.n1, c.n2, direction, Kind::zr, fresh)))
                    << "2D " << c.n1 << " x " << c.n2;
            }
        }
    }
}

}  // namespace
}  // namespace latfft::test
