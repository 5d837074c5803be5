// The large golden cases (tests/data/fft-results-large.txt: 1D from 8192
// doubles to 2^22, 2D shapes of 65536 doubles and more, computed
// independently with correctly rounded factors) on every path. Slow: CTest
// label bitlock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fft_paths.hpp"
#include "selftest/golden.hpp"

namespace latfft::test {
namespace {

class FftGoldenLarge : public EnginePath {};

TEST_P(FftGoldenLarge, EveryCaseMatchesToTheBit)
{
    std::ifstream in(LATFFT_TEST_DATA_DIR "/fft-results-large.txt");
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<golden::GoldenCase> cases = golden::parse_cases(text.str());
    ASSERT_EQ(cases.size(), 148U) << "large golden data missing or unreadable";
    for (const golden::GoldenCase& c : cases) {
        EXPECT_EQ(golden::mismatch(c, golden::run_case(c, GetParam())), "") << c.title;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FftGoldenLarge, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

}  // namespace
}  // namespace latfft::test
