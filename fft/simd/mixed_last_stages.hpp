// The last two stages of a mixed-radix plan (plan.hpp) run as one pass: the
// closing pair, which run_mixed_plan (mixed_stages.hpp, which includes this
// file at its end) calls; it uses that file's lanes, butterflies and twiddle
// products.
//
// Stage A (radix P1, l1 = L, ido = P2) and the last stage B (radix P2,
// l1 = L P1, ido = 1) together take, for each k < L, the P1 P2 consecutive
// points in[q k + i + P2 m] (q = P1 P2, i < P2, m < P1) and write
// out[k + L m + L P1 j] (j < P2): A's butterfly (i, k) writes
// CH(i, k, m) = mid[i + P2 (k + L m)], which is B's input j = i of its
// butterfly k + L m, and nothing else reads it. So a block of k holds both
// stages in registers and the middle array is never written.
//
// The lanes take neighbouring k (lane l: k0 + l). The loads are W rows of
// q consecutive points, q P1 P2 doubles apart, turned by a lane transpose
// into one vector per point (load_row_chunk); every store is of W
// consecutive points. A's factor w(m, i) is the same for every k, broadcast
// once per pass; B has none (ido = 1). Each butterfly and product is the
// one its stage would do alone (the same functions on the same inputs), so
// the bits are those of the two stages run one after the other. Internal
// linkage, as for radix4_detail.hpp.
#pragma once

#include <cstddef>
#include <type_traits>

#include "fft/simd/mixed_stages.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// The points one load_row_chunk gives each lane: four with eight lanes (an
// 8 x 8 transpose of doubles), two with four (4 x 4), else one.
template <class U>
constexpr int row_chunk_points()
{
    if constexpr (std::is_same_v<U, double>) {
        return 1;
    } else if constexpr (U::W == 8 || U::W == 4) {
        return U::W / 2;
    } else {
        return 1;
    }
}

// Points c .. c + row_chunk_points - 1 of W rows `row` doubles apart (the
// first row at p, which is point c of it): x[j] lane l holds point c + j of
// row l.
template <class U>
LATFFT_INLINE inline void load_row_chunk(const double* p, std::ptrdiff_t row, Point<U>* x)
{
    if constexpr (std::is_same_v<U, double>) {
        x[0] = {p[0], p[1]};
    } else if constexpr (U::W == 8) {
        U r[8];
        for (std::ptrdiff_t l = 0; l < 8; ++l) {
            r[l] = U::loadu(p + l * row);
        }
        U::transpose(r);  // r[d]: double d of every row
        for (int j = 0; j < 4; ++j) {
            x[j] = {r[2 * j], r[2 * j + 1]};
        }
    } else if constexpr (U::W == 4) {
        U a = U::loadu(p), b = U::loadu(p + row), c = U::loadu(p + 2 * row),
          d = U::loadu(p + 3 * row);
        U::transpose(a, b, c, d);
        x[0] = {a, b};
        x[1] = {c, d};
    } else {
        MixedLanes<U>::load_spread(p, row, x[0].r, x[0].i);
    }
}

// The radices the closing pair is compiled for.
constexpr bool closes_radix(int p)
{
    return p == 2 || p == 3 || p == 4 || p == 5 || p == 7 || p == 8;
}

// The blocks k, k + W, ... of the closing pair in U's lanes while a whole
// vector fits below L; returns the next k.
template <class U, int P1, int P2, bool Backward>
std::size_t closing_blocks(const detail::MixedPlan& plan, const detail::PlanStage& a,
                           const detail::PlanStage& b, const double* in, double* out, std::size_t k)
{
    using UL = MixedLanes<U>;
    constexpr std::size_t W = UL::W;
    constexpr std::size_t p1 = P1, p2 = P2, q = p1 * p2;
    constexpr std::size_t C = row_chunk_points<U>();
    const std::size_t l = a.l1;
    if (k + W > l) {
        return k;
    }
    double c1[p1], t1[p1], c2[p2], t2[p2];
    U c1v[p1], t1v[p1], c2v[p2], t2v[p2];
    radix_constants<U, P1, Backward>(plan, a, c1, t1, c1v, t1v);
    radix_constants<U, P2, Backward>(plan, b, c2, t2, c2v, t2v);
    // A's factors w(m, i), m > 0, i > 0, at wr[(m - 1) P2 + i].
    U wr[(p1 - 1) * p2], wi[(p1 - 1) * p2];
    for (std::size_t w = 0; w < (p1 - 1) * p2; ++w) {
        if (w % p2 != 0) {
            wr[w] = UL::broadcast(plan.twiddle_re[a.twiddles + w]);
            wi[w] = UL::broadcast(plan.twiddle_im[a.twiddles + w]);
        }
    }
    constexpr std::ptrdiff_t row = 2 * q;
    const std::size_t out_m = 2 * l, out_j = 2 * l * p1;
    for (; k + W <= l; k += W) {
        Point<U> x[q];  // x[i + P2 m]: point i + P2 m of each lane's k
        const double* from = in + 2 * q * k;
#pragma GCC unroll 16
        for (std::size_t c = 0; c + C <= q; c += C) {
            load_row_chunk<U>(from + 2 * c, row, x + c);
        }
        if constexpr (q % C != 0) {
            // The last points with a chunk that overlaps the one before.
            load_row_chunk<U>(from + 2 * (q - C), row, x + (q - C));
        }
        // Stage A: butterfly i of each k; its y_m becomes B's input i of
        // butterfly m.
        Point<U> z[p1][p2];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < p2; ++i) {
            Point<U> y[p1];
#pragma GCC unroll 8
            for (std::size_t m = 0; m < p1; ++m) {
                y[m] = x[i + p2 * m];
            }
            mixed_butterfly<P1, Backward>(y, P1, c1v, t1v);
            z[0][i] = y[0];
#pragma GCC unroll 8
            for (std::size_t m = 1; m < p1; ++m) {
                const std::size_t w = (m - 1) * p2 + i;
                z[m][i] = i > 0 ? twiddled<Backward>(y[m], wr[w], wi[w]) : y[m];
            }
        }
        // Stage B: butterfly k + L m, its output j to out[k + L m + L P1 j].
        double* to = out + 2 * k;
#pragma GCC unroll 8
        for (std::size_t m = 0; m < p1; ++m) {
            mixed_butterfly<P2, Backward>(z[m], P2, c2v, t2v);
#pragma GCC unroll 8
            for (std::size_t j = 0; j < p2; ++j) {
                UL::store_run(to + m * out_m + j * out_j, z[m][j].r, z[m][j].i);
            }
        }
    }
    return k;
}

// The closing pair from `in` to `out` (n points each; the same array only
// when L = 1, where the one block is read whole before it is written).
template <class V, int P1, int P2, bool Backward>
void closing_pair(const detail::MixedPlan& plan, const detail::PlanStage& a,
                  const detail::PlanStage& b, const double* in, double* out)
{
    using N = typename NarrowLanes<V>::type;
    std::size_t k = 0;
    if constexpr (!std::is_same_v<V, double>) {
        k = closing_blocks<V, P1, P2, Backward>(plan, a, b, in, out, k);
        if constexpr (!std::is_same_v<N, V>) {
            k = closing_blocks<N, P1, P2, Backward>(plan, a, b, in, out, k);
        }
    }
    closing_blocks<double, P1, P2, Backward>(plan, a, b, in, out, k);
}

template <class V, int P2, bool Backward>
void closing_pair_p2(const detail::MixedPlan& plan, const detail::PlanStage& a,
                     const detail::PlanStage& b, const double* in, double* out)
{
    switch (a.radix) {
    case 2: closing_pair<V, 2, P2, Backward>(plan, a, b, in, out); break;
    case 3: closing_pair<V, 3, P2, Backward>(plan, a, b, in, out); break;
    case 4: closing_pair<V, 4, P2, Backward>(plan, a, b, in, out); break;
    case 5: closing_pair<V, 5, P2, Backward>(plan, a, b, in, out); break;
    case 7: closing_pair<V, 7, P2, Backward>(plan, a, b, in, out); break;
    default: closing_pair<V, 8, P2, Backward>(plan, a, b, in, out); break;
    }
}

// Whether the last two stages of `plan` run as the closing pair: both of a
// radix it is compiled for, the first of them at most the last (the plan's
// order puts the odd primes last, ascending) or a power of two.
bool closes_plan(const detail::MixedPlan& plan)
{
    const std::size_t s = plan.stages.size();
    if (s < 2) {
        return false;
    }
    const int p1 = plan.stages[s - 2].radix, p2 = plan.stages[s - 1].radix;
    return closes_radix(p1) && (p2 == 3 || p2 == 5 || p2 == 7) && (p1 % 2 == 0 || p1 <= p2);
}

// The closing pair of `plan` (closes_plan) from `in` to `out`.
template <class V, bool Backward>
void closing_pair_of(const detail::MixedPlan& plan, const double* in, double* out)
{
    const std::size_t s = plan.stages.size();
    const detail::PlanStage& a = plan.stages[s - 2];
    const detail::PlanStage& b = plan.stages[s - 1];
    switch (b.radix) {
    case 3: closing_pair_p2<V, 3, Backward>(plan, a, b, in, out); break;
    case 5: closing_pair_p2<V, 5, Backward>(plan, a, b, in, out); break;
    default: closing_pair_p2<V, 7, Backward>(plan, a, b, in, out); break;
    }
}

}  // namespace
}  // namespace latfft::fft_detail
