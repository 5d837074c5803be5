// Two-dimensional transform over a row table: bit-reverse the points of every
// row, then the rows; then the stages along every row and across the rows.
// Rows and columns each take the power-of-two plan of their length under the
// conjugate_factors policy (power_of_two_plan.hpp), run by the reference
// runner (simd/reference_stages.hpp).
//
// Unlike the one-dimensional transform, the direction is not handled by
// conjugating the data: the negative direction's butterflies multiply by the
// conjugated factors (and by -i instead of +i). In the column pass the
// elements of the sequence are whole rows, and every butterfly is applied at
// every column position.
#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/simd/reference_stages.hpp"

namespace latfft::fft_detail {

void reference_complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                              double* twiddle_table)
{
    // The table must serve the longer of the two transforms, counted in doubles.
    ensure_twiddles(2 * n1 < n2 ? n2 : 2 * n1, int_work, twiddle_table);
    const PowerOfTwoPlan rows = power_of_two_plan(n2 / 2, SignPolicy::conjugate_factors, direction);
    const PowerOfTwoPlan columns = power_of_two_plan(n1, SignPolicy::conjugate_factors, direction);
    // Each permutation is left out where it would be the identity.
    if (rows.permutation() != PermutationKind::none) {
        bit_reverse_in_rows(n1, n2, int_work + 2, a);
    }
    if (columns.permutation() != PermutationKind::none) {
        bit_reverse_row_order(n1, n2, int_work + 2, a);
    }
    with_factor_signs(rows, [&](auto negative) {
        constexpr bool Negative = decltype(negative)::value;
        for (int r = 0; r < n1; ++r) {
            run_reference_stages<Negative>(rows, PointRun{a[r]}, twiddle_table);
        }
        run_reference_stages<Negative>(columns, RowColumns{a, n2}, twiddle_table);
    });
}

}  // namespace latfft::fft_detail
