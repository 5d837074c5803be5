// The split of the real-input transforms on a wide path's vectors: the loops
// of real_split_detail.hpp over W points at a time. Point k + i of one row
// meets point m - k - i of its partner: the points from k are loaded in
// load_packed's lane order, those down from m - k by a packed load of the W
// points that end there with its lanes reversed. load_packed's lane orders
// are symmetric (lane W-1-p holds point W-1 minus that of lane p), so lane p
// then holds point m - k - i exactly when the first load's holds k + i, and
// every lane does one point's scalar operations.
//
// The vectors run up to k = m/2. The two loads of the last one may share the
// point m/2 (when k + W - 1 = m/2 and a == b, or z in the inverse): its
// partner formula, with (-c, s), is stored first and then overwritten by its
// own, so it ends as the scalar loop leaves it. For a power of two m >= 16
// the eight-lane vectors so take every k from 1 to m/2.
//
// A path's file includes this after choosing its vector types:
//
//   const RealSplitEntries avx_real_split = real_split_entries<V4, V4>();
//
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <cstddef>

#include "fft/radix4_detail.hpp"
#include "fft/real_split_detail.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Whether load_down and store_down move the four points one by one
// (load_points, store_points) instead of a packed access and two reversals:
// on the avx path, whose lane-crossing reversals compete with the split's
// arithmetic for the shuffle ports. The other paths keep the packed form.
template <class VW, class V>
constexpr bool down_by_points = VW::W == 4 && V::W == 4;

// The W points that end at p (the last at p, the first at p - 2 (W - 1)
// doubles), lane p holding what load_packed puts in lane W-1-p.
template <class V, bool ByPoints>
LATFFT_INLINE inline void load_down(const double* p, V& re, V& im)
{
    if constexpr (ByPoints) {
        // load_packed's lanes hold points 0, 2, 1, 3: reversed, 3, 1, 2, 0.
        V::load_points(p, p - 4, p - 2, p - 6, re, im);
    } else {
        V::load_packed(p - 2 * (V::W - 1), re, im);
        re = V::reversed(re);
        im = V::reversed(im);
    }
}

// The W points that end at p from lanes held as load_down holds them (p is
// written through V::store_packed or store_points, which cppcheck does not
// follow).
template <class V, bool ByPoints>
// cppcheck-suppress constParameter
LATFFT_INLINE inline void store_down(double* p, V re, V im)
{
    if constexpr (ByPoints) {
        V::store_points(p, p - 4, p - 2, p - 6, re, im);
    } else {
        V::store_packed(p - 2 * (V::W - 1), V::reversed(re), V::reversed(im));
    }
}

// The entries (c, s) of k .. k + W - 1 in load_packed's lane order.
template <class V, bool Strided>
LATFFT_INLINE inline void load_factors(const double* table, std::size_t k, std::size_t stride, V& c,
                                       V& s)
{
    if constexpr (Strided) {
        V::load_packed_spread(table + 2 * k * stride, static_cast<std::ptrdiff_t>(2 * stride), c,
                              s);
    } else {
        V::load_packed(table + 2 * k, c, s);
    }
}

template <class V, bool Strided, bool ByPoints>
std::size_t split_lanes(double* a, double* b, std::size_t m, std::size_t last, const double* table,
                        std::size_t stride, std::size_t k)
{
    constexpr std::size_t w = V::W;
    const V half = V::broadcast(0.5);
    for (; k + w - 1 <= last; k += w) {
        V ar, ai, br, bi, c, s;
        V::load_packed(a + 2 * k, ar, ai);
        load_down<V, ByPoints>(b + 2 * (m - k), br, bi);
        load_factors<V, Strided>(table, k, stride, c, s);
        V xr, xi, yr, yi;
        forward_point(ar, ai, br, bi, c, s, half, xr, xi);
        forward_point(br, bi, ar, ai, -c, s, half, yr, yi);
        store_down<V, ByPoints>(b + 2 * (m - k), yr, yi);
        V::store_packed(a + 2 * k, xr, xi);
    }
    return k;
}

// Same: a == b, whose points of k and m - k serve both formulas.
template <class V, bool Strided, bool Same, bool ByPoints>
std::size_t combine_lanes(const double* a, const double* b, double* z, std::size_t m,
                          const double* table, std::size_t stride, std::size_t k)
{
    constexpr std::size_t w = V::W;
    for (; 2 * (k + w - 1) <= m; k += w) {
        V ar, ai, br, bi, c, s;
        V::load_packed(a + 2 * k, ar, ai);
        load_down<V, ByPoints>(b + 2 * (m - k), br, bi);
        V pr = br, pi = bi, qr = ar, qi = ai;  // a[m-k] and b[k]
        if constexpr (!Same) {
            load_down<V, ByPoints>(a + 2 * (m - k), pr, pi);
            V::load_packed(b + 2 * k, qr, qi);
        }
        load_factors<V, Strided>(table, k, stride, c, s);
        V zr, zi, yr, yi;
        inverse_point(ar, ai, br, bi, c, s, zr, zi);
        inverse_point(pr, pi, qr, qi, -c, s, yr, yi);
        store_down<V, ByPoints>(z + 2 * (m - k), yr, yi);
        V::store_packed(z + 2 * k, zr, zi);
    }
    return k;
}

// VW's lanes, then VN's (narrower, or VW again) for what VW leaves.
template <class VW, class VN>
std::size_t wide_split(double* a, double* b, std::size_t m, std::size_t last, const double* table,
                       std::size_t stride)
{
    if (stride == 1) {
        const std::size_t k =
            split_lanes<VW, false, down_by_points<VW, VW>>(a, b, m, last, table, stride, 1);
        return split_lanes<VN, false, down_by_points<VW, VN>>(a, b, m, last, table, stride, k);
    }
    const std::size_t k =
        split_lanes<VW, true, down_by_points<VW, VW>>(a, b, m, last, table, stride, 1);
    return split_lanes<VN, true, down_by_points<VW, VN>>(a, b, m, last, table, stride, k);
}

template <class VW, class VN, bool Strided, bool Same>
std::size_t combine_both(const double* a, const double* b, double* z, std::size_t m,
                         const double* table, std::size_t stride)
{
    const std::size_t k =
        combine_lanes<VW, Strided, Same, down_by_points<VW, VW>>(a, b, z, m, table, stride, 1);
    return combine_lanes<VN, Strided, Same, down_by_points<VW, VN>>(a, b, z, m, table, stride, k);
}

template <class VW, class VN>
std::size_t wide_combine(const double* a, const double* b, double* z, std::size_t m,
                         const double* table, std::size_t stride)
{
    if (stride == 1) {
        return a == b ? combine_both<VW, VN, false, true>(a, b, z, m, table, stride)
                      : combine_both<VW, VN, false, false>(a, b, z, m, table, stride);
    }
    return a == b ? combine_both<VW, VN, true, true>(a, b, z, m, table, stride)
                  : combine_both<VW, VN, true, false>(a, b, z, m, table, stride);
}

template <class VW, class VN>
constexpr RealSplitEntries real_split_entries()
{
    return {&wide_split<VW, VN>, &wide_combine<VW, VN>, nullptr};
}

}  // namespace
}  // namespace latfft::fft_detail
