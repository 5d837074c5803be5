// One-dimensional transform: the power-of-two plan of n/2 points under the
// conjugate_data policy (power_of_two_plan.hpp states the stages), run by
// the reference runner (simd/reference_stages.hpp).
//
// One set of stages serves both directions: the negative direction conjugates
// the data in the permutation and again in its last stage, so its result is
// the conjugate of the positive transform of the conjugated input.
#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/simd/reference_stages.hpp"

namespace latfft::fft_detail {

void reference_complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    ensure_twiddles(n, int_work, twiddle_table);
    const PowerOfTwoPlan plan = power_of_two_plan(n / 2, SignPolicy::conjugate_data, direction);
    if (plan.permutation() == PermutationKind::bit_reverse) {
        bit_reverse(n, int_work + 2, a);
    } else if (plan.permutation() == PermutationKind::bit_reverse_conjugate) {
        bit_reverse_conjugate(n, int_work + 2, a);
    }
    // conjugate_data never conjugates the factors.
    run_reference_stages<false>(plan, PointRun{a}, twiddle_table);
}

}  // namespace latfft::fft_detail
