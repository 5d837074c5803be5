// correctly_rounded_cos_sin against MPFR: its constants, every factor of the
// tables up to 2^16 doubles, the angles that are hard to reduce or to round,
// each of its stages on its own, and its misuse. The sweeps up to 2^23
// doubles are in trig_bitlock_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "fft/trig.hpp"
#include "fft/trig_detail.hpp"
#include "trig_support.hpp"

namespace latfft::test {
namespace {

namespace td = trig_detail;

// Arguments spread log-uniformly over [2^-30, 2^30), both signs.
std::vector<double> spread_arguments(int count, std::uint64_t seed)
{
    // The sequence depends on the seed alone, so a failing argument comes back on the next run.
    SplitMix64 g(seed);
    std::vector<double> x;
    for (int i = 0; i < count; ++i) {
        const double mantissa = 1.5 + 0.5 * g.next();                         // [1, 2)
        // With next() in [-1, 1) the product lies in [0, 60); the cast cuts it to 0 .. 59 and the
        // subtraction shifts that to -30 .. 29.
        const int exponent = static_cast<int>((g.next() + 1.0) * 30.0) - 30;  // -30 .. 29
        // Builds 2^exponent from its bits: the biased exponent sits above the 52 fraction bits, so
        // exponent 0 gives 1023 << 52, which is 1.0. Multiplying by a power of two in this range
        // is exact, so all the mantissa's bits survive.
        const double v =
            mantissa * std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
        x.push_back(i % 2 == 0 ? v : -v);
    }
    return x;
}

// --- The constants -----------------------------------------------------------

// The first `limbs` 64-bit limbs of the fraction of v.
std::vector<std::uint64_t> fraction_limbs(mpfr_t v, int limbs)
{
    mpfr_t f;
    // Each limb uses up 64 bits of the fraction, so 2400 bits hold at most 37 whole limbs (37 * 64
    // = 2368). A longer constant would need more precision here and in the caller's v.
    mpfr_init2(f, 2400);
    mpfr_frac(f, v, MPFR_RNDN);
    std::vector<std::uint64_t> out;
    for (int i = 0; i < limbs; ++i) {
        // Moves the next 64 bits above the binary point, where trunc picks them up; the
        // subtraction leaves the rest for the next round. The limbs therefore come out most
        // significant first.
        mpfr_mul_2ui(f, f, 64, MPFR_RNDN);
        mpfr_t whole;
        mpfr_init2(whole, 2400);
        mpfr_trunc(whole, f);
        mpfr_sub(f, f, whole, MPFR_RNDN);
        // The limb is read in two halves because unsigned long, which mpfr_get_ui returns, has
        // only 32 bits on some platforms. For 0x0000000500000007 the division leaves 5 + 7/2^32:
        // the integer part is the high half, and the fraction times 2^32 is the low one.
        mpfr_div_2ui(whole, whole, 32, MPFR_RNDN);
        // Rounding toward zero matters: to nearest, a low half above 2^31 would push the high half
        // up by one.
        const std::uint64_t high = mpfr_get_ui(whole, MPFR_RNDZ);
        mpfr_frac(whole, whole, MPFR_RNDN);
        mpfr_mul_2ui(whole, whole, 32, MPFR_RNDN);
        out.push_back((high << 32) | mpfr_get_ui(whole, MPFR_RNDZ));
        mpfr_clear(whole);
    }
    mpfr_clear(f);
    return out;
}

TEST(TrigConstants, AreTheBitsOfTwoOverPiAndPiOverFour)
{
    mpfr_t v;
    mpfr_init2(v, 2400);
    mpfr_const_pi(v, MPFR_RNDN);
    // 2/pi is about 0.64 and pi/4 about 0.79, both below 1, so their fractions are the whole
    // values and no integer part is lost.
    mpfr_ui_div(v, 2, v, MPFR_RNDN);
    const auto two_over_pi = fraction_limbs(v, td::two_over_pi_limbs);
    for (int i = 0; i < td::two_over_pi_limbs; ++i) {
        EXPECT_EQ(td::two_over_pi[i], two_over_pi[i]) << "2/pi limb " << i;
    }
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_div_2ui(v, v, 2, MPFR_RNDN);
    const auto quarter = fraction_limbs(v, td::quarter_pi_limbs);
    for (int i = 0; i < td::quarter_pi_limbs; ++i) {
        EXPECT_EQ(td::quarter_pi_bits[i], quarter[i]) << "pi/4 limb " << i;
    }
    // v still holds pi/4 from above, so this asks that quarter_pi be the double nearest to it.
    EXPECT_EQ(quarter_pi, mpfr_get_d(v, MPFR_RNDN));
    mpfr_clear(v);
}

TEST(TrigConstants, TheTableHoldsTheNearestDoubleDoubles)
{
    mpfr_t a, c, s, rest;
    // 400 bits are far more than the 106 of two doubles, so the remainder after taking off hi
    // still has plenty of correct bits to round lo from.
    mpfr_inits2(400, a, c, s, rest, static_cast<mpfr_ptr>(nullptr));
    // Row j belongs to the angle j pi/256; j = 64 is pi/4, so the 65 rows cover the first eighth
    // of the circle with both ends.
    for (int j = 0; j <= 64; ++j) {
        mpfr_const_pi(a, MPFR_RNDN);
        mpfr_mul_ui(a, a, static_cast<unsigned long>(j), MPFR_RNDN);
        mpfr_div_2ui(a, a, 8, MPFR_RNDN);
        mpfr_sin_cos(s, c, a, MPFR_RNDN);
        const double* e = td::angle_table[j];
        for (int part = 0; part < 2; ++part) {
            mpfr_ptr value = part == 0 ? c : s;
            // hi is the value rounded to a double and lo the rounded remainder, in that order. A
            // row holds cos hi, cos lo, sin hi, sin lo, hence the index 2 * part.
            const double hi = mpfr_get_d(value, MPFR_RNDN);
            mpfr_sub_d(rest, value, hi, MPFR_RNDN);
            const double lo = mpfr_get_d(rest, MPFR_RNDN);
            EXPECT_TRUE(same_bits({e[2 * part], e[2 * part + 1]}, {hi, lo}))
                << (part == 0 ? "cos" : "sin") << "(" << j << " pi/256)";
        }
    }
    mpfr_clears(a, c, s, rest, static_cast<mpfr_ptr>(nullptr));
}

// --- Every factor of the tables, up to 2^16 doubles ----------------------------

TEST(TrigFactors, EveryTwiddleFactorUpTo2To16Doubles)
{
    for (int nt = 4; nt <= 1 << 16; nt *= 2) {
        expect_twiddle_table_correctly_rounded(nt);
    }
}

TEST(TrigFactors, EverySplitAngleUpTo2To16Values)
{
    CosSinChecker checker;
    expect_split_angles_correctly_rounded(std::size_t{1} << 16, checker);
    // k runs from 0 to 2^16 / 8 = 8192 with both ends, which makes 8193 checks. The count catches
    // a sweep that stops early; wrong values are reported by the checker itself.
    EXPECT_EQ(checker.count(), (1 << 13) + 1);
}

TEST(TrigFactors, EveryChirpAngleOfSmallLengths)
{
    CosSinChecker checker;
    for (const std::size_t n :
         {1, 2, 3, 5, 6, 7, 10, 12, 97, 100, 360, 1000, 1009, 4095, 4097, 10007}) {
        expect_chirp_angles_correctly_rounded(n, checker);
    }
    // The checker prints only its first 8 mismatches, over all the lengths together; this line
    // shows the full number.
    EXPECT_EQ(checker.failures(), 0);
}

// --- Hard arguments ------------------------------------------------------------

// The doubles around k pi/2 for small k and for k up to near 2^30 / (pi/2),
// both signs: the reduced angle loses up to about 60 leading bits to
// cancellation.
std::vector<double> near_multiples_of_half_pi()
{
    mpfr_t v;
    mpfr_init2(v, 300);
    std::vector<std::uint64_t> ks;
    for (std::uint64_t k = 1; k <= 200; ++k) {
        ks.push_back(k);
    }
    // Gives 256, 769, 2308 and so on, 14 values in all, so the large multiples are covered at
    // every scale without a long loop.
    for (std::uint64_t k = 256; k < (std::uint64_t{1} << 29); k = k * 3 + 1) {
        ks.push_back(k);
    }
    std::vector<double> xs;
    for (const std::uint64_t k : ks) {
        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_mul_ui(v, v, static_cast<unsigned long>(k), MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        double x = mpfr_get_d(v, MPFR_RNDN);
        // Arguments from max_trig_angle on are refused with an exception, so a k whose angle falls
        // there is left out.
        if (!(x < max_trig_angle)) {
            continue;
        }
        // Goes 8 doubles down; the 17 steps up then cover the nearest double to k pi/2 and 8
        // neighbours on each side.
        for (int i = 0; i < 8; ++i) {
            x = std::nextafter(x, 0.0);
        }
        for (int i = 0; i < 17; ++i, x = std::nextafter(x, 1e300)) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    mpfr_clear(v);
    return xs;
}

TEST(TrigHardArguments, NearMultiplesOfHalfPi)
{
    CosSinChecker checker;
    for (const double x : near_multiples_of_half_pi()) {
        checker.check(x);
    }
    // 200 + 14 values of k with 17 doubles of both signs each give at most 214 * 34 = 7276 checks,
    // so the limit fails if more than a few k are skipped.
    EXPECT_GT(checker.count(), 7000);
}

TEST(TrigHardArguments, TinyArgumentsAndTheShortcutsEdge)
{
    CosSinChecker checker;
    const double edges[] = {0x1p-1074, 0x1p-1022, 0x1.8p-600, 0x1p-60, 0x1p-28, 0x1p-27, 0x1p-26};
    for (const double e : edges) {
        // Starts 4 doubles below the edge and checks 9, up to 4 above it. At 2^-1074, the smallest
        // subnormal, the first step down reaches 0 and the others stay there, so the checks cover
        // 0 and the 8 smallest subnormals, with both signs.
        double x = e;
        for (int i = 0; i < 4; ++i) {
            x = std::nextafter(x, 0.0);
        }
        for (int i = 0; i < 9; ++i, x = std::nextafter(x, 1.0)) {
            checker.check(x);
            checker.check(-x);
        }
    }
    const CosSin zero = correctly_rounded_cos_sin(0.0);
    const CosSin minus_zero = correctly_rounded_cos_sin(-0.0);
    // The comparison is by bits because the sine must keep the sign of its zero argument, which ==
    // would not show.
    EXPECT_TRUE(
        same_bits({zero.cos, zero.sin, minus_zero.cos, minus_zero.sin}, {1.0, 0.0, 1.0, -0.0}));
}

// Arguments whose cosine or sine lies within about 2^-105 relative of a
// rounding midpoint (found from the Taylor series of small arguments: the
// value is x or 1 minus a slowly varying fraction of an ulp). The estimates
// cannot decide them, so the fixed-point stage does.
struct HardCase {
    double x;
    bool cosine;  // which value is near a midpoint
};
// The first sine case is about 1.31 * 2^-25: x^3/6 is then close to 1.5 ulps of x, so sin x falls
// almost halfway between two doubles. The first cosine case is near sqrt(2) * 2^-27, where x^2/2
// is about 2^-54, half the gap between 1 and the double below it.
constexpr HardCase hard_cases[] = {
    {0x1.4f747439b348bp-25, false}, {0x1.8db9cb7511e9ep-25, false}, {0x1.184a0aa581920p-24, false},
    {0x1.30c7efbee12aep-24, false}, {0x1.06800e629d673p-23, false}, {0x1.0de601024fb89p-23, false},
    {0x1.6a09e667f3bcdp-27, true},  {0x1.3988e1409212fp-26, true},  {0x1.94c583ada5b53p-26, true},
    {0x1.deeea11683f49p-26, true},
};

TEST(TrigHardArguments, NearMidpointsTheFixedPointStageDecides)
{
    CosSinChecker checker;
    for (const HardCase& h : hard_cases) {
        for (const double x : {h.x, -h.x}) {
            checker.check(x);
            // Zero extra leaves the bounds as they are. Correct bits alone would not tell which
            // stage produced them, so the trace is checked as well, for the one value that is near
            // a midpoint.
            const td::Traced t = td::cos_sin_traced(x, 0);
            EXPECT_GE(h.cosine ? t.cos_stage : t.sin_stage, 3) << hex(x);
        }
    }
}

// --- Each stage on its own -----------------------------------------------------

TEST(TrigStages, EstimatesStayWithinTheirStatedBounds)
{
    // The default 320 bits make MPFR's own error negligible beside the bounds under test; 53 bits
    // would not do here.
    Mpfr mpfr;
    int failures = 0;
    std::vector<double> xs = spread_arguments(20000, 11);
    const std::vector<double> near = near_multiples_of_half_pi();
    xs.insert(xs.end(), near.begin(), near.end());
    for (const double x : xs) {
        // The estimates are not checked for arguments this small. spread_arguments goes down to
        // 2^-30, so about one in twenty of its values (exponents -30 to -28 of 60) is dropped.
        if (x > -0x1p-27 && x < 0x1p-27) {
            continue;
        }
        for (int stage = 0; stage < 2; ++stage) {
            const td::DoubleDoubleCosSin e = td::estimate_cos_sin(x, stage);
            // Each estimate is held to the bound it returns with its value, so a bound that is too
            // small fails even when the value would still round correctly.
            const bool ok = mpfr.within(x, true, e.cos_hi, e.cos_lo, e.cos_bound) &&
                            mpfr.within(x, false, e.sin_hi, e.sin_lo, e.sin_bound);
            if (!ok && failures++ < 8) {
                ADD_FAILURE() << "stage " << stage << " at " << hex(x);
            }
        }
    }
}

TEST(TrigStages, WithWidenedBoundsTheLaterStagesGiveTheSameBits)
{
    // Widening the estimates' bounds sends values to the double-double
    // estimate (by 2^20) or to the fixed-point stage (by 2^40), whose
    // results must then be the correctly rounded ones too.
    Mpfr mpfr(53);
    for (const int extra : {20, 40}) {
        int later = 0;
        int failures = 0;
        for (const double x : spread_arguments(4000, 12)) {
            const td::Traced t = td::cos_sin_traced(x, extra);
            const CosSin want = mpfr.rounded(x);
            // Counts cosines and sines separately, up to 8000 for the 4000 arguments. The check
            // after the loop asks that more than half left stage 0; otherwise equal bits would say
            // nothing about the later stages.
            later += (t.cos_stage > 0 ? 1 : 0) + (t.sin_stage > 0 ? 1 : 0);
            if (!same_bits({t.value.cos, t.value.sin}, {want.cos, want.sin}) && failures++ < 8) {
                ADD_FAILURE() << "2^" << extra << " wider, at " << hex(x);
            }
        }
        EXPECT_GT(later, 4000) << "2^" << extra;
    }
}

TEST(TrigStages, TheFixedPointStageDecidesAtEveryPrecision)
{
    Mpfr mpfr(53);
    // Calls the stage directly with a fixed number of limbs. The number is also the seed, so each
    // precision gets arguments of its own.
    for (const int limbs : {3, 6, 12, td::max_limbs}) {
        int failures = 0;
        for (const double x : spread_arguments(300, static_cast<std::uint64_t>(limbs))) {
            if (x > -0x1p-27 && x < 0x1p-27) {
                continue;
            }
            const td::FixedPointCosSin f = td::fixed_point_cos_sin(x, limbs);
            const CosSin want = mpfr.rounded(x);
            // Both flags must be set as well: correct bits from a result that reports itself
            // undecided count as a failure.
            if (!(f.cos_decided && f.sin_decided &&
                  same_bits({f.value.cos, f.value.sin}, {want.cos, want.sin})) &&
                failures++ < 8) {
                ADD_FAILURE() << limbs << " limbs, at " << hex(x);
            }
        }
    }
}

TEST(TrigArguments, SpreadOverTheWholeRange)
{
    CosSinChecker checker;
    for (const double x : spread_arguments(100000, 13)) {
        checker.check(x);
    }
    // The largest magnitude still accepted, in both signs; max_trig_angle itself must throw, as
    // the next test checks.
    for (const double x :
         {std::nextafter(max_trig_angle, 0.0), -std::nextafter(max_trig_angle, 0.0)}) {
        checker.check(x);
    }
    EXPECT_EQ(checker.failures(), 0);
}

TEST(TrigArguments, OutsideTheRangeThrow)
{
    // The limit itself is outside the range on both sides. NaN is listed because every ordered
    // comparison with it is false, so a test of the form x >= limit would let it through.
    for (const double x :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), max_trig_angle, -max_trig_angle, 1e300}) {
        EXPECT_THROW(correctly_rounded_cos_sin(x), std::invalid_argument) << hex(x);
    }
}

// The factors of the other lengths: within 2.5e-16 of cos and sin of
// 2 pi u / n, exact at the quarters, and conjugate under u -> n - u.
TEST(UnitRoot, IsAccurateExactAtTheQuartersAndSymmetric)
{
    mpfr_t angle, c, s;
    mpfr_inits2(200, angle, c, s, static_cast<mpfr_ptr>(nullptr));
    int failures = 0;
    for (const std::uint64_t n : {1ULL, 2ULL, 3ULL, 5ULL, 6ULL, 7ULL, 12ULL, 100ULL, 1000ULL,
                                  1920ULL, 59049ULL, 1000003ULL, 1ULL << 40}) {
        // Keeps the large n affordable: n = 59049 goes in steps of 14 and tries 4218 values of u,
        // while n up to 4096 tries them all.
        const std::uint64_t step = n > 4096 ? n / 4093 : 1;
        for (std::uint64_t u = 0; u < n; u += step) {
            const CosSin f = unit_root(u, n);
            mpfr_const_pi(angle, MPFR_RNDN);
            mpfr_mul_ui(angle, angle, 2, MPFR_RNDN);
            // u and n are at most 2^40 here, so both convert to double exactly and the reference
            // angle takes no error from them.
            mpfr_mul_d(angle, angle, static_cast<double>(u), MPFR_RNDN);
            mpfr_div_d(angle, angle, static_cast<double>(n), MPFR_RNDN);
            mpfr_sin_cos(s, c, angle, MPFR_RNDN);
            mpfr_sub_d(c, c, f.cos, MPFR_RNDN);
            mpfr_sub_d(s, s, f.sin, MPFR_RNDN);
            if (std::abs(mpfr_get_d(c, MPFR_RNDN)) > 2.5e-16 ||
                std::abs(mpfr_get_d(s, MPFR_RNDN)) > 2.5e-16) {
                if (++failures <= 5) {
                    ADD_FAILURE() << "u = " << u << ", n = " << n;
                }
            }
            // u = 0 has no partner, since n - 0 = n is not below n and unit_root refuses it.
            if (u > 0) {
                const CosSin g = unit_root(n - u, n);
                // Exact equality of values, not a tolerance; it lets +0 match -0, which the half
                // turn needs, where f.sin is 0.
                EXPECT_EQ(g.cos, f.cos) << u << " of " << n;
                EXPECT_EQ(g.sin, -f.sin) << u << " of " << n;
            }
        }
        for (std::uint64_t quarter = 0; quarter < 4; ++quarter) {
            // Takes only the quarter turns that fall on a whole u: n = 6 has u = 0 and u = 3, n =
            // 5 only u = 0.
            if ((quarter * n) % 4 == 0) {
                const CosSin f = unit_root(quarter * n / 4, n);
                const double want_cos[] = {1.0, 0.0, -1.0, 0.0};
                const double want_sin[] = {0.0, 1.0, 0.0, -1.0};
                EXPECT_EQ(f.cos, want_cos[quarter]) << n;
                EXPECT_EQ(f.sin, want_sin[quarter]) << n;
                // Picks whichever of the two is zero and asks for +0, because the comparisons
                // above would accept -0.
                EXPECT_FALSE(std::signbit(f.cos == 0.0 ? f.cos : f.sin)) << n;
            }
        }
    }
    mpfr_clears(angle, c, s, static_cast<mpfr_ptr>(nullptr));
    EXPECT_EQ(failures, 0);
    EXPECT_THROW(unit_root(3, 3), std::invalid_argument);
    // 2^40 passes in the loop above, so this pins the limit on n to that very value.
    EXPECT_THROW(unit_root(0, (1ULL << 40) + 1), std::invalid_argument);
}

}  // namespace
}  // namespace latfft::test
