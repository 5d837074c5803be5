// The plain implementation of the stated orders (stated_order.hpp) against
// the data file: every case up to a modest size gives the file's digest, so
// that neither the data nor the formulas can drift apart. Its cosines and
// sines are checked against the C library's in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "selftest/golden.hpp"
#include "stated_cases.hpp"
#include "stated_order.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

TEST(StatedOrderTrig, TheAnglesStartFromTheCorrectlyRoundedQuarterPi)
{
    EXPECT_EQ(hex(stated::correctly_rounded_quarter_pi()), "0x1.921fb54442d18p-1");
    // The double nearest pi/4 lies below it: its sine is one unit below the
    // cosine of the 45-degree table entry.
    const auto [c, s] = stated::correctly_rounded_cos_sin(stated::correctly_rounded_quarter_pi());
    EXPECT_EQ(hex(c), hex(0.7071067811865476));
    EXPECT_EQ(hex(s), hex(std::nextafter(c, 0.0)));
}

// Within half a unit in the last place of the long double values, and
// exact where the rounding is clear (more than 1e-3 ulp away from a tie).
TEST(StatedOrderTrig, CosinesAndSinesAreTheNearestDoubles)
{
    const long double ulp_scale = std::numeric_limits<double>::epsilon();
    int clear = 0;
    for (int j = 1; j < 4096; ++j) {
        const double angle = j * (stated::correctly_rounded_quarter_pi() / 2048);
        const auto [c, s] = stated::correctly_rounded_cos_sin(angle);
        for (const auto& [got, exact] : {std::pair{c, std::cos(static_cast<long double>(angle))},
                                         std::pair{s, std::sin(static_cast<long double>(angle))}}) {
            const long double ulp =
                ulp_scale * std::exp2(std::floor(std::log2(std::fabs(static_cast<double>(exact)))));
            const long double off = (static_cast<long double>(got) - exact) / ulp;
            EXPECT_LE(std::fabs(off), 0.5L) << "angle " << hex(angle);
            if (std::fabs(std::fabs(off) - 0.5L) > 1e-3L) {
                ++clear;
                EXPECT_EQ(hex(got), hex(static_cast<double>(exact))) << "angle " << hex(angle);
            }
        }
    }
    EXPECT_GT(clear, 8000);
}

TEST(StatedOrderDigests, EveryCaseOfTheDataFileUpToTheLargeOnes)
{
    const std::vector<golden::GoldenCase> cases = golden::parse_cases(case_file_text());
    ASSERT_GE(cases.size(), 250U);
    stated::StatedOrder plain;
    int checked = 0;
    for (const golden::GoldenCase& c : cases) {
        if (golden::case_input(c).size() <= stated::large_case_doubles) {
            EXPECT_EQ(stated::plain_mismatch(c, plain), "") << c.title;
            ++checked;
        }
    }
    EXPECT_GE(checked, 240);
}

}  // namespace
}  // namespace latfft::test
