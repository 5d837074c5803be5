// correctly_rounded_cos_sin against MPFR over every factor the tables can
// hold up to 2^23 doubles, and the chirp of large lengths. Slow: CTest label
// bitlock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "trig_support.hpp"

namespace latfft::test {
namespace {

constexpr int largest_table = 1 << 23;

TEST(TrigFactorsBitLock, EveryTwiddleFactorUpTo2To23Doubles)
{
    // The largest table against MPFR, entry by entry; each smaller table is
    // the first part of the larger one as stored (bit-reversed order), and
    // its angles j * (p / (nt/2)) are exactly those of the larger table.
    expect_twiddle_table_correctly_rounded(largest_table);
    std::vector<int> iw(
        static_cast<std::size_t>(fft_detail::int_work_length_for_points(2LL * largest_table)));
    std::vector<double> big(largest_table);
    fft_detail::make_twiddles(largest_table, iw.data(), big.data());
    for (int nt = 4; nt < largest_table; nt *= 2) {
        std::vector<double> w(static_cast<std::size_t>(nt));
        fft_detail::make_twiddles(nt, iw.data(), w.data());
        EXPECT_EQ(std::memcmp(w.data(), big.data(), w.size() * sizeof(double)), 0)
            << "table of " << nt << " doubles";
    }
}

TEST(TrigFactorsBitLock, EverySplitAngleUpTo2To23Values)
{
    CosSinChecker checker;
    expect_split_angles_correctly_rounded(std::size_t{1} << 23, checker);
    EXPECT_EQ(checker.count(), (1 << 20) + 1);
}

TEST(TrigFactorsBitLock, EveryChirpAngleOfLargeLengths)
{
    // Primes, 5-smooth and mixed lengths above 2^16.
    CosSinChecker checker;
    for (const std::size_t n : {65537, 100000, 1000003, 1259712}) {
        expect_chirp_angles_correctly_rounded(n, checker);
    }
    EXPECT_EQ(checker.failures(), 0);
}

}  // namespace
}  // namespace latfft::test
