// Every engine path gives the reference path's bits on every 1D length and
// every 2D shape up to 2^23 doubles, and satisfies the transform's identities
// at those sizes. Slow: runs in the optimised build only
// (CTest label bitlock).
#include "fft_identities.hpp"
#include "fft_paths.hpp"

namespace latfft::test {
namespace {

constexpr int largest = 1 << 23;

using FftPathBitLock = EnginePath;

TEST_P(FftPathBitLock, EveryOneDimensionalLength)
{
    Work reused = work_with_table_for(largest);
    for (int n = 2; n <= largest; n *= 2) {
        expect_path_matches_reference(GetParam(), 1, n, false, reused);
    }
}

TEST_P(FftPathBitLock, EveryTwoDimensionalShape)
{
    Work reused = work_with_table_for(largest);
    for (int n1 = 1; n1 <= largest / 2; n1 *= 2) {
        for (int n2 = 2; static_cast<long long>(n1) * n2 <= largest; n2 *= 2) {
            expect_path_matches_reference(GetParam(), n1, n2, true, reused);
        }
    }
}

LATFFT_INSTANTIATE_PATHS(FftPathBitLock);

// Above 16384 doubles the paths are compared with the reference only; these
// identities check the reference (and every other path) on its own.
class FftIdentitiesBitLock : public EnginePath {};

TEST_P(FftIdentitiesBitLock, HoldUpTo2To23Doubles) { expect_identities_up_to(GetParam(), largest); }

INSTANTIATE_TEST_SUITE_P(Paths, FftIdentitiesBitLock, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

}  // namespace
}  // namespace latfft::test
