// MPFR's correctly rounded cos and sin, and the sweeps over every angle the
// library's tables take from correctly_rounded_cos_sin, for trig_test.cpp
// and trig_bitlock_test.cpp. Only these tests link MPFR; the library never
// does.
#pragma once

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_detail.hpp"
#include "fft/trig.hpp"
#include "support.hpp"

namespace latfft::test {

// cos and sin of a double as MPFR rounds them to 53 bits (to nearest), and
// the exact value at `precision` bits for measuring errors. Not thread-safe.
class Mpfr {
public:
    explicit Mpfr(mpfr_prec_t precision = 320)
    {
        mpfr_inits2(precision, x_, c_, s_, d_, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(53, c53_, s53_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Mpfr() { mpfr_clears(x_, c_, s_, d_, c53_, s53_, static_cast<mpfr_ptr>(nullptr)); }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;

    // MPFR's 53-bit rounding is the double's for normal results; the only
    // subnormal ones, sines of subnormal arguments, round to the argument.
    CosSin rounded(double x)
    {
        mpfr_set_d(x_, x, MPFR_RNDN);
        mpfr_sin_cos(s53_, c53_, x_, MPFR_RNDN);
        return {mpfr_get_d(c53_, MPFR_RNDN), mpfr_get_d(s53_, MPFR_RNDN)};
    }

    // Whether |f(x) - (hi + lo)| <= bound, f = cos or sin, at this precision.
    bool within(double x, bool cosine, double hi, double lo, double bound)
    {
        mpfr_set_d(x_, x, MPFR_RNDN);
        mpfr_sin_cos(s_, c_, x_, MPFR_RNDN);
        mpfr_sub_d(d_, cosine ? c_ : s_, hi, MPFR_RNDN);
        mpfr_sub_d(d_, d_, lo, MPFR_RNDN);
        mpfr_abs(d_, d_, MPFR_RNDN);
        return mpfr_cmp_d(d_, bound) <= 0;
    }

private:
    mpfr_t x_, c_, s_, d_, c53_, s53_;
};

// Checks both values of correctly_rounded_cos_sin(x) against MPFR; reports
// the first few mismatches of a sweep in hex floats.
class CosSinChecker {
public:
    void check(double x)
    {
        ++count_;
        const CosSin got = correctly_rounded_cos_sin(x);
        const CosSin want = mpfr_.rounded(x);
        compare(x, "cos", got.cos, want.cos);
        compare(x, "sin", got.sin, want.sin);
    }
    void compare(double x, const char* what, double got, double want)
    {
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) &&
            failures_++ < 8) {
            ADD_FAILURE() << what << "(" << hex(x) << ") is " << hex(got) << ", MPFR's "
                          << hex(want);
        }
    }
    long long count() const { return count_; }
    long long failures() const { return failures_; }

private:
    Mpfr mpfr_{53};
    long long count_ = 0;
    long long failures_ = 0;
};

// The twiddle table of nt doubles, built by make_twiddles, in natural order:
// (cos, sin) of j delta at [j, j + 1] for even j <= nt/2, the mirrored
// (sin, cos) above. Every entry is compared with MPFR's factor of its angle.
inline void expect_twiddle_table_correctly_rounded(int nt)
{
    std::vector<int> iw(static_cast<std::size_t>(fft_detail::int_work_length_for_points(2LL * nt)));
    std::vector<double> w(static_cast<std::size_t>(nt));
    fft_detail::make_twiddles(nt, iw.data(), w.data());
    fft_detail::bit_reverse(nt, iw.data() + 2, w.data());  // its own inverse
    Mpfr mpfr(53);
    const int h = nt / 2;
    const double delta = quarter_pi / h;
    int failures = 0;
    for (int j = 0; j <= h && failures < 8; j += 2) {
        const CosSin want = mpfr.rounded(j * delta);
        const double c = want.cos;
        const double s = j == h ? want.cos : want.sin;  // 45 degrees: both from the cosine
        const bool ok =
            w[j] == c && w[j + 1] == s && (j == 0 || (w[nt - j] == s && w[nt - j + 1] == c));
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "table of " << nt << " doubles, angle " << j
                          << " * delta = " << hex(j * delta) << ": (" << hex(w[j]) << ", "
                          << hex(w[j + 1]) << "), MPFR's (" << hex(c) << ", " << hex(s) << ")";
        }
    }
}

// The split table's angles k * (8 p / n), k <= n/8, for a power of two n:
// every angle of a smaller n is one of these.
inline void expect_split_angles_correctly_rounded(std::size_t n, CosSinChecker& checker)
{
    const double step = 8.0 * quarter_pi / static_cast<double>(n);
    for (std::size_t k = 0; k <= n / 8; ++k) {
        checker.check(static_cast<double>(k) * step);
    }
}

// The chirp's angles u * (4 p / n), u = k^2 mod 2n, k < n.
inline void expect_chirp_angles_correctly_rounded(std::size_t n, CosSinChecker& checker)
{
    const double step = 4.0 * quarter_pi / static_cast<double>(n);
    const std::uint64_t period = 2 * static_cast<std::uint64_t>(n);
    for (std::uint64_t k = 0; k < n; ++k) {
        checker.check(static_cast<double>((k * k) % period) * step);
    }
}

}  // namespace latfft::test
