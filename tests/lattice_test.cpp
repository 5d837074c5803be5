// The square-lattice model functions at the values they are known to take,
// and the latticegf program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lattice/lattice.hpp"
#include "program_runner.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

// x printed with as many significant digits as `expected` has.
std::string to_digits_of(double x, const std::string& expected)
{
    // "0.00133103" counts 6 digits: the zeros before the first 1 are skipped, the zero between 1
    // and 3 is significant, and an exponent would end the count.
    int digits = 0;
    bool leading = true;
    for (const char ch : expected) {
        if (ch == 'e') {
            break;
        }
        if (ch >= '1' && ch <= '9') {
            leading = false;
        }
        if (ch >= '0' && ch <= '9' && !leading) {
            ++digits;
        }
    }
    char buf[64];
    // %g drops trailing zeros and changes to exponent form below 1e-4, so the expected text has to
    // be written that way too; 0.000186489 is still printed in fixed form.
    std::snprintf(buf, sizeof buf, "%.*g", digits, x);
    return buf;
}

#define EXPECT_DIGITS(x, text) EXPECT_EQ(to_digits_of((x), (text)), (text)) << #x

constexpr double dk = grid_step;
const Complex matsubara(0.0, pi / inverse_temperature);  // i pi / beta

TEST(LatticeConstants, StartUpValues)
{
    EXPECT_EQ(inverse_temperature, 0.1);
    // 2 pi / 10: grid_side steps span one period, and the 10 x 10 momenta give the 100 below.
    EXPECT_EQ(grid_step, 0.6283185307179586);
    EXPECT_EQ(imaginary_unit, Complex(0.0, 1.0));
    EXPECT_EQ(grid_normalisation, 100.0);
    EXPECT_EQ(grid_side, 10);
}

TEST(BandEnergy, AtTheCentreCornerAndANodalPoint)
{
    // The three values fit 4 (cos kx + cos ky) + 4: 8 + 4 = 12 at the centre, -8 + 4 = -4 at the
    // corner, and 0 + 4 at (3 dk, 2 dk), where cos 108° = -cos 72°.
    EXPECT_EQ(band_energy(0.0, 0.0), 12.0);
    EXPECT_EQ(band_energy(5 * dk, 5 * dk), -4.0);  // cos(5 dk) is exactly -1
    EXPECT_EQ(band_energy(3 * dk, 2 * dk), 4.0);   // the cosine residue vanishes on + 5
    // Shifting both momenta by 2 pi must give the same double, not just a close one, since
    // EXPECT_EQ compares exactly.
    EXPECT_EQ(band_energy(dk, 0.0), band_energy(dk + 2 * pi, 2 * pi));
}

TEST(FermiOccupation, KnownValuesAndSaturation)
{
    EXPECT_EQ(fermi_occupation(0.0), 0.5);
    // With beta = 0.1 this is 1 / (e^1.2 + 1) = 1 / 4.32012; for -4 it is 1 / (e^-0.4 + 1) = 1 /
    // 1.67032.
    EXPECT_DIGITS(fermi_occupation(12.0), "0.231475");
    EXPECT_DIGITS(fermi_occupation(-4.0), "0.598688");
    EXPECT_EQ(fermi_occupation(1e5), 0.0);   // exp overflows
    EXPECT_EQ(fermi_occupation(-1e5), 1.0);  // exp underflows
}

TEST(GreenFunction, AtTheFirstMatsubaraFrequency)
{
    // The energy here is 4, so the expected value is 1 / (31.4159 i - 4) = (-4 - 31.4159 i) /
    // 1002.96.
    const Complex g = green_function(3 * dk, 2 * dk, matsubara);
    EXPECT_DIGITS(g.real(), "-0.00398819319291");
    EXPECT_DIGITS(g.imag(), "-0.0313231960899");
    // 12 is the band energy at the centre, so z - eps is zero and the result cannot be finite.
    EXPECT_FALSE(std::isfinite(std::abs(green_function(0.0, 0.0, Complex(12.0, 0.0)))));
}

TEST(Susceptibility, KnownValuesOfTheBareAndDressedForms)
{
    struct Case {
        const char* name;
        double qx, qy;
        Complex z;
        const char *bare, *minus, *plus;  // real parts; nullptr: not listed
    };
    // The dressed values agree with chi0 / (1 - 3 chi0) and chi0 / (1 + 3 chi0). In the first case
    // 0.0232416 / 0.930275 = 0.0249836 and 0.0232416 / 1.06972 = 0.0217267.
    const Case cases[] = {
        {"q = (dk, 0), z = 0", dk, 0.0, 0.0, "0.0232416", "0.0249836", "0.0217267"},
        {"q = (5dk, 5dk), z = i pi/beta", 5 * dk, 5 * dk, matsubara, "0.00133103", "0.00133637",
         "0.00132574"},
        {"q = (3dk, 2dk), z = i pi/beta", 3 * dk, 2 * dk, matsubara, "0.000709741", nullptr,
         nullptr},
        {"q = (3dk, 2dk), z = 2 i pi/beta", 3 * dk, 2 * dk, 2.0 * matsubara, "0.000186489", nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Complex chi = bare_susceptibility(c.qx, c.qy, c.z);
        EXPECT_DIGITS(chi.real(), c.bare);
        // Zero in exact arithmetic by the k -> -k - q symmetry of the grid.
        EXPECT_LE(std::abs(chi.imag()), 1e-17);
        // `minus` and `plus` are listed together or not at all, so testing one pointer is enough
        // before both are used.
        if (c.minus != nullptr) {
            const Complex minus = rpa_susceptibility_minus(c.qx, c.qy, c.z);
            const Complex plus = rpa_susceptibility_plus(c.qx, c.qy, c.z);
            EXPECT_DIGITS(minus.real(), c.minus);
            EXPECT_DIGITS(plus.real(), c.plus);
            EXPECT_GT(minus.real(), chi.real()) << "1 - U chi0 enhances";
            EXPECT_LT(plus.real(), chi.real()) << "1 + U chi0 suppresses";
        }
    }
    EXPECT_EQ(bare_susceptibility(dk, 0.0, 0.0).imag(), 0.0);
}

TEST(Susceptibility, ZeroTransferAndTheStaticDegenerateCases)
{
    for (const Complex z : {matsubara, Complex(0.5, 0.0), Complex(-1.0, 2.0)}) {
        // With no momentum transfer both occupations in each summand are equal, so the sum is
        // exactly zero as long as z keeps the denominator away from zero.
        const Complex chi = bare_susceptibility(0.0, 0.0, z);
        EXPECT_EQ(chi.real(), 0.0) << z;
        EXPECT_EQ(chi.imag(), 0.0) << z;
    }
    // z = 0 with some grid momentum where eps(k + q) == eps(k): a 0/0 summand.
    for (const auto& q : {std::pair{0.0, 0.0}, std::pair{dk, dk}}) {
        const Complex chi = bare_susceptibility(q.first, q.second, 0.0);
        EXPECT_TRUE(std::isnan(chi.real()) || std::isnan(chi.imag()))
            << "q = (" << q.first << ", " << q.second << ")";
        // A NaN in the bare value passes through the division of the dressed form, so that is not
        // finite either.
        EXPECT_FALSE(std::isfinite(std::abs(rpa_susceptibility_minus(q.first, q.second, 0.0))));
    }
    // Where finite, the static susceptibility is positive.
    EXPECT_GT(bare_susceptibility(dk, 0.0, 0.0).real(), 0.0);
}

TEST(LatticegfProgram, PrintsItsOneLine)
{
    // The fields match 3 dk, 2 dk, the frequency i pi / beta and the Green function at that point,
    // the same one the GreenFunction test checks to 12 digits.
    expect_program_output(LATFFT_LATTICEGF_PATH,
                          "1.88496  1.25664  (0,31.4159) (-0.00398819,-0.0313232)\n");
}

TEST(LatticegfProgram, ReportsOutputThatCannotBeWritten)
{
    expect_reports_unwritable_output(LATFFT_LATTICEGF_PATH, "latticegf");
}

}  // namespace
}  // namespace latfft::test
