// One-dimensional transform: bit-reversal, then radix-4 stages of span
// 2, 8, 32, ... doubles, ending in one radix-4 or radix-2 stage.
//
// One set of stages serves both directions: the negative direction conjugates
// the data in the permutation and again in its last stage, so its result is
// the conjugate of the positive transform of the conjugated input.
#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft {
namespace fft_detail {
namespace {

// Span l of the last stage, after running every stage before it.
int run_leading_stages(int n, double* a, const double* table)
{
    int l = 2;
    while (4 * l < n) {
        radix4_stage<false>(n, l, a, table);
        l *= 4;
    }
    return l;
}

void butterfly_passes(int n, double* a, const double* table)
{
    const int l = run_leading_stages(n, a, table);
    if (4 * l == n) {
        radix4_stage<false>(n, l, a, table);  // group 0 only
    } else {
        for (int j = 0; j < l; j += 2) {
            pair_at(a + j, a + j + l, Radix2{});
        }
    }
}

// The same stages, the last one storing conjugates.
void butterfly_passes_conjugate(int n, double* a, const double* table)
{
    const int l = run_leading_stages(n, a, table);
    if (4 * l == n) {
        for (int j = 0; j < l; j += 2) {
            quad_at(a + j, a + j + l, a + j + 2 * l, a + j + 3 * l, Radix4Conjugate{});
        }
    } else {
        for (int j = 0; j < l; j += 2) {
            pair_at(a + j, a + j + l, Radix2Conjugate{});
        }
    }
}

}  // namespace

void reference_complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    ensure_twiddles(n, int_work, twiddle_table);
    if (n > 4) {
        if (direction >= 0) {
            bit_reverse(n, int_work + 2, a);
            butterfly_passes(n, a, twiddle_table);
        } else {
            bit_reverse_conjugate(n, int_work + 2, a);
            butterfly_passes_conjugate(n, a, twiddle_table);
        }
    } else if (n == 4) {
        butterfly_passes(4, a, twiddle_table);  // (x0 + x1, x0 - x1) in both directions
    }
    // n = 2: the one-point transform is the identity.
}

}  // namespace fft_detail
}  // namespace latfft
