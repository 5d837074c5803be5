// Two stages of a mixed-radix plan (plan.hpp) run as one pass, so that the
// array between them is never written: the closing pair (the last two
// stages) and pairs across i (two stages before those); on the four-lane
// path also the closing triple (the last three stages). run_mixed_plan
// (mixed_stages.hpp, which includes this file at its end) chooses the passes
// (pass_stages) and runs them (run_pass); this file uses that one's lanes,
// butterflies and twiddle products. Each butterfly and product of a pair is
// the one its stage would do alone (the same functions on the same inputs),
// so the bits are those of the two stages run one after the other.
//
// The closing pair. Stage A (radix P1, l1 = L, ido = P2) and the last stage
// B (radix P2, l1 = L P1, ido = 1) together take, for each k < L, the P1 P2
// consecutive points in[q k + i + P2 m] (q = P1 P2, i < P2, m < P1) and
// write out[k + L m + L P1 j] (j < P2): A's butterfly (i, k) writes
// CH(i, k, m) = mid[i + P2 (k + L m)], which is B's input j = i of its
// butterfly k + L m, and nothing else reads it. So a block of k holds both
// stages in registers.
//
// The lanes take neighbouring k (lane l: k0 + l). The loads are W rows of
// q consecutive points, q P1 P2 doubles apart, turned by a lane transpose
// into one vector per point (load_row_chunk); every store is of W
// consecutive points. A's factor w(m, i) is the same for every k, broadcast
// once per pass; B has none (ido = 1). Internal linkage, as for
// radix4_detail.hpp.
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
    } else {
        return U::W == 8 || U::W == 4 ? U::W / 2 : 1;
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

// Points 0 .. Q - 1 of W rows 2 Q doubles apart (the first at p): x[t] lane
// l holds point t of row l. The last chunk overlaps the one before where Q
// is not a whole number of chunks.
template <class U, std::size_t Q>
LATFFT_INLINE inline void load_rows(const double* p, Point<U>* x)
{
    constexpr std::size_t C = row_chunk_points<U>();
    constexpr std::ptrdiff_t row = 2 * Q;
#pragma GCC unroll 16
    for (std::size_t t = 0; t + C <= Q; t += C) {
        load_row_chunk<U>(p + 2 * t, row, x + t);
    }
    if constexpr (Q % C != 0) {
        load_row_chunk<U>(p + 2 * (Q - C), row, x + (Q - C));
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
    const std::size_t out_m = 2 * l, out_j = 2 * l * p1;
    for (; k + W <= l; k += W) {
        Point<U> x[q];  // x[i + P2 m]: point i + P2 m of each lane's k
        const double* from = in + 2 * q * k;
        load_rows<U, q>(from, x);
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
    case 5:
        if constexpr (P2 >= 5) {
            closing_pair<V, 5, P2, Backward>(plan, a, b, in, out);
        }
        break;
    case 7:
        if constexpr (P2 >= 7) {
            closing_pair<V, 7, P2, Backward>(plan, a, b, in, out);
        }
        break;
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

// --- The closing triple (four lanes) ---------------------------------------
//
// The last three stages A, B and C (radices P1, P2, P3: A's l1 = L and
// ido = P2 P3, B's l1 = L P1 and ido = P3, C's l1 = L P1 P2 and ido = 1) as
// one pass, as the closing pair takes two. For each k < L they take the
// q = P1 P2 P3 consecutive points in[q k + t]: A's butterfly i (i < P2 P3)
// reads the block's points i + P2 P3 m and its y_m is B's input m' of
// butterfly (i', k + L m) where i = i' + P3 m'; B's y_m'' of that butterfly
// is C's input j = i' of butterfly k + L (m + P1 m''), which writes
// out[k + L (m + P1 m'') + L P1 P2 j]. Nothing else reads what A and B
// write, so a block of W k's goes through all three stages in a local array
// of q vectors in the split layout, each butterfly writing back into the
// slots it read: A's y_m into slot i + P2 P3 m, B's y_m'' of (i', m) into
// slot i' + P3 m'' + P2 P3 m, which C reads.
//
// On the four-lane path, where it replaces a pass over the data (a stage of
// across-i vectors, whose loads and stores each take four shuffles between
// the interleaved points and the lanes) by loads and stores of the local
// array that take none. Every butterfly and product is its stage's own, so
// the bits are those of the three stages run one after the other. The
// factors are the same for every k, each broadcast where it is used.

// The largest block the closing triple takes (its array on the stack).
inline constexpr int triple_points = 128;

// The triples compiled and taken, in the plan's order: the last an odd
// prime up to 5 (the closing pair's last), the others of closes_radix with
// odd primes ascending after the powers of two.
constexpr bool closes_triple_radices(int p1, int p2, int p3)
{
    if (p3 != 3 && p3 != 5) {
        return false;
    }
    if (!closes_radix(p1) || !closes_radix(p2) || p1 * p2 * p3 > triple_points) {
        return false;
    }
    if (p2 % 2 == 1 && p2 > p3) {
        return false;
    }
    if (p1 % 2 == 1) {
        return p2 % 2 == 1 && p1 <= p2;
    }
    return p2 % 2 == 1 || p1 == 8;
}

template <class U, int P1, int P2, int P3, bool Backward>
std::size_t closing_triple_blocks(const detail::MixedPlan& plan, std::size_t s, const double* in,
                                  double* out, std::size_t k)
{
    using UL = MixedLanes<U>;
    constexpr std::size_t W = UL::W;
    constexpr std::size_t p1 = P1, p2 = P2, p3 = P3, q23 = p2 * p3, q = p1 * q23;
    const detail::PlanStage& a = plan.stages[s];
    const detail::PlanStage& b = plan.stages[s + 1];
    const detail::PlanStage& c = plan.stages[s + 2];
    const std::size_t l = a.l1;
    if (k + W > l) {
        return k;
    }
    double c1[p1], t1[p1], c2[p2], t2[p2], c3[p3], t3[p3];
    U c1v[p1], t1v[p1], c2v[p2], t2v[p2], c3v[p3], t3v[p3];
    radix_constants<U, P1, Backward>(plan, a, c1, t1, c1v, t1v);
    radix_constants<U, P2, Backward>(plan, b, c2, t2, c2v, t2v);
    radix_constants<U, P3, Backward>(plan, c, c3, t3, c3v, t3v);
    const double* wa_re = plan.twiddle_re.data() + a.twiddles;
    const double* wa_im = plan.twiddle_im.data() + a.twiddles;
    const double* wb_re = plan.twiddle_re.data() + b.twiddles;
    const double* wb_im = plan.twiddle_im.data() + b.twiddles;
    const std::size_t out_j = 2 * l * p1 * p2;
    for (; k + W <= l; k += W) {
        Point<U> x[q];  // x[t]: point t of each lane's k, then A's and B's outputs
        const double* from = in + 2 * q * k;
        load_rows<U, q>(from, x);
        for (std::size_t i = 0; i < q23; ++i) {
            Point<U> y[p1];
#pragma GCC unroll 8
            for (std::size_t m = 0; m < p1; ++m) {
                y[m] = x[i + q23 * m];
            }
            mixed_butterfly<P1, Backward>(y, P1, c1v, t1v);
            x[i] = y[0];
#pragma GCC unroll 8
            for (std::size_t m = 1; m < p1; ++m) {
                const std::size_t w = (m - 1) * q23 + i;
                x[i + q23 * m] = i > 0 ? twiddled<Backward>(y[m], UL::broadcast(wa_re[w]),
                                                            UL::broadcast(wa_im[w]))
                                       : y[m];
            }
        }
        for (std::size_t m = 0; m < p1; ++m) {
            for (std::size_t ib = 0; ib < p3; ++ib) {
                Point<U> y[p2];
                Point<U>* at = x + ib + q23 * m;
#pragma GCC unroll 8
                for (std::size_t mb = 0; mb < p2; ++mb) {
                    y[mb] = at[p3 * mb];
                }
                mixed_butterfly<P2, Backward>(y, P2, c2v, t2v);
                at[0] = y[0];
#pragma GCC unroll 8
                for (std::size_t mb = 1; mb < p2; ++mb) {
                    const std::size_t w = (mb - 1) * p3 + ib;
                    at[p3 * mb] = ib > 0 ? twiddled<Backward>(y[mb], UL::broadcast(wb_re[w]),
                                                              UL::broadcast(wb_im[w]))
                                         : y[mb];
                }
            }
        }
        for (std::size_t m = 0; m < p1; ++m) {
            for (std::size_t mb = 0; mb < p2; ++mb) {
                Point<U>* at = x + p3 * mb + q23 * m;
                mixed_butterfly<P3, Backward>(at, P3, c3v, t3v);
                double* to = out + 2 * (k + l * (m + p1 * mb));
#pragma GCC unroll 8
                for (std::size_t j = 0; j < p3; ++j) {
                    UL::store_run(to + j * out_j, at[j].r, at[j].i);
                }
            }
        }
    }
    return k;
}

// The closing triple from stage s (the third last) from `in` to `out`, not
// the same array.
template <class V, int P1, int P2, int P3, bool Backward>
void closing_triple(const detail::MixedPlan& plan, std::size_t s, const double* in, double* out)
{
    if constexpr (closes_triple_radices(P1, P2, P3)) {
        const std::size_t k = closing_triple_blocks<V, P1, P2, P3, Backward>(plan, s, in, out, 0);
        closing_triple_blocks<double, P1, P2, P3, Backward>(plan, s, in, out, k);
    }
}

template <class V, int P2, int P3, bool Backward>
void closing_triple_p2(const detail::MixedPlan& plan, std::size_t s, const double* in, double* out)
{
    switch (plan.stages[s].radix) {
    case 2: closing_triple<V, 2, P2, P3, Backward>(plan, s, in, out); break;
    case 3: closing_triple<V, 3, P2, P3, Backward>(plan, s, in, out); break;
    case 4: closing_triple<V, 4, P2, P3, Backward>(plan, s, in, out); break;
    case 5: closing_triple<V, 5, P2, P3, Backward>(plan, s, in, out); break;
    default: closing_triple<V, 8, P2, P3, Backward>(plan, s, in, out); break;
    }
}

template <class V, int P3, bool Backward>
void closing_triple_p3(const detail::MixedPlan& plan, std::size_t s, const double* in, double* out)
{
    switch (plan.stages[s + 1].radix) {
    case 2: closing_triple_p2<V, 2, P3, Backward>(plan, s, in, out); break;
    case 3: closing_triple_p2<V, 3, P3, Backward>(plan, s, in, out); break;
    case 4: closing_triple_p2<V, 4, P3, Backward>(plan, s, in, out); break;
    case 5: closing_triple_p2<V, 5, P3, Backward>(plan, s, in, out); break;
    default: closing_triple_p2<V, 8, P3, Backward>(plan, s, in, out); break;
    }
}

template <class V>
std::size_t pass_stages_with(const detail::MixedPlan& plan, std::size_t s, bool first_single,
                             bool triple);

// Whether the last three stages of `plan` run as the closing triple on V's
// path: four lanes, compiled radices, a block of W k's at least (L >= 4; the
// triple then never is a plan's first pass, and never runs in place), and
// the passes without it starting a pass at its first stage, so that it takes
// a pass away rather than a pair across i (1920 = 8 8 2 3 5 keeps its
// (8, 2) pair and closing pair: measured, the triple there is no faster).
template <class V>
bool closes_triple(const detail::MixedPlan& plan)
{
    if constexpr (MixedLanes<V>::W == 4) {
        const std::size_t count = plan.stages.size();
        if (count < 4) {
            return false;
        }
        const detail::PlanStage& a = plan.stages[count - 3];
        if (a.l1 < 4 || !closes_triple_radices(a.radix, plan.stages[count - 2].radix,
                                               plan.stages[count - 1].radix)) {
            return false;
        }
        std::size_t s = 0;
        while (s < count - 3) {
            s += pass_stages_with<V>(plan, s, false, false);
        }
        return s == count - 3;
    } else {
        return false;
    }
}

template <class V, bool Backward>
void closing_triple_of(const detail::MixedPlan& plan, const double* in, double* out)
{
    const std::size_t s = plan.stages.size() - 3;
    if (plan.stages[s + 2].radix == 3) {
        closing_triple_p3<V, 3, Backward>(plan, s, in, out);
    } else {
        closing_triple_p3<V, 5, Backward>(plan, s, in, out);
    }
}

// --- Pairs across i -------------------------------------------------------
//
// Stage A (radix P1, l1, ido_A = P2 ido_B) and the next stage B (radix P2,
// l1 P1, ido_B >= W) as one pass: for each k < l1 and i_B < ido_B, A's
// butterflies i = i_B + ido_B m_B (m_B < P2) of k write
// CH(i, k, m) = mid[i_B + ido_B (m_B + P2 (k + l1 m))], which are B's inputs
// m_B of its butterflies (i_B, k + l1 m), m < P1, and nothing else reads
// them. The lanes take neighbouring i_B (lane l: i_B + l), so that every
// load and store is of W consecutive points and every factor a load of W
// consecutive doubles, as across_i_at's are; i_B = 0 is lane 0 of the first
// vector, without its products (Plain0), or, where ido_B = 1 mod W, alone in
// scalar code with the vectors from i_B = 1 (whole vectors then cover the run:
// at 500 = 4 5 5 5 points, ido_B = 25 takes three vectors of eight, not four);
// the last vector overlaps the one before where W does not divide what is left
// (the pass never runs in place).

struct PairView {
    const double* in;
    double* out;
    const double* wa_re;
    const double* wa_im;
    const double* wb_re;
    const double* wb_im;
    std::size_t l1, ido_a, ido_b;
};

// The block (i_B .. i_B + W - 1, k) of a pair across i.
template <class U, int P1, int P2, bool Backward, bool Plain0>
LATFFT_INLINE inline void pair_at(const PairView& v, std::size_t k, std::size_t ib, const U* c1,
                                  const U* t1, const U* c2, const U* t2)
{
    using UL = MixedLanes<U>;
    constexpr std::size_t p1 = P1, p2 = P2;
    const auto keep0 = [](Point<U> plain, Point<U> y) LATFFT_INLINE {
        if constexpr (Plain0 && std::is_same_v<U, double>) {
            return plain;
        } else if constexpr (Plain0) {
            return Point<U>{U::first_lanes_from(plain.r, y.r, y.r),
                            U::first_lanes_from(plain.i, y.i, y.i)};
        } else {
            return y;
        }
    };
    Point<U> z[p1][p2];  // z[m][m_B]: A's y_m of butterfly i_B + ido_B m_B
#pragma GCC unroll 8
    for (std::size_t mb = 0; mb < p2; ++mb) {
        Point<U> y[p1];
        const std::size_t i = ib + v.ido_b * mb;
        const double* from = v.in + 2 * (i + v.ido_a * p1 * k);
#pragma GCC unroll 8
        for (std::size_t m = 0; m < p1; ++m) {
            UL::load_run(from + 2 * v.ido_a * m, y[m].r, y[m].i);
        }
        mixed_butterfly<P1, Backward>(y, P1, c1, t1);
        z[0][mb] = y[0];
#pragma GCC unroll 8
        for (std::size_t m = 1; m < p1; ++m) {
            const std::size_t w = (m - 1) * v.ido_a + i;
            const Point<U> t = twiddled<Backward>(y[m], UL::load_doubles(v.wa_re + w),
                                                  UL::load_doubles(v.wa_im + w));
            z[m][mb] = mb == 0 ? keep0(y[m], t) : t;
        }
    }
    const std::size_t out_m = 2 * v.ido_b * v.l1 * p1;  // doubles between B's outputs
#pragma GCC unroll 8
    for (std::size_t m = 0; m < p1; ++m) {
        mixed_butterfly<P2, Backward>(z[m], P2, c2, t2);
        double* to = v.out + 2 * (ib + v.ido_b * (k + v.l1 * m));
        UL::store_run(to, z[m][0].r, z[m][0].i);
#pragma GCC unroll 8
        for (std::size_t mb = 1; mb < p2; ++mb) {
            const std::size_t w = (mb - 1) * v.ido_b + ib;
            const Point<U> t =
                keep0(z[m][mb], twiddled<Backward>(z[m][mb], UL::load_doubles(v.wb_re + w),
                                                   UL::load_doubles(v.wb_im + w)));
            UL::store_run(to + mb * out_m, t.r, t.i);
        }
    }
}

// Stages s and s + 1 of the plan as a pair across i from `in` to `out` (not
// the same array), in V's lanes.
template <class V, int P1, int P2, bool Backward>
void pair_across_i(const detail::MixedPlan& plan, const detail::PlanStage& a,
                   const detail::PlanStage& b, const double* in, double* out)
{
    constexpr std::size_t W = MixedLanes<V>::W;
    constexpr std::size_t p1 = P1, p2 = P2;
    double c1[p1], t1[p1], c2[p2], t2[p2];
    V c1v[p1], t1v[p1], c2v[p2], t2v[p2];
    radix_constants<V, P1, Backward>(plan, a, c1, t1, c1v, t1v);
    radix_constants<V, P2, Backward>(plan, b, c2, t2, c2v, t2v);
    const PairView v{in,
                     out,
                     plan.twiddle_re.data() + a.twiddles,
                     plan.twiddle_im.data() + a.twiddles,
                     plan.twiddle_re.data() + b.twiddles,
                     plan.twiddle_im.data() + b.twiddles,
                     a.l1,
                     a.ido,
                     b.ido};
    // i_B = 0 among the vectors unless that takes one vector more than
    // leaving it to scalar code (ido_B = 1 mod W).
    const bool from0 = b.ido % W != 1;
    for (std::size_t k = 0; k < a.l1; ++k) {
        std::size_t ib = 1;
        if (from0) {
            pair_at<V, P1, P2, Backward, true>(v, k, 0, c1v, t1v, c2v, t2v);
            ib = W;
        } else {
            pair_at<double, P1, P2, Backward, true>(v, k, 0, c1, t1, c2, t2);
        }
        for (; ib + W <= b.ido; ib += W) {
            pair_at<V, P1, P2, Backward, false>(v, k, ib, c1v, t1v, c2v, t2v);
        }
        if (ib < b.ido) {
            pair_at<V, P1, P2, Backward, false>(v, k, b.ido - W, c1v, t1v, c2v, t2v);
        }
    }
}

// Where adjacent stages pair across i (measured on the avx512 path, one
// core): lengths below pair_below_length, whose two arrays stay in the first
// two cache levels, and pairs of at most pair_points points, whose block
// stays mostly in registers. 1080 and 1920 gain 10-15 % from their
// (8, 3) and (8, 2) pairs; larger pairs (8 x 5 at 1000) cost more than the
// pass they save, and at longer lengths the P1 P2 strided streams of a pair
// cost more than a pass over the data (100000, 10^6: up to 1.3 times the
// time of the single stages).
inline constexpr std::size_t pair_below_length = std::size_t{1} << 14;
inline constexpr int pair_points = 24;

// The pairs across i compiled and taken: the plan's order (eights, then a 4
// or a 2, then odd primes ascending), radices up to 8, at most pair_points
// points.
constexpr bool pairs_across_i(int p1, int p2)
{
    if (!closes_radix(p1) || !closes_radix(p2)) {
        return false;
    }
    if (p1 * p2 > pair_points) {
        return false;
    }
    if (p1 == 8) {
        return true;
    }
    if (p1 == 4 || p1 == 2) {
        return p2 % 2 == 1;
    }
    return p2 % 2 == 1 && p1 <= p2;
}

// The pair (P1, P2) where it is compiled; pass_stages never picks the others.
template <class V, int P1, int P2, bool Backward>
void pair_across_i_if_taken(const detail::MixedPlan& plan, const detail::PlanStage& a,
                            const detail::PlanStage& b, const double* in, double* out)
{
    if constexpr (pairs_across_i(P1, P2)) {
        pair_across_i<V, P1, P2, Backward>(plan, a, b, in, out);
    }
}

template <class V, int P1, bool Backward>
void pair_across_i_p1(const detail::MixedPlan& plan, const detail::PlanStage& a,
                      const detail::PlanStage& b, const double* in, double* out)
{
    switch (b.radix) {
    case 2: pair_across_i_if_taken<V, P1, 2, Backward>(plan, a, b, in, out); break;
    case 3: pair_across_i_if_taken<V, P1, 3, Backward>(plan, a, b, in, out); break;
    case 4: pair_across_i_if_taken<V, P1, 4, Backward>(plan, a, b, in, out); break;
    case 5: pair_across_i_if_taken<V, P1, 5, Backward>(plan, a, b, in, out); break;
    case 7: pair_across_i_if_taken<V, P1, 7, Backward>(plan, a, b, in, out); break;
    default: pair_across_i_if_taken<V, P1, 8, Backward>(plan, a, b, in, out); break;
    }
}

// The stages the pass from stage s takes on V's path: 3 for the closing
// triple, 2 for the closing pair or a pair across i, else 1. With first_single stage 0 is a pass
// alone.
template <class V>
std::size_t pass_stages(const detail::MixedPlan& plan, std::size_t s, bool first_single)
{
    return pass_stages_with<V>(plan, s, first_single, closes_triple<V>(plan));
}

template <class V>
std::size_t pass_stages_with(const detail::MixedPlan& plan, std::size_t s, bool first_single,
                             bool triple)
{
    const std::size_t count = plan.stages.size();
    if (triple && s + 3 == count) {
        return 3;
    }
    const bool closes = closes_plan(plan);
    if (closes && s + 2 == count) {
        return 2;
    }
    if constexpr (keeps_lane0<V>) {
        // The stages before the closing pass.
        const std::size_t last_single = triple ? count - 3 : closes ? count - 2 : count;
        if (s + 1 < last_single && !(first_single && s == 0) && plan.n < pair_below_length) {
            const detail::PlanStage& a = plan.stages[s];
            const detail::PlanStage& b = plan.stages[s + 1];
            if (pairs_across_i(a.radix, b.radix) && b.ido >= static_cast<std::size_t>(V::W)) {
                return 2;
            }
        }
    }
    return 1;
}

// The pass of `stages` stages (pass_stages) from stage s.
template <class V, bool Backward>
void run_pass(const detail::MixedPlan& plan, std::size_t s, std::size_t stages, const double* in,
              double* out)
{
    if (stages == 1) {
        mixed_stage_of<V, Backward>(plan, plan.stages[s], in, out);
    } else if (stages == 3) {
        closing_triple_of<V, Backward>(plan, in, out);
    } else if (s + 2 == plan.stages.size() && closes_plan(plan)) {
        closing_pair_of<V, Backward>(plan, in, out);
    } else if constexpr (keeps_lane0<V>) {
        const detail::PlanStage& a = plan.stages[s];
        const detail::PlanStage& b = plan.stages[s + 1];
        switch (a.radix) {
        case 2: pair_across_i_p1<V, 2, Backward>(plan, a, b, in, out); break;
        case 3: pair_across_i_p1<V, 3, Backward>(plan, a, b, in, out); break;
        case 4: pair_across_i_p1<V, 4, Backward>(plan, a, b, in, out); break;
        case 5: pair_across_i_p1<V, 5, Backward>(plan, a, b, in, out); break;
        case 7: pair_across_i_p1<V, 7, Backward>(plan, a, b, in, out); break;
        default: pair_across_i_p1<V, 8, Backward>(plan, a, b, in, out); break;
        }
    }
}

}  // namespace
}  // namespace latfft::fft_detail
