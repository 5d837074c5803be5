// The split of the real-input transforms (real_fft.hpp states it): the
// formulas of one point, written once for any value type T with +, - and *
// (double, or a SIMD vector of several points each doing the scalar
// operations), and the wide paths' loops over a row of points.
//
// Every operation is written out and kept in the order real_fft.hpp states;
// each product is rounded before it is added (no FMA): results must match
// bit for bit, including the signs of zeros.
//
// Internal linkage, as radix4_detail.hpp explains: the paths compiled for
// wider instruction sets each keep their own copy.
#pragma once

#include <cstddef>

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// The forward formula: X from A, B and the entry (c, s); `half` is 0.5.
template <typename T>
void forward_point(T ar, T ai, T br, T bi, T c, T s, T half, T& xr, T& xi)
{
    const T er = ar + br, ei = ai - bi, o_r = ai + bi, o_i = br - ar;
    const T tr = c * o_r + s * o_i, ti = c * o_i - s * o_r;
    xr = half * (er + tr);
    xi = half * (ei + ti);
}

// The inverse formula: Z from A, B and the entry (c, s).
template <typename T>
void inverse_point(T ar, T ai, T br, T bi, T c, T s, T& zr, T& zi)
{
    const T er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
    const T tr = c * dr - s * di, ti = c * di + s * dr;
    zr = er - ti;
    zi = ei + tr;
}

}  // namespace

// The split's loops on a path's widest vectors (simd/real_split.hpp), over
// rows of interleaved points; `table` holds (c_k, s_k) at doubles
// 2 k stride. Each starts at k = 1, does as many points as its vectors take
// (simd/real_split.hpp), and returns the first k it left for the caller.
//   split: in place, X_a[k] from (Z_a[k], Z_b[m-k]) and X_b[m-k] from
//     (Z_b[m-k], Z_a[k]) with (-c, s), for k up to `last` (m/2 when a == b).
//   combine: z[k] from (a[k], b[m-k]) and z[m-k] from (a[m-k], b[k]) with
//     (-c, s), for k up to m/2; z is neither a nor b.
struct RealSplitEntries {
    std::size_t (*split)(double* a, double* b, std::size_t m, std::size_t last, const double* table,
                         std::size_t stride);
    std::size_t (*combine)(const double* a, const double* b, double* z, std::size_t m,
                           const double* table, std::size_t stride);
    // The whole forward transform of the n real values at src (a power of
    // two) into the n/2 + 1 points at a, the split done in the registers of
    // the half transform's last pass (simd/real_fused.hpp), with the bits of
    // the half transform followed by the split; false, touching nothing, for
    // an n the path has no such kernel for. Null where it has none at all.
    bool (*fused_forward)(std::size_t n, const double* src, double* a, int* int_work,
                          double* twiddle_table, const double* table, std::size_t stride);
};

#if LATFFT_HAVE_X86_PATHS
extern const RealSplitEntries sse2_real_split;
extern const RealSplitEntries avx_real_split;
extern const RealSplitEntries avx512_real_split;
#endif

}  // namespace latfft::fft_detail
