// Twiddle table and bit-reversal permutations.
//
// The permutations never reverse the bits of each index. They build a short
// offset table (about sqrt(n/2) entries) with offsets[k] = l * rev(k) and visit
// each pair of indices j < k of that table once, which covers every pair of
// points that trade places.
#include <cstring>
#include <utility>

#include "fft/fft_detail.hpp"
#include "fft/trig.hpp"

namespace latfft::fft_detail {
namespace {

void swap_points(double* a, int p, int q)
{
    std::swap(a[p], a[q]);
    std::swap(a[p + 1], a[q + 1]);
}

// Point p becomes conj(old point q), point q becomes conj(old point p).
void swap_conjugate(double* a, int p, int q)
{
    const double pr = a[p];
    const double pi = a[p + 1];
    a[p] = a[q];
    a[p + 1] = -a[q + 1];
    a[q] = pr;
    a[q + 1] = -pi;
}

void conjugate(double* a, int p) { a[p + 1] = -a[p + 1]; }

// The exchanges of bit_reverse, with offsets already built for this length.
void permute_points(const OffsetTable& t, const int* offsets, double* a)
{
    const bool middle_bit = 4 * t.m == t.l;  // odd number of index bits
    const int mid = 2 * t.m;
    for (int k = 1; k < t.m; ++k) {
        for (int j = 0; j < k; ++j) {
            const int p = 2 * j + offsets[k];
            const int q = 2 * k + offsets[j];
            swap_points(a, p, q);
            if (middle_bit) {
                swap_points(a, p + mid, q + mid);
            }
        }
    }
}

// A point moved as one 16-byte unit (copied whole with memcpy, so cppcheck
// sees r never read).
struct PointBits {
    double r, i;  // cppcheck-suppress unusedStructMember
};

constexpr std::size_t tile = 8;

// Exchanges tile (kb, jb) of the offset table: point X[k][j] at
// 2(jb + j) + offsets[kb + k] with Y[j][k] at 2(kb + k) + offsets[jb + j]
// (both + shift), for k, j < b. Every point of both tiles is read before any
// is written: partners often lie a multiple of 4 KiB apart, and interleaved
// loads and stores at such distances stall on false store-to-load aliasing.
// On the diagonal (kb == jb) the two tiles are one, transposed in place.
template <bool Conjugate, std::size_t b>
void exchange_tiles(double* a, const int* offsets, int kb, int jb, int shift)
{
    constexpr int n_b = static_cast<int>(b);
    PointBits x[b][b];
    PointBits y[b][b];
    for (int k = 0; k < n_b; ++k) {
        std::memcpy(x[k], a + shift + offsets[kb + k] + 2 * jb, sizeof x[k]);
    }
    const bool diagonal = kb == jb;
    if (!diagonal) {
        for (int j = 0; j < n_b; ++j) {
            std::memcpy(y[j], a + shift + offsets[jb + j] + 2 * kb, sizeof y[j]);
        }
    }
    const PointBits(&from_y)[b][b] = diagonal ? x : y;
    for (int k = 0; k < n_b; ++k) {
        double* row = a + shift + offsets[kb + k] + 2 * jb;
        for (int j = 0; j < n_b; ++j) {
            PointBits z = from_y[j][k];
            if constexpr (Conjugate) {
                z.i = -z.i;
            }
            std::memcpy(row + 2 * j, &z, sizeof z);
        }
    }
    if (!diagonal) {
        for (int j = 0; j < n_b; ++j) {
            double* row = a + shift + offsets[jb + j] + 2 * kb;
            for (int k = 0; k < n_b; ++k) {
                PointBits z = x[k][j];
                if constexpr (Conjugate) {
                    z.i = -z.i;
                }
                std::memcpy(row + 2 * k, &z, sizeof z);
            }
        }
    }
}

template <bool Conjugate, std::size_t b>
void permute_tiles_of(const OffsetTable& t, const int* offsets, double* a, int row0, int row1)
{
    constexpr int n_b = static_cast<int>(b);
    const bool middle_bit = 4 * t.m == t.l;
    for (int kb = row0 * n_b; kb < row1 * n_b; kb += n_b) {
        for (int jb = 0; jb <= kb; jb += n_b) {
            exchange_tiles<Conjugate, b>(a, offsets, kb, jb, 0);
            if (middle_bit) {
                exchange_tiles<Conjugate, b>(a, offsets, kb, jb, 2 * t.m);
            }
        }
    }
}

// Tiles of 8 x 8 points, or the whole table when it is smaller.
template <bool Conjugate>
void permute_tiles(const OffsetTable& t, const int* offsets, double* a, int row0, int row1)
{
    switch (t.m) {
    case 1: permute_tiles_of<Conjugate, 1>(t, offsets, a, row0, row1); break;
    case 2: permute_tiles_of<Conjugate, 2>(t, offsets, a, row0, row1); break;
    case 4: permute_tiles_of<Conjugate, 4>(t, offsets, a, row0, row1); break;
    default: permute_tiles_of<Conjugate, tile>(t, offsets, a, row0, row1); break;
    }
}

}  // namespace

// offsets[0] = 0; while factor * m < l: halve l and append offsets[0..m) + l.
OffsetTable build_offsets(int length, int factor, int* offsets)
{
    offsets[0] = 0;
    int l = length;
    int m = 1;
    while (factor * m < l) {
        l >>= 1;
        for (int j = 0; j < m; ++j) {
            offsets[m + j] = offsets[j] + l;
        }
        m <<= 1;
    }
    return {m, l};
}

int blocked_tile_rows(const OffsetTable& t)
{
    return t.m < static_cast<int>(tile) ? 1 : t.m / static_cast<int>(tile);
}

void blocked_bit_reverse_tiles(const OffsetTable& t, const int* offsets, double* a,
                               Conjugation conjugation, int row0, int row1)
{
    if (conjugation == Conjugation::conjugate) {
        permute_tiles<true>(t, offsets, a, row0, row1);
    } else {
        permute_tiles<false>(t, offsets, a, row0, row1);
    }
}

void blocked_bit_reverse(int n, int* offsets, double* a, Conjugation conjugation)
{
    // Point j + M rev(k) (+ m for the middle bit) trades places with
    // k + M rev(j); in doubles these are 2j + offsets[k] and 2k + offsets[j].
    const OffsetTable t = build_offsets(n, 4, offsets);
    blocked_bit_reverse_tiles(t, offsets, a, conjugation, 0, blocked_tile_rows(t));
}

void make_twiddles(int nt, int* int_work, double* twiddle_table)
{
    int_work[0] = nt;
    int_work[1] = 1;
    if (nt <= 2) {
        return;  // transforms of up to 8 doubles read no twiddle factor
    }
    double* w = twiddle_table;
    const int h = nt >> 1;
    // Every factor is the correctly rounded cosine or sine of its angle
    // j * delta (trig.hpp): the same bits whatever the C library or CPU.
    const double delta = quarter_pi / h;
    w[0] = 1.0;
    w[1] = 0.0;
    // Both parts of the 45-degree entry come from one cosine.
    w[h] = correctly_rounded_cos_sin(h * delta).cos;
    w[h + 1] = w[h];
    // Each cosine and sine fills the entry of angle j*delta and, as
    // (sine, cosine), its mirror image about 45 degrees.
    for (int j = 2; j <= h - 2; j += 2) {
        const CosSin f = correctly_rounded_cos_sin(j * delta);
        const double x = f.cos;
        const double y = f.sin;
        w[j] = x;
        w[j + 1] = y;
        w[nt - j] = y;
        w[nt - j + 1] = x;
    }
    // Stored in bit-reversed order, the first half of the table is the table
    // of the next smaller size: one table serves every smaller transform.
    bit_reverse(nt, int_work + 2, w);
}

void bit_reverse(int n, int* offsets, double* a)
{
    const OffsetTable t = build_offsets(n, 4, offsets);
    permute_points(t, offsets, a);
}

void bit_reverse_conjugate(int n, int* offsets, double* a)
{
    const OffsetTable t = build_offsets(n, 8, offsets);
    const int s = 2 * t.m;
    if (8 * t.m == t.l) {  // two middle bits
        for (int k = 0; k < t.m; ++k) {
            for (int j = 0; j < k; ++j) {
                const int p = 2 * j + offsets[k];
                const int q = 2 * k + offsets[j];
                swap_conjugate(a, p, q);
                swap_conjugate(a, p + s, q + 2 * s);
                swap_conjugate(a, p + 2 * s, q + s);
                swap_conjugate(a, p + 3 * s, q + 3 * s);
            }
            const int d = 2 * k + offsets[k];
            conjugate(a, d);
            swap_conjugate(a, d + s, d + 2 * s);
            conjugate(a, d + 3 * s);
        }
    } else {  // one middle bit
        conjugate(a, 0);
        conjugate(a, s);
        for (int k = 1; k < t.m; ++k) {
            for (int j = 0; j < k; ++j) {
                const int p = 2 * j + offsets[k];
                const int q = 2 * k + offsets[j];
                swap_conjugate(a, p, q);
                swap_conjugate(a, p + s, q + s);
            }
            const int d = 2 * k + offsets[k];
            conjugate(a, d);
            conjugate(a, d + s);
        }
    }
}

void bit_reverse_in_rows(int n1, int n2, int* offsets, double* const* a)
{
    const OffsetTable t = build_offsets(n2, 4, offsets);
    for (int r = 0; r < n1; ++r) {
        permute_points(t, offsets, a[r]);
    }
}

void row_order_offsets(int n1, int* offsets) { build_offsets(n1, 2, offsets); }

// Through a small buffer, in chunks that stay in L1, with the C library's
// copies (which use the widest moves the CPU has).
void swap_rows(double* r, double* s, int n2)
{
    constexpr int chunk = 256;
    double buffer[chunk];
    for (int p = 0; p < n2; p += chunk) {
        const auto bytes =
            static_cast<std::size_t>(n2 - p < chunk ? n2 - p : chunk) * sizeof(double);
        std::memcpy(buffer, r + p, bytes);
        std::memcpy(r + p, s + p, bytes);
        std::memcpy(s + p, buffer, bytes);
    }
}

void bit_reverse_row_order(int n1, int n2, int* offsets, double* const* a)
{
    const OffsetTable t = build_offsets(n1, 2, offsets);
    const bool middle_bit = 2 * t.m == t.l;
    for (int k = 1; k < t.m; ++k) {
        for (int j = 0; j < k; ++j) {
            const int r = j + offsets[k];
            const int s = k + offsets[j];
            swap_rows(a[r], a[s], n2);
            if (middle_bit) {
                swap_rows(a[r + t.m], a[s + t.m], n2);
            }
        }
    }
}

}  // namespace latfft::fft_detail
