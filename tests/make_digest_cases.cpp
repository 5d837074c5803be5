// latfft_digest_cases: writes the section of tests/data/fft-results.txt that
// pins the C++ layer's and the real-input transforms' stated orders, with
// every expected digest computed by the plain implementation of those orders
// (stated_order.hpp), never by the library.
//
//   latfft_digest_cases              the section, on standard output
//   latfft_digest_cases check FILE   every case of FILE (any kind, the raw
//                                    engine's too) against the plain
//                                    implementation; exit 1 on a difference
//   latfft_digest_cases c-library FILE  the cases of FILE whose result
//                                    changes with the C library's cos, sin
//                                    and atan(1) in place of MPFR's
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/golden.hpp"
#include "stated_cases.hpp"

namespace {

using latfft::golden::GoldenCase;

// One title per case, in the order they are written. Sizes cover every
// branch of each stated order: lengths 1, 2, 4 and 8 (the split table's
// first entries), powers of two on both sides of 4^k, odd and even other
// lengths, primes and 5-smooth ones; in 2D, one row or one column, two rows
// (both their own partner), paired rows, mixed shapes where one side is a
// power of two, and both orders of each shape. The last few of each group
// are large enough for the workspace's threads to take part.
std::vector<std::string> case_titles()
{
    std::vector<std::string> t;
    const auto add = [&](const std::string& s) { t.push_back("case " + s); };
    int seed = 1900;
    const auto next = [&] { return std::to_string(++seed); };

    const int real_lengths[] = {1,  2,  3,   4,   5,   6,   7,    8,    9,    12,   15,   16,  17,
                                32, 64, 100, 128, 243, 256, 1000, 1024, 1080, 2048, 4096, 4099};
    for (const char* kind : {"rfft", "irfft"}) {
        for (const int n : real_lengths) {
            add(std::string(kind) + " " + std::to_string(n) + " " + next() + " fresh rand");
        }
        for (const int n : {8, 15, 64, 1000}) {
            add(std::string(kind) + " " + std::to_string(n) + " " + next() + " fresh zr");
        }
    }
    const int real_shapes[][2] = {
        {1, 1}, {1, 2},   {2, 1},   {1, 64},  {64, 1},  {2, 2},   {2, 8},   {4, 2},    {4, 4},
        {8, 4}, {4, 16},  {16, 16}, {64, 32}, {32, 64}, {128, 8}, {8, 256}, {2, 1024}, {3, 5},
        {5, 3}, {4, 6},   {6, 4},   {5, 8},   {8, 9},   {6, 10},  {10, 6},  {12, 10},  {1, 7},
        {7, 1}, {16, 15}, {3, 4},   {9, 1},   {1, 12},  {30, 25}, {2, 3}};
    for (const char* kind : {"rfft_2d", "irfft_2d"}) {
        for (const auto& s : real_shapes) {
            add(std::string(kind) + " " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " +
                next() + " fresh rand");
        }
        for (const auto& s : {std::pair{8, 8}, std::pair{64, 32}, std::pair{6, 10}}) {
            add(std::string(kind) + " " + std::to_string(s.first) + " " + std::to_string(s.second) +
                " " + next() + " fresh zr");
        }
    }
    const int lengths[] = {1,  3,   5,   6,   7,   9,    11,   12,   13,  15,
                           16, 100, 127, 243, 625, 1000, 1080, 4095, 4099};
    for (const int n : lengths) {
        for (const char* dir : {"-1", "1"}) {
            add("fft " + std::to_string(n) + " " + dir + " " + next() + " fresh rand");
        }
    }
    for (const int n : {6, 100}) {
        for (const char* dir : {"-1", "1"}) {
            add("fft " + std::to_string(n) + " " + dir + " " + next() + " fresh zr");
        }
    }
    const int shapes[][2] = {{6, 10},  {10, 6}, {3, 5},   {5, 3},  {1, 7},  {7, 1},
                             {4, 6},   {6, 4},  {12, 10}, {9, 16}, {16, 9}, {13, 17},
                             {30, 25}, {2, 3},  {3, 2},   {8, 8},  {1, 1}};
    for (const auto& s : shapes) {
        for (const char* dir : {"-1", "1"}) {
            add("fft_2d " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + dir + " " +
                next() + " fresh rand");
        }
    }
    for (const char* dir : {"-1", "1"}) {
        add(std::string("fft_2d 6 10 ") + dir + " " + next() + " fresh zr");
    }
    // Large: the engine's transforms inside run on the workspace's threads.
    add("rfft 1048576 " + next() + " fresh rand");
    add("irfft 1048576 " + next() + " fresh rand");
    add("rfft_2d 1024 1024 " + next() + " fresh rand");
    add("irfft_2d 1024 1024 " + next() + " fresh rand");
    add("fft 50000 -1 " + next() + " fresh rand");
    add("fft 50000 1 " + next() + " fresh rand");
    add("fft_2d 3 131072 -1 " + next() + " fresh rand");
    add("irfft_2d 3 262144 " + next() + " fresh rand");
    // Even lengths that are not powers of two, through the half-length
    // transform and the split: half-lengths odd (5, 15, 2187), prime (4099)
    // and composite; in 2D, odd rows, one row, two columns (M = 1), a power
    // of two of columns beside other rows, and the large ones with threads.
    for (const char* kind : {"rfft", "irfft"}) {
        for (const int n : {10, 30, 1920, 4374, 8198}) {
            add(std::string(kind) + " " + std::to_string(n) + " " + next() + " fresh rand");
        }
        add(std::string(kind) + " 4374 " + next() + " fresh zr");
        add(std::string(kind) + " 1000000 " + next() + " fresh rand");
    }
    const int even_shapes[][2] = {{3, 10}, {5, 6}, {7, 30},  {1, 30},   {2, 6},
                                  {9, 2},  {5, 2}, {45, 64}, {12, 1920}};
    for (const char* kind : {"rfft_2d", "irfft_2d"}) {
        for (const auto& s : even_shapes) {
            add(std::string(kind) + " " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " +
                next() + " fresh rand");
        }
        for (const char* shape : {" 7 30 ", " 5 12 "}) {
            add(std::string(kind) + shape + next() + " fresh zr");
        }
        add(std::string(kind) + " 1080 1920 " + next() + " fresh rand");
    }
    // The mixed-radix stages: each radix, mixtures, the largest prime the
    // stages take and the Bluestein lengths beside it, and 2D shapes of them.
    int mixed_seed = 2900;
    const auto mixed_next = [&] { return std::to_string(++mixed_seed); };
    for (const int n : {1536, 1920, 343, 2310, 221, 254, 131, 20014, 59049}) {
        for (const char* dir : {"-1", "1"}) {
            add("fft " + std::to_string(n) + " " + dir + " " + mixed_next() + " fresh rand");
        }
    }
    for (const char* dir : {"-1", "1"}) {
        add(std::string("fft 1000 ") + dir + " " + mixed_next() + " fresh zr");
        add(std::string("fft_2d 45 98 ") + dir + " " + mixed_next() + " fresh rand");
    }
    // A Bluestein length whose convolution is a power of two (2048 points).
    for (const char* dir : {"-1", "1"}) {
        add(std::string("fft 1009 ") + dir + " " + mixed_next() + " fresh rand");
    }
    return t;
}

// Cases whose every output double is listed too, so that a difference names
// the element: the zr rfft of 8 values and the forward fft_2d of 2 x 3.
bool listed(const std::string& title)
{
    const auto has = [&](const char* s) { return title.find(s) != std::string::npos; };
    return (has("case rfft 8 ") && has(" zr")) || has("case fft_2d 2 3 -1 ");
}

const char* header = R"(
# --- The C++ layer and the real-input transforms ------------------------------------------------
# Cases that pin the stated operation orders of fft and fft_2d (workspace.hpp) at lengths that are
# not powers of two, and of rfft, irfft, rfft_2d and irfft_2d (real_fft.hpp) at every kind of
# length. Each runs with a fresh FftWorkspace; inputs come from the generator above, in storage
# order, a complex input as the real and imaginary part of each point in turn. No int_work0 line.
# "case fft N DIR SEED fresh KIND": fft of N points (2N doubles drawn), direction DIR.
# "case fft_2d ROWS COLS DIR SEED fresh KIND": fft_2d of the ROWS x COLS points stored row by row.
# "case rfft N SEED fresh KIND": rfft of N real values; output the N/2 + 1 points.
# "case irfft N SEED fresh KIND": irfft of the N/2 + 1 points drawn (imaginary parts of the first
#   and, for even N, the last included: irfft ignores them); output the N real values.
# "case rfft_2d ROWS COLS SEED fresh KIND": rfft_2d of the ROWS x COLS real matrix; output the
#   ROWS x (COLS/2 + 1) points.
# "case irfft_2d ROWS COLS SEED fresh KIND": irfft_2d of the ROWS x (COLS/2 + 1) points drawn (any
#   half spectrum, Hermitian or not); output the ROWS x COLS real values.
# fnv1a64 as above, over the output doubles (points as re, im). The expected digests come from
# tests/stated_order.cpp, a plain implementation of each header's stated formulas (the engine's
# radix-4 stages included) in long-hand loops that call nothing of the library, with every cosine
# and sine the correctly rounded one (MPFR) of the stated double angle, the steps taken from the
# correctly rounded pi/4 = 0x1.921fb54442d18p-1. The section is the output of the program
# latfft_digest_cases (tests/make_digest_cases.cpp), and a test checks that the plain
# implementation still gives every digest here.
)";

std::string hex_digest(std::uint64_t h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
    return buf;
}

int write_section()
{
    latfft::stated::StatedOrder plain;
    std::printf("%s", header);
    for (const std::string& title : case_titles()) {
        const std::vector<GoldenCase> parsed = latfft::golden::parse_cases(title + "\n");
        if (parsed.size() != 1) {
            std::fprintf(stderr, "not a case line: %s\n", title.c_str());
            return 1;
        }
        const std::vector<double> out = latfft::stated::stated_result(parsed[0], plain);
        const bool values = listed(title);
        std::printf("\n%s%s\nfnv1a64 %s\n", values ? "values\n" : "", title.c_str(),
                    hex_digest(latfft::golden::fnv1a64(out)).c_str());
        if (values) {
            for (const double v : out) {
                std::printf("%a\n", v);
            }
        }
    }
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

int check_file(const char* path, bool c_library_trig)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<GoldenCase> cases = latfft::golden::parse_cases(text.str());
    latfft::stated::StatedOrder plain(c_library_trig);
    int failed = 0;
    for (const GoldenCase& c : cases) {
        const std::uint64_t got = latfft::golden::fnv1a64(latfft::stated::stated_result(c, plain));
        if (got != c.digest) {
            ++failed;
            std::printf("%s: plain %s, file %s\n", c.title.c_str(), hex_digest(got).c_str(),
                        hex_digest(c.digest).c_str());
        }
    }
    std::printf("%zu cases, %d differ\n", cases.size(), failed);
    return failed == 0 && !cases.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "check") {
        return check_file(argv[2], false);
    }
    if (argc == 3 && std::string(argv[1]) == "c-library") {
        return check_file(argv[2], true);
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: latfft_digest_cases [check FILE | c-library FILE]\n");
        return 2;
    }
    return write_section();
}
