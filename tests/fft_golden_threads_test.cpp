// Every golden case on every path with a workspace of three threads (the raw
// engine's cases through fft and fft_2d): the threads change no bit. The
// large cases are the ones where the threads take part.
#include <gtest/gtest.h>

#include <vector>

#include "fft_paths.hpp"
#include "selftest/golden.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

class FftGoldenThreads : public EnginePath {};

TEST_P(FftGoldenThreads, EveryCaseMatchesToTheBit)
{
    const std::vector<golden::GoldenCase> cases = golden::parse_cases(case_file_text());
    ASSERT_GE(cases.size(), 36U) << "golden data missing or unreadable";
    for (const golden::GoldenCase& c : cases) {
        EXPECT_EQ(golden::mismatch(c, golden::run_case(c, GetParam(), 3)), "") << c.title;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FftGoldenThreads, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

}  // namespace
}  // namespace latfft::test
