// The Complex arithmetic rule and the console writers shared by both programs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "common/console.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

TEST(RealPlus, FormsTheRealAsAComplexFirst)
{
    // The real becomes (2, +0) before the addition, so the imaginary part is +0 + -0 = +0 and the
    // minus sign is lost. Adding to the real part alone would keep -0. The check compares bits
    // because == treats both zeros as equal.
    const Complex z = real_plus(2.0, Complex(0.5, -0.0));
    EXPECT_TRUE(same_bits({z.real(), z.imag()}, {2.5, 0.0}));
    // Two negative zeros add up to -0, so the real part keeps its sign.
    const Complex w = real_plus(-0.0, Complex(-0.0, -3.0));
    EXPECT_TRUE(same_bits({w.real(), w.imag()}, {-0.0, -3.0}));
}

TEST(ComplexArithmetic, StandardOperationsActAsRequired)
{
    // A Complex minus a real changes only the real part (an imaginary -0 stays).
    const Complex d = Complex(1.0, -0.0) - 4.0;
    EXPECT_TRUE(same_bits({d.real(), d.imag()}, {-3.0, -0.0}));
    // A real over a Complex is the quotient (a, 0) / z.
    const Complex q = 2.0 / Complex(0.0, 4.0);
    // (2 + 0i) / 4i = -0.5i. EXPECT_EQ compares values, so the sign of the zero real part is not
    // pinned here.
    EXPECT_EQ(q, Complex(0.0, -0.5));
    // A Complex times or over a real scales both parts.
    EXPECT_EQ(Complex(1.0, -2.0) * 3.0, Complex(3.0, -6.0));
    EXPECT_EQ(Complex(1.0, -2.0) / 4.0, Complex(0.25, -0.5));
}

// Takes the writer as a function pointer and uses a new stream for each call, so no formatting
// state carries over between cases.
std::string written(void (*write)(std::ostream&, double), double x)
{
    std::ostringstream s;
    write(s, x);
    return s.str();
}

TEST(Console, RealsUseTheStreamDefaults)
{
    struct Case {
        double x;
        const char* text;
    };
    // The defaults give six significant digits without trailing zeros, and switch to an exponent
    // below 1e-4 or from 1e6 on: 0.0001 and 123456 stay plain, while 1234567 becomes 1.23457e+06.
    const Case cases[] = {{0.0, "0"},
                          {-0.0, "-0"},
                          {1.8849555921538759, "1.88496"},
                          {31.41592653589793, "31.4159"},
                          {3.925231146709438e-17, "3.92523e-17"},
                          {0.0001, "0.0001"},
                          {0.00001234, "1.234e-05"},
                          {123456.0, "123456"},
                          {1234567.0, "1.23457e+06"},
                          {2.5, "2.5"}};
    for (const Case& c : cases) {
        EXPECT_EQ(written(write_real, c.x), c.text);
    }
}

TEST(Console, ComplexIsParenthesisedWithoutSpacesAndIgnoresTheFieldWidth)
{
    std::ostringstream s;
    write_complex(s, Complex(-1.7071067811865475, 0.7071067811865476));
    write_text(s, " ");
    write_complex(s, Complex(0.0, 31.41592653589793));
    EXPECT_EQ(s.str(), "(-1.70711,0.707107) (0,31.4159)");

    // The precision set on the caller's stream must reach both parts: 1/3 comes out as 0.333, and
    // -0 keeps its sign.
    std::ostringstream precise;
    precise.precision(3);
    write_complex(precise, Complex(1.0 / 3.0, -0.0));
    EXPECT_EQ(precise.str(), "(0.333,-0)");
}

// Counts flushes reaching the buffer.
class CountingBuffer : public std::stringbuf {
public:
    int syncs = 0;

protected:
    // Flushing an ostream ends in this virtual call, so counting here sees each flush, whoever
    // asks for it.
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(Console, EndLineWritesANewlineThenFlushes)
{
    CountingBuffer buffer;
    std::ostream out(&buffer);
    write_text(out, "x");
    // Plain text must not flush; only end_line does, exactly once.
    EXPECT_EQ(buffer.syncs, 0);
    end_line(out);
    EXPECT_EQ(buffer.str(), "x\n");
    EXPECT_EQ(buffer.syncs, 1);
}

// Fails every write.
class FullBuffer : public std::streambuf {
protected:
    // With no put area set, each character or block written comes to these two overrides; eof and
    // a count of 0 make the ostream mark itself as failed.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Console, FinishOutputReportsAFailedStream)
{
    std::ostringstream good, err;
    write_text(good, "fine");
    // The good stream goes first, so err is still empty and the later check can compare its whole
    // content.
    EXPECT_EQ(finish_output(good, err, "prog"), 0);
    EXPECT_EQ(err.str(), "");

    FullBuffer full;
    std::ostream bad(&full);
    write_text(bad, "lost");
    EXPECT_EQ(finish_output(bad, err, "prog"), 1);
    EXPECT_EQ(err.str(), "prog: cannot write standard output\n");
}

}  // namespace
}  // namespace latfft::test
