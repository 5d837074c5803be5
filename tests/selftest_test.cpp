// The installed self-test program: one line per path, a verdict, status 0 on
// this (tested) build.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "fft/fft_path_detail.hpp"
#include "program_runner.hpp"
#include "selftest/golden.hpp"

namespace latfft::test {
namespace {

// Runs the self-test program in a child process and checks its exit status and what it prints. The
// first test consumes the report strictly in order through one reused line buffer, so an added or
// dropped report line shifts every later check. The second passes a single argument and tells help
// from refusal by status and output stream.
TEST(SelfTestProgram, EveryAvailablePathPassesAndTheVerdictSaysSo)
{
    const ChildResult r = run_program(LATFFT_SELFTEST_PATH);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_NE(line.find("golden cases on each code path"), std::string::npos) << line;
    ASSERT_TRUE(std::getline(lines, line));
#if defined(__GLIBC__)
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
    // minor version open.
    EXPECT_EQ(line.rfind("C library: glibc 2.", 0), 0U) << line;
#else
    EXPECT_EQ(line, "C library: unknown");
#endif
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "trig factors: 33 of 33 check values match");
    // Taken from the built-in list at run time, so a changed number of cases needs no edit here.
    const std::string count =
        std::to_string(golden::parse_cases(golden::builtin_case_list()).size());
    int available = 0;
    for (const fft_detail::FftPath path : fft_detail::all_paths) {
        // An unavailable path still takes a line, in all_paths order.
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.rfind(fft_detail::path_name(path), 0), 0U) << line;
        if (fft_detail::path_available(path)) {
            ++available;
            EXPECT_NE(line.find(count + " of " + count + " cases match"), std::string::npos)
                << line;
        } else {
            EXPECT_NE(line.find("not available"), std::string::npos) << line;
        }
    }
    ASSERT_TRUE(std::getline(lines, line));
    // With 2 of 3 paths available the line must end in "(2 of 3)".
    EXPECT_EQ(line, "verdict: PASS, the reference bits on every available path (" +
                        std::to_string(available) + " of " +
                        std::to_string(std::size(fft_detail::all_paths)) + ")");
    EXPECT_FALSE(std::getline(lines, line)) << "unexpected: " << line;
}

// --help prints the usage and runs nothing; an unknown argument is refused.
TEST(SelfTestProgram, HelpPrintsTheUsageAndOtherArgumentsAreRefused)
{
    const auto with_argument = [](const char* arg) {
        return run_in_child([&] {
            // The path is given twice, as the file to execute and as argv[0]; the variadic list
            // needs a typed null pointer at its end.
            execl(LATFFT_SELFTEST_PATH, LATFFT_SELFTEST_PATH, arg, static_cast<char*>(nullptr));
            // Reached only if execl fails; 127 matches neither expected status, and _Exit skips
            // the exit handlers inherited from the test process.
            std::_Exit(127);
        });
    };
    const ChildResult help = with_argument("--help");
    ASSERT_TRUE(help.exited);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: latfft-selftest [--help]\n", 0), 0U) << help.out;
    EXPECT_EQ(help.out.find("cases match"), std::string::npos) << "the cases ran";
    const ChildResult other = with_argument("--verbose");
    ASSERT_TRUE(other.exited);
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(other.err.rfind("usage: latfft-selftest", 0), 0U) << other.err;
}

}  // namespace
}  // namespace latfft::test
