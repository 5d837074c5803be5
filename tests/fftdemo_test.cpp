// The Complex-array adapters and the fftdemo program itself.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "fftdemo/adapters.hpp"
#include "program_runner.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

// Flattens `count` points to 2 * count doubles, re then im of each, so that same_bits and
// same_values can compare whole arrays.
std::vector<double> parts(const Complex* values, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(values[i].real());
        v.push_back(values[i].imag());
    }
    return v;
}

// What an adapter call writes to standard output.
template <typename F>
std::string captured_stdout(F&& call)
{
    std::ostringstream sink;
    // rdbuf returns the previous buffer, which must go back before `sink` is destroyed, or
    // std::cout would write to a dead object. Only text sent through std::cout is seen here;
    // printf would bypass it.
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    call();
    std::cout.rdbuf(old);
    return sink.str();
}

TEST(InterleavedToComplex, NegativeZeroImaginaryPartsBecomePositive)
{
    struct Case {
        double re, im, want_re, want_im;
    };
    // The wanted values agree with the IEEE sums re + 0 * im and 0 + im: for (-0, +0) the real
    // part is -0 + 0 = +0, while for (-0, -2) it is -0 + -0 = -0.
    const Case cases[] = {{1.5, -0.0, 1.5, 0.0}, {-0.0, -0.0, -0.0, 0.0},
                          {-0.0, 0.0, 0.0, 0.0}, {-0.0, -2.0, -0.0, -2.0},
                          {0.0, -0.0, 0.0, 0.0}, {-3.0, 2.5, -3.0, 2.5}};
    for (const Case& c : cases) {
        const Complex z = interleaved_to_complex(c.re, c.im);
        EXPECT_TRUE(same_bits({z.real(), z.imag()}, {c.want_re, c.want_im}))
            << "(" << c.re << ", " << c.im << ")";
    }
    // The standard library's own real + Complex keeps the -0 that is avoided here.
    EXPECT_TRUE(std::signbit((1.5 + imaginary_unit * -0.0).imag()));
}

TEST(TransformVector8, ForwardThenBack)
{
    Complex v[8] = {};
    // Direction 1 is expected to give the unscaled sum with exponent +2 pi i jk / 8: point 0 is 1
    // + 1 = 2, and point 1 is e^(3 pi i / 4) + e^(pi i) = (-1.7071, 0.7071).
    v[3] = v[4] = Complex(1.0, 0.0);
    EXPECT_EQ(captured_stdout([&] { transform_vector8(v, 1); }), "");
    const double c = 0.7071067811865476;
    EXPECT_TRUE(
        same_bits(parts(v, 8), {2, 0, -1.7071067811865475, c, 1, -1, -0.2928932188134524, c, 0, 0,
                                -0.2928932188134524, -c, 1, 1, -1.7071067811865475, -c}));
    transform_vector8(v, -1);
    // The engine leaves -0 in several imaginary parts; none is written back.
    EXPECT_TRUE(same_bits(parts(v, 8), {0, 0, 3.925231146709438e-17, 0, 0, 0, 1, 0, 1, 0,
                                        -3.925231146709438e-17, 0, 0, 0, 0, 0}));
}

TEST(TransformMatrix4x4, ImpulseForwardThenBackIsExact)
{
    Complex m[16] = {};
    m[1] = Complex(1.0, 0.0);
    EXPECT_EQ(captured_stdout([&] { transform_matrix4x4(m, 1); }), "");
    for (int i = 0; i < 4; ++i) {
        // The impulse sits in row 0, column 1, so column k becomes i^k (1, i, -1, -i) whatever the
        // row, and the four rows are equal.
        EXPECT_TRUE(same_bits(parts(m + 4 * i, 4), {1, 0, 0, 1, -1, 0, 0, -1})) << "row " << i;
    }
    transform_matrix4x4(m, -1);
    std::vector<double> want(32, 0.0);
    // Two doubles per point, so index 2 is the real part of m[1]; the other 31 doubles must be +0,
    // not -0.
    want[2] = 1.0;
    EXPECT_TRUE(same_bits(parts(m, 16), want));
}

TEST(Adapters, OtherDirectionsFlagAnErrorAndSkipTheScaling)
{
    Complex base[16] = {};
    base[1] = Complex(1.0, 0.0);
    base[6] = Complex(-0.5, 2.0);
    for (const int direction : {0, 2, -2}) {
        SCOPED_TRACE(::testing::Message() << "direction " << direction);
        // The result is expected to follow the sign of the direction, with 0 counting as forward,
        // so the valid call with that sign supplies the wanted values.
        const int sign = direction >= 0 ? 1 : -1;

        Complex want_v[8], got_v[8];
        std::copy(base, base + 8, want_v);
        std::copy(base, base + 8, got_v);
        EXPECT_EQ(captured_stdout([&] { transform_vector8(got_v, direction); }), "flag error\n");
        transform_vector8(want_v, sign);
        // A valid -1 divides by the number of points, 8 here and 16 for the matrix; multiplying
        // takes that out again before the comparison with the unscaled result.
        if (sign < 0) {
            for (Complex& z : want_v) {
                z *= 8.0;  // exact: powers of two
            }
        }
        EXPECT_TRUE(same_values(parts(got_v, 8), parts(want_v, 8)));

        Complex want_m[16], got_m[16];
        std::copy(base, base + 16, want_m);
        std::copy(base, base + 16, got_m);
        EXPECT_EQ(captured_stdout([&] { transform_matrix4x4(got_m, direction); }), "flag error\n");
        transform_matrix4x4(want_m, sign);
        if (sign < 0) {
            for (Complex& z : want_m) {
                z *= 16.0;
            }
        }
        EXPECT_TRUE(same_values(parts(got_m, 16), parts(want_m, 16)));
    }
}

// --- The program ---------------------------------------------------------

TEST(FftdemoProgram, PrintsExactlyItsFourLines)
{
    // The stream's six significant digits: 3.92523e-17 is the residue that TransformVector8
    // expects in full.
    expect_program_output(LATFFT_FFTDEMO_PATH,
                          "(1,0) (0,1) (-1,0) (0,-1)\n"
                          "(0,0) (1,0) (0,0) (0,0)\n"
                          "(2,0) (-1.70711,0.707107) (1,-1) (-0.292893,0.707107)\n"
                          "(0,0) (3.92523e-17,0) (0,0) (1,0)\n");
}

TEST(FftdemoProgram, ReportsOutputThatCannotBeWritten)
{
    expect_reports_unwritable_output(LATFFT_FFTDEMO_PATH, "fftdemo");
}

}  // namespace
}  // namespace latfft::test
