// Transform results on generated inputs, matched to the bit against
// independently computed digests (tests/data/fft-results.txt), on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "fft_paths.hpp"
#include "selftest/golden.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

// Runs the cases of the golden data file on each engine path and requires a bit-exact match with
// the recorded results. The remaining tests guard the checking itself: that the compiled-in list
// equals the file, that the cases cover the transforms, and that golden::mismatch, which returns
// an empty string on agreement, reports an altered result.
class FftGolden : public EnginePath {};

TEST_P(FftGolden, EveryCaseMatchesToTheBit)
{
    const std::vector<golden::GoldenCase> cases = golden::parse_cases(case_file_text());
    // Without a minimum, a missing file would give no cases and the loop would pass without
    // checking anything.
    ASSERT_GE(cases.size(), 36U) << "golden data missing or unreadable";
    int with_values = 0;
    for (const golden::GoldenCase& c : cases) {
        const golden::CaseResult r = golden::run_case(c, GetParam());
        EXPECT_EQ(golden::mismatch(c, r), "") << c.title;
        with_values += c.values.empty() ? 0 : 1;
    }
    // The altered-result test below also needs a case with listed values.
    EXPECT_GE(with_values, 3);
}

INSTANTIATE_TEST_SUITE_P(Paths, FftGolden, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

TEST(FftGoldenCases, TheCompiledInListIsTheDataFile)
{
    EXPECT_EQ(golden::builtin_case_list(), case_file_text());
}

// Every transform of the library has cases: the raw engine's, the C++
// layer's at other lengths, and the four real-input ones.
TEST(FftGoldenCases, EveryTransformIsPinned)
{
    std::set<golden::Transform> seen;
    for (const golden::GoldenCase& c : golden::parse_cases(case_file_text())) {
        seen.insert(c.transform);
    }
    EXPECT_EQ(seen.size(), 8U);
}

TEST(FftGoldenCases, AnAlteredResultIsReported)
{
    const std::vector<golden::GoldenCase> cases = golden::parse_cases(case_file_text());
    const auto listed = std::find_if(cases.begin(), cases.end(),
                                     [](const golden::GoldenCase& c) { return !c.values.empty(); });
    ASSERT_NE(listed, cases.end());
    golden::CaseResult r = golden::run_case(*listed, fft_detail::FftPath::reference);
    // Establishes that the untouched result matches, so the reports below stem from the changes
    // made here.
    ASSERT_EQ(golden::mismatch(*listed, r), "");
    // Moves one double to its next representable neighbour, the smallest change a bit-exact check
    // must notice.
    r.output[3] = std::nextafter(r.output[3], 1e300);
    const std::string why = golden::mismatch(*listed, r);
    EXPECT_NE(why.find("output digest"), std::string::npos) << why;
    EXPECT_NE(why.find("[3] is "), std::string::npos) << why;
    // The output stays altered, so this also shows that one mismatch does not hide another.
    r.int_work0 += 1;
    EXPECT_NE(golden::mismatch(*listed, r).find("int_work[0] is"), std::string::npos);
}

}  // namespace
}  // namespace latfft::test
