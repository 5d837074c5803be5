// Internal operations of the FFT engine that more than one of its files
// share: the twiddle table, the offset table and the permutations that the
// reference and wide paths both use. Tests call them too. Not part of the
// public interface.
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

// Rebuilds the table when the one held (int_work[0]) cannot serve a
// transform of n doubles; the table of nt doubles serves n up to 4 nt.
inline void ensure_twiddles(int n, int* int_work, double* twiddle_table)
{
    if (n > 4LL * int_work[0]) {
        make_twiddles(n >> 2, int_work, twiddle_table);
    }
}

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

// Whether a permutation also conjugates every point it moves.
enum class Conjugation { none, conjugate };

// The permutation of bit_reverse (and with Conjugation::conjugate that of
// bit_reverse_conjugate), taking the exchanges in small square tiles of the
// offset table so that both sides of each tile stay in cache. n >= 4;
// offsets needs the length bit_reverse needs.
void blocked_bit_reverse(int n, int* offsets, double* a, Conjugation conjugation);

// The tiles of blocked_bit_reverse in tile rows [row0, row1) of the offset
// table t = build_offsets(n, 4, offsets), built beforehand: tile rows are
// independent, and together they are the whole permutation.
int blocked_tile_rows(const OffsetTable& t);
void blocked_bit_reverse_tiles(const OffsetTable& t, const int* offsets, double* a,
                               Conjugation conjugation, int row0, int row1);

// Permutations of the two-dimensional transform: the points of every row,
// then the rows themselves (n1 rows of n2 doubles).
void bit_reverse_in_rows(int n1, int n2, int* offsets, double* const* a);
void bit_reverse_row_order(int n1, int n2, int* offsets, double* const* a);

// The offsets bit_reverse_row_order builds and leaves, without moving rows.
void row_order_offsets(int n1, int* offsets);

// Exchanges the n2 doubles of two rows.
void swap_rows(double* r, double* s, int n2);

}  // namespace latfft::fft_detail
