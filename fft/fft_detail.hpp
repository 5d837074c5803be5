// Internal operations of the FFT engine, exposed for tests and for other
// implementations of the same stages. Not part of the public interface.
//
// Sizes are in doubles unless stated otherwise. `offsets` is int_work advanced
// by two elements. Nothing here checks its arguments.
#pragma once

namespace latfft::fft_detail {

// Builds the twiddle table of nt doubles: sets int_work[0] = nt and
// int_work[1] = 1, and for nt > 2 writes the first-quadrant factors into
// twiddle_table in bit-reversed order of their angle (using int_work[2...] as
// the offset table of that permutation).
void make_twiddles(int nt, int* int_work, double* twiddle_table);

// The offset table of the permutations: offsets[0] = 0, l = length, m = 1;
// while factor * m < l: halve l, append offsets[0..m) + l, double m.
// For a power-of-two length, offsets[k] = l * rev(k) (rev over log2(m) bits).
struct OffsetTable {
    int m;  // entries set
    int l;  // final value of the halved length
};
OffsetTable build_offsets(int length, int factor, int* offsets);

// Puts the n/2 points of `a` into bit-reversed order.
void bit_reverse(int n, int* offsets, double* a);

// The same permutation, conjugating every point once; requires n >= 4.
void bit_reverse_conjugate(int n, int* offsets, double* a);

// The permutation of bit_reverse (and with `with_conjugation` that of
// bit_reverse_conjugate), taking the exchanges in small square tiles of the
// offset table so that both sides of each tile stay in cache. n >= 4;
// offsets needs the length bit_reverse needs.
void blocked_bit_reverse(int n, int* offsets, double* a, bool with_conjugation);

// Stages of the one-dimensional transform (data already bit-reversed).
void butterfly_passes(int n, double* a, const double* twiddle_table);
void butterfly_passes_conjugate(int n, double* a, const double* twiddle_table);
void first_radix4_stage(int n, double* a, const double* twiddle_table);
void middle_radix4_stage(int n, int l, double* a, const double* twiddle_table);

// Permutations of the two-dimensional transform: the points of every row,
// then the rows themselves (n1 rows of n2 doubles).
void bit_reverse_in_rows(int n1, int n2, int* offsets, double* const* a);
void bit_reverse_row_order(int n1, int n2, int* offsets, double* const* a);

// The offsets bit_reverse_row_order builds and leaves, without moving rows.
void row_order_offsets(int n1, int* offsets);

// Stages along every row and across the rows, for direction >= 0 and < 0.
void row_butterfly_passes(int n1, int n2, double* const* a, const double* twiddle_table);
void column_butterfly_passes(int n1, int n2, double* const* a, const double* twiddle_table);
void row_butterfly_passes_negative(int n1, int n2, double* const* a, const double* twiddle_table);
void column_butterfly_passes_negative(int n1, int n2, double* const* a,
                                      const double* twiddle_table);

}  // namespace latfft::fft_detail
