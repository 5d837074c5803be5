// latfft-selftest: runs the golden cases of every transform (the raw
// engine's, fft and fft_2d at other lengths, and the real-input ones) on
// every code path this CPU supports and says whether each gives the expected
// bits. For people who build the library with their own compiler and flags:
// a build that passes gives the same results as every other.
//
// Prints the C library, whether the factors match the check values it
// holds, one line per path and a verdict; exits 0 when the factors and every
// available path match, 1 otherwise. --help prints the usage; any other
// argument is refused (status 2).
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "latfft/version.hpp"
#include "selftest/golden.hpp"
#include "selftest/trig_check.hpp"

namespace {

using latfft::fft_detail::FftPath;

// Returns the number of cases that differ on `path`, naming the first.
int check_path(FftPath path, const std::vector<latfft::golden::GoldenCase>& cases)
{
    int failed = 0;
    std::string first;
    for (const auto& c : cases) {
        const std::string why = latfft::golden::mismatch(c, latfft::golden::run_case(c, path));
        if (!why.empty() && failed++ == 0) {
            first = c.title + ": " + why;
        }
    }
    const auto matched = static_cast<int>(cases.size()) - failed;
    std::printf("%-10s %d of %zu cases match%s%s\n", latfft::fft_detail::path_name(path), matched,
                cases.size(), failed > 0 ? "; first difference: " : "", first.c_str());
    return failed;
}

}  // namespace

constexpr const char* usage =
    "usage: latfft-selftest [--help]\n"
    "Runs latfft's golden cases on every code path this CPU supports and prints one line\n"
    "per path and a verdict. Exit status: 0 when every path gives the expected bits,\n"
    "1 otherwise.\n";

int main(int argc, char** argv)
{
    if (argc > 1) {
        const std::string arg = argv[1];
        const bool help = arg == "--help" || arg == "-h";
        std::fputs(usage, help ? stdout : stderr);
        return help && argc == 2 ? 0 : 2;
    }
    const auto cases = latfft::golden::parse_cases(latfft::golden::builtin_case_list());
    std::printf("latfft %s self-test: %zu golden cases on each code path\n", LATFFT_VERSION_STRING,
                cases.size());
    // The factors first: every case's bits rest on them.
    std::printf("C library: %s\n", latfft::selftest::c_library().c_str());
    int trig_total = 0;
    const int trig_mismatches = latfft::selftest::trig_check_mismatches(trig_total);
    std::printf("trig factors: %d of %d check values match\n", trig_total - trig_mismatches,
                trig_total);
    if (cases.empty()) {
        std::printf("verdict: FAIL, no golden cases compiled in\n");
        return 1;
    }
    int failed = trig_mismatches;
    int checked = 0;
    for (const FftPath path : latfft::fft_detail::all_paths) {
        if (!latfft::fft_detail::path_available(path)) {
            std::printf("%-10s not available in this build or on this CPU\n",
                        latfft::fft_detail::path_name(path));
            continue;
        }
        ++checked;
        failed += check_path(path, cases);
    }
    if (failed > 0) {
        std::printf("verdict: FAIL, this build does not give the reference bits\n");
        return 1;
    }
    std::printf("verdict: PASS, the reference bits on every available path (%d of %zu)\n", checked,
                std::size(latfft::fft_detail::all_paths));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
