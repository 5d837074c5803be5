// The large cases of the data file against the plain implementation of the
// stated orders (the smaller ones are in stated_order_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "selftest/golden.hpp"
#include "stated_cases.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

TEST(StatedOrderDigests, EveryLargeCaseOfTheDataFile)
{
    stated::StatedOrder plain;
    int checked = 0;
    for (const golden::GoldenCase& c : golden::parse_cases(case_file_text())) {
        if (golden::case_input(c).size() > stated::large_case_doubles) {
            EXPECT_EQ(stated::plain_mismatch(c, plain), "") << c.title;
            ++checked;
        }
    }
    EXPECT_GE(checked, 8);
}

}  // namespace
}  // namespace latfft::test
