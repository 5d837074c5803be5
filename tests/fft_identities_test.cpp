// The reference-free identities on every path, on the sizes that run
// quickly in any build (the bitlock label takes them to 2^23 doubles).
#include "fft_identities.hpp"
#include "fft_paths.hpp"

namespace latfft::test {
namespace {

class FftIdentities : public EnginePath {};

TEST_P(FftIdentities, HoldUpTo16384Doubles) { expect_identities_up_to(GetParam(), 1 << 14); }

INSTANTIATE_TEST_SUITE_P(Paths, FftIdentities, ::testing::ValuesIn(fft_detail::all_paths),
                         path_test_name);

}  // namespace
}  // namespace latfft::test
