// The forward real-input transform with the split fused into the half
// transform's last pass, on the paths whose short kernels hold four-lane
// vectors (V4): the n/2 points of the half transform stay in the registers
// of its kernel (register_blocks.hpp), and the split (real_split_detail.hpp)
// runs on them there before the one store of the spectrum.
//
// Each vector holds four consecutive points k .. k + 3 of the half transform
// Z (m points). Point k's partner Z[m - k] comes from the two vectors that
// hold m - k - 3 .. m - k + 1, lanes exchanged in registers (mirrored), so
// every point of the spectrum is one forward_point of its own:
//   X[k] from (Z[k], Z[m - k]) with (c_k, s_k)            for 1 <= k <= m/2,
//   X[k] from (Z[k], Z[m - k]) with (-c_{m-k}, s_{m-k})   for m/2 < k < m,
// which are the split loop's two formulas (real_fft.cpp) on the same points
// with the same factors, so the results keep their bits; X[0] and X[m] take
// split_own_ends' sums of Z[0]. The lane of point 0 runs the formula too on
// a point that is not its partner, and is overwritten.
//
// A path's file includes this after choosing its vector types:
//
//   const RealSplitEntries avx_real_split = fused_split_entries<V4, V4>();
//
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <cstddef>

#include "fft/real_split_detail.hpp"
#include "fft/simd/engine.hpp"
#include "fft/simd/real_split.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Lane j holds point 4 - j of the eight points in a (points 0 .. 3) and b
// (points 4 .. 7): (b0, a3, a2, a1), the partners of the four points that
// mirror them.
LATFFT_INLINE inline V4 mirrored(V4 a, V4 b)
{
#ifdef __AVX512VL__
    // One two-source permute (AVX-512VL), where AVX takes three shuffles.
    return {_mm256_permutex2var_pd(a.v, _mm256_setr_epi64x(4, 3, 2, 1), b.v)};
#else
    const __m256d b_low_a_high = _mm256_permute2f128_pd(b.v, a.v, 0x30);  // b0 b1 a2 a3
    const __m256d a_swapped = _mm256_permute2f128_pd(a.v, a.v, 0x01);     // a2 a3 a0 a1
    return {_mm256_shuffle_pd(b_low_a_high, a_swapped, 0b1010)};
#endif
}
LATFFT_INLINE inline Point<V4> mirrored(const Point<V4>& a, const Point<V4>& b)
{
    return {mirrored(a.r, b.r), mirrored(a.i, b.i)};
}

// The spectrum's points k .. k + 3 (k a multiple of 4 below M) from the half
// transform's z (the same points) and their partners, stored at a. The
// factors of lane j: the split table's entry k + j up to M/2, and the
// entry M - k - j with its cosine negated beyond. k is a constant once the
// callers' loops are unrolled.
template <int M>
LATFFT_INLINE inline void split_four(int k, const Point<V4>& z, const Point<V4>& partner,
                                     const double* table, int stride, V4 half, double* a)
{
    V4 c, s;
    if (k < M / 2) {
        V4::load_strided(table + 2 * k * stride, stride, c, s);
    } else {
        V4::load_strided(table + 2 * (M - k - 3) * stride, stride, c, s);
        c = V4::reversed(c);
        s = V4::reversed(s);
        const V4 negated = -c;
        // Point M/2 is its own partner: the first formula, c as it is.
        c = k == M / 2 ? V4{_mm256_blend_pd(negated.v, c.v, 0b0001)} : negated;
    }
    V4 xr, xi;
    forward_point(z.r, z.i, partner.r, partner.i, c, s, half, xr, xi);
    V4::store_consecutive(a + 2 * k, xr, xi);
}

// X[0] and X[M] from Z[0] (lane 0 of z0), after the vectors' stores.
template <int M>
LATFFT_INLINE inline void split_ends(double z0r, double z0i, double* a)
{
    a[0] = z0r + z0i;
    a[1] = 0.0;
    a[2 * M] = z0r - z0i;
    a[2 * M + 1] = 0.0;
}

// rfft of 64 values: the half transform of 32 points as whole_32_points
// leaves it in registers, then the split on them.
template <bool Negative>
__attribute__((flatten)) void forward_64_values(const double* src, double* a, Conjugation c,
                                                Conjugation last, const double* twiddles,
                                                const double* table, int stride)
{
    constexpr int m = 32;
    Point<V4> x0, x1, x2, x3, y0, y1, y2, y3;  // points 0 .. 15 and 16 .. 31
    whole_32_registers<V4, Negative>(src, c, last, twiddles, x0, x1, x2, x3, y0, y1, y2, y3);
    const double z0r = _mm256_cvtsd_f64(x0.r.v), z0i = _mm256_cvtsd_f64(x0.i.v);
    const V4 half = V4::broadcast(0.5);
    // The partners of points 4v .. 4v + 3 are in the vectors of 28 - 4v and
    // 32 - 4v; for v = 0 the second is taken as x0 (its lane serves point 0).
    split_four<m>(0, x0, mirrored(y3, x0), table, stride, half, a);
    split_four<m>(4, x1, mirrored(y2, y3), table, stride, half, a);
    split_four<m>(8, x2, mirrored(y1, y2), table, stride, half, a);
    split_four<m>(12, x3, mirrored(y0, y1), table, stride, half, a);
    split_four<m>(16, y0, mirrored(x3, y0), table, stride, half, a);
    split_four<m>(20, y1, mirrored(x2, x3), table, stride, half, a);
    split_four<m>(24, y2, mirrored(x1, x2), table, stride, half, a);
    split_four<m>(28, y3, mirrored(x0, x1), table, stride, half, a);
    split_ends<m>(z0r, z0i, a);
}

// rfft of 128 values: the same on the 64 points whole_64_points leaves in
// x (points 4v .. 4v + 3 in x[v / 4][v % 4]).
template <bool Negative>
__attribute__((flatten)) void forward_128_values(const double* src, double* a, Conjugation c,
                                                 Conjugation last, const double* twiddles,
                                                 const double* table, int stride)
{
    constexpr int m = 64;
    Point<V4> x[4][4];
    whole_64_registers<V4, Negative>(src, c, last, twiddles, x);
    const double z0r = _mm256_cvtsd_f64(x[0][0].r.v), z0i = _mm256_cvtsd_f64(x[0][0].i.v);
    const V4 half = V4::broadcast(0.5);
    // As forward_64_values: vector 0's second partner vector taken as its
    // own. Vectors v and 16 - v together, so that each step frees the
    // vectors no later one reads.
    const auto split_vector = [&](int v) LATFFT_INLINE {
        const int up = 15 - v, down = (16 - v) % 16;
        split_four<m>(4 * v, x[v / 4][v % 4], mirrored(x[up / 4][up % 4], x[down / 4][down % 4]),
                      table, stride, half, a);
    };
    split_vector(0);
#pragma GCC unroll 7
    for (int v = 1; v < 8; ++v) {
        split_vector(v);
        split_vector(16 - v);
    }
    split_vector(8);
    split_ends<m>(z0r, z0i, a);
}

// RealSplitEntries::fused_forward: 64 and 128 values (the short kernels of
// 32 and 64 points, as wide_complex_fft_from takes them forward).
bool fused_forward(std::size_t n, const double* src, double* a, int* int_work,
                   double* twiddle_table, const double* table, std::size_t stride)
{
    if (n != 64 && n != 128) {
        return false;
    }
    const int doubles = static_cast<int>(n);
    ensure_twiddles(doubles, int_work, twiddle_table);
    const auto [plan, c, last] = one_dimensional_plan(doubles, -1);
    const int s = static_cast<int>(stride);
    if (n == 64) {
        forward_64_values<false>(src, a, c, last, twiddle_table, table, s);
    } else {
        forward_128_values<false>(src, a, c, last, twiddle_table, table, s);
    }
    return true;
}

template <class VW, class VN>
constexpr RealSplitEntries fused_split_entries()
{
    RealSplitEntries e = real_split_entries<VW, VN>();
    e.fused_forward = &fused_forward;
    return e;
}

}  // namespace
}  // namespace latfft::fft_detail
