// The engine's golden cases: the input generator they were computed with,
// their digest, a parser for the case list and a runner that transforms one
// case on a chosen engine path. The tests and the installed latfft-selftest
// program both check the engine with these.
//
// The case list (tests/data/fft-results.txt, also compiled into this library)
// describes its own format in its header: each case names a transform, the
// seed and kind of its generated input, int_work[0] after the call (for the
// raw engine's cases), an FNV-1a digest of the output doubles and, for a few
// cases, every output double as a hex float. Besides the raw engine's
// complex_fft and complex_fft_2d, cases run fft and fft_2d (workspace.hpp)
// and rfft, irfft, rfft_2d and irfft_2d (real_fft.hpp), each with a fresh
// FftWorkspace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fft/fft_path_detail.hpp"

namespace latfft::golden {

// splitmix64, mapped exactly onto [-1, 1).
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : s_(seed) {}
    double next()
    {
        s_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = s_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) * 0x1p-53) * 2.0 - 1.0;
    }

private:
    std::uint64_t s_;
};

enum class Kind { rand, zr };  // zr: only -1, -0, +0 and +1

// `count` doubles drawn from splitmix64(seed), as the cases' inputs are.
std::vector<double> generate(std::size_t count, std::uint64_t seed, Kind kind);

// FNV-1a 64 over the doubles' little-endian bytes, in storage order.
std::uint64_t fnv1a64(const std::vector<double>& v);

// The transform a case runs: "1d" and "2d" in the case list are the raw
// engine's; the others are named as the functions.
enum class Transform { complex_fft, complex_fft_2d, fft, fft_2d, rfft, irfft, rfft_2d, irfft_2d };

struct GoldenCase {
    std::string title;  // the case line as written
    Transform transform = Transform::complex_fft;
    bool two_d = false;  // complex_fft_2d, fft_2d, rfft_2d or irfft_2d
    int n1 = 1;          // rows (1 for a 1D case)
    // complex_fft and complex_fft_2d: doubles per row, or the 1D length;
    // the others: points (fft, fft_2d) or real values (rfft .. irfft_2d) per
    // row, or the 1D length.
    int n2 = 0;
    int direction = 0;  // 0 for the real-input transforms, whose sign is fixed
    std::uint64_t seed = 0;
    Kind kind = Kind::rand;
    int int_work0 = 0;
    std::uint64_t digest = 0;
    std::vector<double> values;  // every output double, for the cases that list them
};

// The cases of a case list; lines it does not know are ignored.
std::vector<GoldenCase> parse_cases(std::string_view text);

// The case list compiled into the library.
std::string_view builtin_case_list();

// Whether the case runs the raw engine (and so lists int_work[0]).
bool raw_engine_case(const GoldenCase& c);

// The case's input: its doubles drawn from splitmix64(seed) in storage order
// (for a complex input, the real and imaginary parts of each point in turn).
std::vector<double> case_input(const GoldenCase& c);

struct CaseResult {
    std::vector<double> output;
    int int_work0 = 0;
};

// Transforms the case's input on `path` (which must be available) with fresh
// work arrays of exactly the lengths the engine's header asks for, or a fresh
// FftWorkspace. With threads > 1 every case runs through a workspace that
// has that many threads (a raw engine case through fft or fft_2d, which give
// complex_fft's and complex_fft_2d's bits).
CaseResult run_case(const GoldenCase& c, fft_detail::FftPath path, int threads = 1);

// Empty when `r` is the case's expected result; otherwise what differs.
std::string mismatch(const GoldenCase& c, const CaseResult& r);

}  // namespace latfft::golden
