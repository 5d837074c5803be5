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
int run_leading_stages(int n, double* a, const double* T)
{
    int l = 2;
    if (n > 8) {
        first_radix4_stage(n, a, T);
        l = 8;
        while (4 * l < n) {
            middle_radix4_stage(n, l, a, T);
            l *= 4;
        }
    }
    return l;
}

// Last radix-4 stage of the negative direction, storing conjugates.
void last_radix4_conjugate(int l, double* a)
{
    for (int j = 0; j < l; j += 2) {
        double* A0 = a + j;
        double* A1 = a + j + l;
        double* A2 = a + j + 2 * l;
        double* A3 = a + j + 3 * l;
        const double x0r = A0[0] + A1[0];
        const double x0i = (-A0[1]) - A1[1];
        const double x1r = A0[0] - A1[0];
        const double x1i = (-A0[1]) + A1[1];
        const double x2r = A2[0] + A3[0];
        const double x2i = A2[1] + A3[1];
        const double x3r = A2[0] - A3[0];
        const double x3i = A2[1] - A3[1];
        A0[0] = x0r + x2r;
        A0[1] = x0i - x2i;
        A2[0] = x0r - x2r;
        A2[1] = x0i + x2i;
        A1[0] = x1r - x3i;
        A1[1] = x1i - x3r;
        A3[0] = x1r + x3i;
        A3[1] = x1i + x3r;
    }
}

// Last radix-2 stage of the negative direction, storing conjugates.
void last_radix2_conjugate(int l, double* a)
{
    for (int j = 0; j < l; j += 2) {
        double* A0 = a + j;
        double* A1 = a + j + l;
        const double a0r = A0[0];
        const double a0i = A0[1];
        A0[0] = a0r + A1[0];
        A0[1] = (-a0i) - A1[1];
        A1[0] = a0r - A1[0];
        A1[1] = (-a0i) + A1[1];
    }
}

}  // namespace

void first_radix4_stage(int n, double* a, const double* twiddle_table)
{
    radix4_stage<false>(n, 2, a, twiddle_table);
}

void middle_radix4_stage(int n, int l, double* a, const double* twiddle_table)
{
    radix4_stage<false>(n, l, a, twiddle_table);
}

void butterfly_passes(int n, double* a, const double* twiddle_table)
{
    const int l = run_leading_stages(n, a, twiddle_table);
    if (4 * l == n) {
        radix4_stage<false>(n, l, a, twiddle_table);  // group 0 only
    } else {
        for (int j = 0; j < l; j += 2) {
            radix2_butterfly(a + j, a + j + l);
        }
    }
}

void butterfly_passes_conjugate(int n, double* a, const double* twiddle_table)
{
    const int l = run_leading_stages(n, a, twiddle_table);
    if (4 * l == n) {
        last_radix4_conjugate(l, a);
    } else {
        last_radix2_conjugate(l, a);
    }
}

void reference_complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    if (n > 4LL * int_work[0]) {
        make_twiddles(n >> 2, int_work, twiddle_table);
    }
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
