// Two-dimensional transform over a row table: bit-reverse the points of every
// row, then the rows; then stages along every row and across the rows.
//
// Unlike the one-dimensional transform, the direction is not handled by
// conjugating the data: each pass has a variant that multiplies by the
// conjugated factors (and by -i instead of +i) for the negative direction.
// In the column pass the elements of the sequence are whole rows, and every
// butterfly is applied at every column position.
#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft {
namespace fft_detail {
namespace {

// Stages along every row, then across the rows, for direction >= 0 (Negative
// false) and < 0.
template <bool Negative>
void row_passes(int n1, int n2, double* const* a, const double* table)
{
    for (int r = 0; r < n1; ++r) {
        double* row = a[r];
        int l = 2;
        while (2 * l < n2) {
            radix4_stage<Negative>(n2, l, row, table);
            l *= 4;
        }
        if (l < n2) {
            for (int j = 0; j < l; j += 2) {
                pair_at(row + j, row + j + l, Radix2{});
            }
        }
    }
}

template <bool Negative, Group G>
void column_group(int n2, int row0, int l, double* const* a, const Twiddles<double>& w, double c)
{
    for (int j = row0; j < row0 + l; ++j) {
        double* r0 = a[j];
        double* r1 = a[j + l];
        double* r2 = a[j + 2 * l];
        double* r3 = a[j + 3 * l];
        for (int p = 0; p < n2; p += 2) {
            butterfly_at<Negative, G>(r0 + p, r1 + p, r2 + p, r3 + p, w, c);
        }
    }
}

// Radix-4 stage of span l rows: groups of 4l rows.
template <bool Negative>
void column_radix4_stage(int n1, int n2, int l, double* const* a, const double* table)
{
    const int groups = n1 / (4 * l);
    for (int g = 0; g < groups; ++g) {
        with_group(g, table, [&](auto kind, const Twiddles<double>& w, double c) LATFFT_INLINE {
            column_group<Negative, decltype(kind)::value>(n2, 4 * l * g, l, a, w, c);
        });
    }
}

template <bool Negative>
void column_passes(int n1, int n2, double* const* a, const double* table)
{
    int l = 1;
    while (2 * l < n1) {
        column_radix4_stage<Negative>(n1, n2, l, a, table);
        l *= 4;
    }
    if (l < n1) {
        for (int j = 0; j < l; ++j) {
            double* r0 = a[j];
            double* r1 = a[j + l];
            for (int p = 0; p < n2; p += 2) {
                pair_at(r0 + p, r1 + p, Radix2{});
            }
        }
    }
}

}  // namespace

void reference_complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                              double* twiddle_table)
{
    // The table must serve the longer of the two transforms, counted in doubles.
    ensure_twiddles(2 * n1 < n2 ? n2 : 2 * n1, int_work, twiddle_table);
    // Each permutation is left out where it would be the identity.
    if (n2 > 4) {
        bit_reverse_in_rows(n1, n2, int_work + 2, a);
    }
    if (n1 > 2) {
        bit_reverse_row_order(n1, n2, int_work + 2, a);
    }
    if (direction < 0) {
        row_passes<true>(n1, n2, a, twiddle_table);
        column_passes<true>(n1, n2, a, twiddle_table);
    } else {
        row_passes<false>(n1, n2, a, twiddle_table);
        column_passes<false>(n1, n2, a, twiddle_table);
    }
}

}  // namespace fft_detail
}  // namespace latfft
