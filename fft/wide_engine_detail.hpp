// The engine's wide paths, written once over SIMD vector types: VW, the
// widest vector of the instruction set, and VN, a narrower one for the short
// spans of the first stages (VN = VW where that is enough).
//
// The stages, their butterflies and each butterfly's operations are those of
// the reference engine (radix4_detail.hpp); what differs is how many
// butterflies run at once and in which order the independent butterflies of
// one transform are taken:
//   - a vector holds the same part of W points. Where a group has at least W
//     butterflies, W neighbouring butterflies of one group share their
//     twiddle factors; in the first stage (one butterfly per group) a vector
//     spans W neighbouring groups, with one set of factors per lane.
//   - with AVX, the first stage runs inside the bit-reversal permutation,
//     on each block of points between reading and writing it
//     (permute_with_first_stage).
//   - beyond a cache-sized block the stages run depth first: the four
//     quarters of a group are finished through all earlier stages before the
//     group's own stage runs, so each block is transformed while it is in
//     cache. Butterflies of one stage touch disjoint points, and each runs
//     after the butterflies that produce its inputs, so the results are the
//     same to the bit.
// Groups 0 and 1 of every stage keep their exact forms.
//
// Include after x86_vectors_detail.hpp in a translation unit compiled for
// the instruction set of VW. Internal linkage, as for radix4_detail.hpp.
#pragma once

#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Blocks of at most this many doubles are transformed through all their
// stages at once (half of a 1 MiB L2 cache).
constexpr int leaf_doubles = 1 << 15;

template <class V>
inline Twiddles<V> broadcast(const Twiddles<double>& w)
{
    return {V::broadcast(w.w1r), V::broadcast(w.w1i), V::broadcast(w.w2r),
            V::broadcast(w.w2i), V::broadcast(w.w3r), V::broadcast(w.w3i)};
}

// The butterflies of one group at `b`, span l doubles, W at a time.
template <class V, bool Negative, Group G>
inline void group_packed(double* b, int l, const Twiddles<V>& w, V c)
{
    for (int j = 0; j < l; j += 2 * V::W) {
        Point<V> p0, p1, p2, p3;
        V::load_packed(b + j, p0.r, p0.i);
        V::load_packed(b + j + l, p1.r, p1.i);
        V::load_packed(b + j + 2 * l, p2.r, p2.i);
        V::load_packed(b + j + 3 * l, p3.r, p3.i);
        butterfly<Negative, G>(p0, p1, p2, p3, w, c);
        V::store_packed(b + j, p0.r, p0.i);
        V::store_packed(b + j + l, p1.r, p1.i);
        V::store_packed(b + j + 2 * l, p2.r, p2.i);
        V::store_packed(b + j + 3 * l, p3.r, p3.i);
    }
}

template <bool Negative, Group G>
inline void group_scalar(double* b, int l, const Twiddles<double>& w, double c)
{
    for (int j = 0; j < l; j += 2) {
        butterfly_at<Negative, G>(b + j, b + j + l, b + j + 2 * l, b + j + 3 * l, w, c);
    }
}

// One group g (at a + 4l*g) of the radix-4 stage of span l doubles.
template <class V, bool Negative>
inline void group_with(double* a, int l, int g, const double* T)
{
    double* b = a + 4 * l * g;
    if (g == 0) {
        group_packed<V, Negative, Group::first>(b, l, Twiddles<V>{}, V{});
    } else if (g == 1) {
        group_packed<V, Negative, Group::second>(b, l, Twiddles<V>{}, V::broadcast(T[2]));
    } else {
        group_packed<V, Negative, Group::general>(b, l, broadcast<V>(group_twiddles(g, T)),
                                                  V::broadcast(T[2]));
    }
}

template <bool Negative>
inline void group_with_scalar(double* a, int l, int g, const double* T)
{
    double* b = a + 4 * l * g;
    if (g == 0) {
        group_scalar<Negative, Group::first>(b, l, Twiddles<double>{}, 0.0);
    } else if (g == 1) {
        group_scalar<Negative, Group::second>(b, l, Twiddles<double>{}, T[2]);
    } else {
        group_scalar<Negative, Group::general>(b, l, group_twiddles(g, T), T[2]);
    }
}

// Groups g .. g + W - 1 of the stage of span 2 (one butterfly per group, at
// points 4g .. 4g + 3), one group per lane; g >= 2 and even. The factors of
// W neighbouring groups are W neighbouring table entries for w1, and W/2
// entries, each also turned by 90 degrees, for w2.
template <class V, bool Negative>
inline void first_stage_lanes(double* a, int g, const double* T)
{
    double* b = a + 8 * g;
    Point<V> p0, p1, p2, p3;
    V::load_strided(b, 4, p0.r, p0.i);
    V::load_strided(b + 2, 4, p1.r, p1.i);
    V::load_strided(b + 4, 4, p2.r, p2.i);
    V::load_strided(b + 6, 4, p3.r, p3.i);
    Twiddles<V> w;
    V::load_strided(T + 2 * g, 1, w.w1r, w.w1i);
    const V raw = V::loadu(T + g);
    w.w2r = V::turn_real(raw);
    w.w2i = V::turn_imag(raw);
    derive_w3(w, V::broadcast(2.0));
    butterfly<Negative, Group::general>(p0, p1, p2, p3, w, V::broadcast(T[2]));
    V::store_strided(b, 4, p0.r, p0.i);
    V::store_strided(b + 2, 4, p1.r, p1.i);
    V::store_strided(b + 4, 4, p2.r, p2.i);
    V::store_strided(b + 6, 4, p3.r, p3.i);
}

// Groups [g0, g1) of the radix-4 stage of span l doubles over the run at a.
template <class VW, class VN, bool Negative>
void stage_groups(double* a, int l, int g0, int g1, const double* T)
{
    const int points = l / 2;
    if (points >= VW::W) {
        for (int g = g0; g < g1; ++g) {
            group_with<VW, Negative>(a, l, g, T);
        }
    } else if (points >= VN::W) {
        for (int g = g0; g < g1; ++g) {
            group_with<VN, Negative>(a, l, g, T);
        }
    } else if (l == 2) {
        int g = g0;
        for (; g < g1 && g < 2; ++g) {
            group_with_scalar<Negative>(a, l, g, T);
        }
        for (; g + VN::W <= g1 && g % 2 == 0; g += VN::W) {
            first_stage_lanes<VN, Negative>(a, g, T);
        }
        for (; g < g1; ++g) {
            group_with_scalar<Negative>(a, l, g, T);
        }
    } else {
        for (int g = g0; g < g1; ++g) {
            group_with_scalar<Negative>(a, l, g, T);
        }
    }
}

// All radix-4 stages inside the block of `size` doubles at offset `off` of
// the run at a, where `size` is the group size 4l of the block's last stage.
// Stages of span below `first_span` are already done.
template <class VW, class VN, bool Negative>
void stages_depth_first(double* a, int off, int size, int first_span, const double* T)
{
    if (size < 4 * first_span) {
        return;
    }
    if (size <= leaf_doubles) {
        for (int l = first_span; 4 * l <= size; l *= 4) {
            stage_groups<VW, VN, Negative>(a, l, off / (4 * l), (off + size) / (4 * l), T);
        }
        return;
    }
    const int quarter = size / 4;
    for (int k = 0; k < 4; ++k) {
        stages_depth_first<VW, VN, Negative>(a, off + k * quarter, quarter, first_span, T);
    }
    stage_groups<VW, VN, Negative>(a, quarter, off / size, off / size + 1, T);
}

// Span of the last stage of a run of n doubles: radix-4 if 4l == n, else
// radix-2 (2l == n).
inline int last_span(int n)
{
    int l = 2;
    while (4 * l < n) {
        l *= 4;
    }
    return l;
}

// Every stage but the last (of span l) on a run of n doubles, from the
// stage of span first_span on: stage by stage when the run fits in cache (so
// that a vector can span the groups of the first stage), else on its 4 or 2
// blocks of l doubles depth first.
template <class VW, class VN, bool Negative>
void leading_stages(double* a, int n, int l, int first_span, const double* T)
{
    if (n <= leaf_doubles) {
        for (int s = first_span; s < l; s *= 4) {
            stage_groups<VW, VN, Negative>(a, s, 0, n / (4 * s), T);
        }
        return;
    }
    const int blocks = n / l;
    for (int k = 0; k < blocks; ++k) {
        stages_depth_first<VW, VN, Negative>(a, k * l, l, first_span, T);
    }
}

template <class V, class Op>
inline void pairs_packed(double* a, int l, Op op)
{
    int j = 0;
    if (l >= 2 * V::W) {
        for (; j < l; j += 2 * V::W) {
            Point<V> p0, p1;
            V::load_packed(a + j, p0.r, p0.i);
            V::load_packed(a + j + l, p1.r, p1.i);
            op(p0, p1);
            V::store_packed(a + j, p0.r, p0.i);
            V::store_packed(a + j + l, p1.r, p1.i);
        }
    }
    for (; j < l; j += 2) {
        pair_at(a + j, a + j + l, op);
    }
}

template <class V>
void last_radix4_conjugate_stage(double* a, int l)
{
    int j = 0;
    if (l >= 2 * V::W) {
        for (; j < l; j += 2 * V::W) {
            Point<V> p0, p1, p2, p3;
            V::load_packed(a + j, p0.r, p0.i);
            V::load_packed(a + j + l, p1.r, p1.i);
            V::load_packed(a + j + 2 * l, p2.r, p2.i);
            V::load_packed(a + j + 3 * l, p3.r, p3.i);
            last_radix4_conjugate(p0, p1, p2, p3);
            V::store_packed(a + j, p0.r, p0.i);
            V::store_packed(a + j + l, p1.r, p1.i);
            V::store_packed(a + j + 2 * l, p2.r, p2.i);
            V::store_packed(a + j + 3 * l, p3.r, p3.i);
        }
    }
    for (; j < l; j += 2) {
        quad_at(a + j, a + j + l, a + j + 2 * l, a + j + 3 * l, Radix4Conjugate{});
    }
}

// The stages of a run of n >= 8 doubles: the one-dimensional transform's
// stages (Negative = false; `conjugate_last` for its negative direction), or
// a row of the two-dimensional transform (Negative for its negative
// direction; the radix-2 stage is the same in both). With first_done, the
// stage of span 2 has already run (it is never the last one then).
template <class VW, class VN, bool Negative>
void run_stages(double* a, int n, bool conjugate_last, bool first_done, const double* T)
{
    const int l = last_span(n);
    leading_stages<VW, VN, Negative>(a, n, l, first_done ? 8 : 2, T);
    if (4 * l == n) {
        if (conjugate_last) {
            last_radix4_conjugate_stage<VW>(a, l);
        } else {
            stage_groups<VW, VN, Negative>(a, l, 0, 1, T);
        }
    } else if (conjugate_last) {
        pairs_packed<VW>(a, l, Radix2Conjugate{});
    } else {
        pairs_packed<VW>(a, l, Radix2{});
    }
}

#ifdef __AVX__
// The bit-reversal permutation in blocks of 2 x 2 points of the offset table:
// block (k, j) is points j, j + 1 of rows k, k + 1 (a row k starting at
// double offsets[k]); it trades places, transposed, with block (j, k). One
// 256-bit register holds two points, and a block pair is four loads, four
// lane permutes and four stores. Conjugating flips the sign of the imaginary
// parts on the way. Same result as blocked_bit_reverse; needs n >= 8.
template <bool Conjugate>
inline void exchange_blocks(double* x0, double* x1, double* y0, double* y1, bool diagonal)
{
    const __m256d sign = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    const __m256d a = _mm256_loadu_pd(x0);
    const __m256d b = _mm256_loadu_pd(x1);
    const __m256d c = diagonal ? a : _mm256_loadu_pd(y0);
    const __m256d d = diagonal ? b : _mm256_loadu_pd(y1);
    __m256d x0n = _mm256_permute2f128_pd(c, d, 0x20);
    __m256d x1n = _mm256_permute2f128_pd(c, d, 0x31);
    __m256d y0n = _mm256_permute2f128_pd(a, b, 0x20);
    __m256d y1n = _mm256_permute2f128_pd(a, b, 0x31);
    if constexpr (Conjugate) {
        x0n = _mm256_xor_pd(x0n, sign);
        x1n = _mm256_xor_pd(x1n, sign);
        y0n = _mm256_xor_pd(y0n, sign);
        y1n = _mm256_xor_pd(y1n, sign);
    }
    _mm256_storeu_pd(x0, x0n);
    _mm256_storeu_pd(x1, x1n);
    if (!diagonal) {
        _mm256_storeu_pd(y0, y0n);
        _mm256_storeu_pd(y1, y1n);
    }
}

template <bool Conjugate>
void block_bit_reverse(int n, int* offsets, double* a)
{
    const OffsetTable t = build_offsets(n, 4, offsets);
    const int shifts = 4 * t.m == t.l ? 2 : 1;  // the middle bit, when there is one
    const int mid = 2 * t.m;
    constexpr int tile = 8;  // blocks are visited in tiles of 8 x 8 points
    for (int kt = 0; kt < t.m; kt += tile) {
        for (int jt = 0; jt <= kt; jt += tile) {
            const int k_end = kt + tile < t.m ? kt + tile : t.m;
            for (int k = kt; k < k_end; k += 2) {
                const int j_end = jt == kt ? k + 2 : (jt + tile < t.m ? jt + tile : t.m);
                for (int j = jt; j < j_end; j += 2) {
                    for (int s = 0; s < shifts; ++s) {
                        double* base = a + s * mid;
                        exchange_blocks<Conjugate>(
                            base + offsets[k] + 2 * j, base + offsets[k + 1] + 2 * j,
                            base + offsets[j] + 2 * k, base + offsets[j + 1] + 2 * k, j == k);
                    }
                }
            }
        }
    }
}

inline void wide_bit_reverse(int n, int* offsets, double* a, bool with_conjugation)
{
    if (with_conjugation) {
        block_bit_reverse<true>(n, offsets, a);
    } else {
        block_bit_reverse<false>(n, offsets, a);
    }
}

// The permutation fused with the first stage (span 2: one butterfly on each
// 4 consecutive points), which then runs while the points are in registers.
// The table is taken in blocks of 4 x 4 points; after the exchange, each of
// the 4 rows of a block holds the 4 points of one first-stage group, and the
// points A_q of the 4 groups are one row of the partner block, contiguous:
// a natural-order load gives the groups as lanes. Each lane has its group's
// factors. Groups 0 and 1 (points 0 .. 7: lane 0 of blocks (0, 0) and (4, 0))
// have exact forms of their own: their inputs are kept, and their butterflies
// run again in scalar over the general result. Needs offsets of at least 8
// entries.

// The first-stage group of a point (index in points).
inline int first_stage_group(int point) { return point / 4; }

// 4 x 4 transpose of lanes.
inline void transpose4(V4& a, V4& b, V4& c, V4& d)
{
    const __m256d t0 = _mm256_unpacklo_pd(a.v, b.v);
    const __m256d t1 = _mm256_unpackhi_pd(a.v, b.v);
    const __m256d t2 = _mm256_unpacklo_pd(c.v, d.v);
    const __m256d t3 = _mm256_unpackhi_pd(c.v, d.v);
    a.v = _mm256_permute2f128_pd(t0, t2, 0x20);
    b.v = _mm256_permute2f128_pd(t1, t3, 0x20);
    c.v = _mm256_permute2f128_pd(t0, t2, 0x31);
    d.v = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// One side of a block pair: the 4 destination rows (row_start[i] + 2 * col,
// points col .. col + 3) receive the first stage of the points read from
// the 4 source rows (src[q] = point col_src .. col_src + 3 of source row q).
template <bool Conjugate, bool Negative>
struct BlockSide {
    Point<V4> A[4];
    Twiddles<V4> w;
    Point<double> lane0[4];  // the inputs of lane 0, kept for groups 0 and 1

    void keep_lane0()
    {
        for (int q = 0; q < 4; ++q) {
            lane0[q] = {_mm256_cvtsd_f64(A[q].r.v), _mm256_cvtsd_f64(A[q].i.v)};
        }
    }

    // Lane 0 again, for group 0 or 1, whose exact forms differ.
    void redo_lane0(double* dst0, int group, const double* T)
    {
        if (group == 0) {
            butterfly<Negative, Group::first>(lane0[0], lane0[1], lane0[2], lane0[3],
                                              Twiddles<double>{}, 0.0);
        } else {
            butterfly<Negative, Group::second>(lane0[0], lane0[1], lane0[2], lane0[3],
                                               Twiddles<double>{}, T[2]);
        }
        for (int q = 0; q < 4; ++q) {
            store_point(dst0 + 2 * q, lane0[q]);
        }
    }

    void load(const double* const src[4], const int group[4], const double* T)
    {
        for (int q = 0; q < 4; ++q) {
            V4::load_strided(src[q], 1, A[q].r, A[q].i);
            if constexpr (Conjugate) {
                A[q].i = -A[q].i;
            }
        }
        V4::load_points(T + 2 * group[0], T + 2 * group[1], T + 2 * group[2], T + 2 * group[3],
                        w.w1r, w.w1i);
        // The groups of one block side have the same parity.
        if (group[0] % 2 == 0) {
            V4::load_points(T + group[0], T + group[1], T + group[2], T + group[3], w.w2r, w.w2i);
        } else {
            V4 re, im;
            V4::load_points(T + group[0] - 1, T + group[1] - 1, T + group[2] - 1, T + group[3] - 1,
                            re, im);
            w.w2r = V4::broadcast(-1.0) * im;
            w.w2i = re;
        }
        derive_w3(w, V4::broadcast(2.0));
    }

    void compute_and_store(double* const dst[4], const double* T)
    {
        butterfly<Negative, Group::general>(A[0], A[1], A[2], A[3], w, V4::broadcast(T[2]));
        transpose4(A[0].r, A[1].r, A[2].r, A[3].r);
        transpose4(A[0].i, A[1].i, A[2].i, A[3].i);
        for (int i = 0; i < 4; ++i) {
            V4::store_strided(dst[i], 1, A[i].r, A[i].i);
        }
    }
};

template <bool Conjugate, bool Negative>
void permute_with_first_stage(int n, int* offsets, double* a, const double* T)
{
    const OffsetTable t = build_offsets(n, 4, offsets);
    const int shifts = 4 * t.m == t.l ? 2 : 1;
    const int mid = 2 * t.m;
    for (int kb = 0; kb < t.m; kb += 4) {
        for (int jb = 0; jb <= kb; jb += 4) {
            for (int s = 0; s < shifts; ++s) {
                double* base = a + s * mid;
                // Groups 0 and 1: X lane 0 of block (0, 0), Y lane 0 of (4, 0).
                const bool special = s == 0 && jb == 0 && kb < 8;
                // X side: rows kb + i, points jb .. jb + 3, from rows jb + q of
                // the partner block; the Y side the other way round.
                double* x_dst[4];
                double* y_dst[4];
                const double* x_src[4];
                const double* y_src[4];
                int x_group[4];
                int y_group[4];
                for (int i = 0; i < 4; ++i) {
                    x_dst[i] = base + offsets[kb + i] + 2 * jb;
                    y_dst[i] = base + offsets[jb + i] + 2 * kb;
                    x_src[i] = y_dst[i];
                    y_src[i] = x_dst[i];
                    x_group[i] = first_stage_group(static_cast<int>((x_dst[i] - a) / 2));
                    y_group[i] = first_stage_group(static_cast<int>((y_dst[i] - a) / 2));
                }
                BlockSide<Conjugate, Negative> x;
                BlockSide<Conjugate, Negative> y;
                x.load(x_src, x_group, T);
                if (jb != kb) {
                    y.load(y_src, y_group, T);
                }
                if (special) {
                    (kb == 0 ? x : y).keep_lane0();
                }
                x.compute_and_store(x_dst, T);
                if (jb != kb) {
                    y.compute_and_store(y_dst, T);
                }
                if (special) {
                    if (kb == 0) {
                        x.redo_lane0(x_dst[0], x_group[0], T);
                    } else {
                        y.redo_lane0(y_dst[0], y_group[0], T);
                    }
                }
            }
        }
    }
}

// The permutation, and the first stage where it can be fused; returns
// whether the first stage ran.
template <bool Negative>
inline bool permute_first_stage(int n, int* offsets, double* a, bool with_conjugation,
                                const double* T)
{
    if (n < 128) {  // fewer than 8 offsets
        wide_bit_reverse(n, offsets, a, with_conjugation);
        return false;
    }
    if (with_conjugation) {
        permute_with_first_stage<true, Negative>(n, offsets, a, T);
    } else {
        permute_with_first_stage<false, Negative>(n, offsets, a, T);
    }
    return true;
}
#else
inline void wide_bit_reverse(int n, int* offsets, double* a, bool with_conjugation)
{
    blocked_bit_reverse(n, offsets, a, with_conjugation);
}

template <bool Negative>
inline bool permute_first_stage(int n, int* offsets, double* a, bool with_conjugation,
                                const double*)
{
    blocked_bit_reverse(n, offsets, a, with_conjugation);
    return false;
}
#endif

template <class VW, class VN>
void wide_complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    if (n <= 16) {
        reference_complex_fft(n, direction, a, int_work, twiddle_table);
        return;
    }
    if (n > 4LL * int_work[0]) {
        make_twiddles(n >> 2, int_work, twiddle_table);
    }
    const bool conjugate = direction < 0;
    const bool first_done =
        permute_first_stage<false>(n, int_work + 2, a, conjugate, twiddle_table);
    run_stages<VW, VN, false>(a, n, conjugate, first_done, twiddle_table);
}

// --- Two-dimensional transform --------------------------------------------

// Butterflies of rows j .. j + l - 1 of one column group, at the positions
// [p0, p1) of each row (in doubles).
template <class V, bool Negative, Group G>
inline void column_group(double* const* a, int p0, int p1, int first_row, int l,
                         const Twiddles<double>& w, double c)
{
    const Twiddles<V> wv = broadcast<V>(w);
    const V cv = V::broadcast(c);
    for (int j = first_row; j < first_row + l; ++j) {
        double* r0 = a[j];
        double* r1 = a[j + l];
        double* r2 = a[j + 2 * l];
        double* r3 = a[j + 3 * l];
        int p = p0;
        for (; p + 2 * V::W <= p1; p += 2 * V::W) {
            Point<V> q0, q1, q2, q3;
            V::load_packed(r0 + p, q0.r, q0.i);
            V::load_packed(r1 + p, q1.r, q1.i);
            V::load_packed(r2 + p, q2.r, q2.i);
            V::load_packed(r3 + p, q3.r, q3.i);
            butterfly<Negative, G>(q0, q1, q2, q3, wv, cv);
            V::store_packed(r0 + p, q0.r, q0.i);
            V::store_packed(r1 + p, q1.r, q1.i);
            V::store_packed(r2 + p, q2.r, q2.i);
            V::store_packed(r3 + p, q3.r, q3.i);
        }
        for (; p < p1; p += 2) {
            butterfly_at<Negative, G>(r0 + p, r1 + p, r2 + p, r3 + p, w, c);
        }
    }
}

template <class V, bool Negative>
void column_groups(double* const* a, int p0, int p1, int l, int g0, int g1, const double* T)
{
    for (int g = g0; g < g1; ++g) {
        if (g == 0) {
            column_group<V, Negative, Group::first>(a, p0, p1, 0, l, Twiddles<double>{}, 0.0);
        } else if (g == 1) {
            column_group<V, Negative, Group::second>(a, p0, p1, 4 * l, l, Twiddles<double>{}, T[2]);
        } else {
            column_group<V, Negative, Group::general>(a, p0, p1, 4 * l * g, l, group_twiddles(g, T),
                                                      T[2]);
        }
    }
}

// Column stages inside the block of `size` rows from row `off`, on positions
// [p0, p1), depth first beyond a cache-sized block, as for one-dimensional
// runs.
template <class V, bool Negative>
void column_stages_depth_first(double* const* a, int p0, int p1, int off, int size, const double* T)
{
    if (size < 4) {
        return;
    }
    if (static_cast<long long>(size) * (p1 - p0) <= leaf_doubles) {
        for (int l = 1; 4 * l <= size; l *= 4) {
            column_groups<V, Negative>(a, p0, p1, l, off / (4 * l), (off + size) / (4 * l), T);
        }
        return;
    }
    const int quarter = size / 4;
    for (int k = 0; k < 4; ++k) {
        column_stages_depth_first<V, Negative>(a, p0, p1, off + k * quarter, quarter, T);
    }
    column_groups<V, Negative>(a, p0, p1, quarter, off / size, off / size + 1, T);
}

// Every column stage on the positions [p0, p1) of all n1 rows.
template <class V, bool Negative>
void column_strip(double* const* a, int n1, int p0, int p1, const double* T)
{
    int l = 1;
    while (4 * l < n1) {
        l *= 4;
    }
    const int blocks = n1 / l;
    for (int k = 0; k < blocks; ++k) {
        column_stages_depth_first<V, Negative>(a, p0, p1, k * l, l, T);
    }
    if (4 * l == n1) {
        column_groups<V, Negative>(a, p0, p1, l, 0, 1, T);
        return;
    }
    for (int j = 0; j < l; ++j) {
        double* r0 = a[j];
        double* r1 = a[j + l];
        int p = p0;
        for (; p + 2 * V::W <= p1; p += 2 * V::W) {
            Point<V> q0, q1;
            V::load_packed(r0 + p, q0.r, q0.i);
            V::load_packed(r1 + p, q1.r, q1.i);
            radix2_butterfly(q0, q1);
            V::store_packed(r0 + p, q0.r, q0.i);
            V::store_packed(r1 + p, q1.r, q1.i);
        }
        for (; p < p1; p += 2) {
            pair_at(r0 + p, r1 + p, Radix2{});
        }
    }
}

// The column pass in strips of columns, so that the column stages of a strip
// of all the rows run in the last-level cache instead of sweeping the whole
// matrix each time (positions are independent). A strip keeps at least
// min_strip_doubles of each row: shorter runs per row cost more in page
// walks and lost prefetching than the smaller strip saves.
constexpr int min_strip_doubles = 512;

template <class V, bool Negative>
void column_passes(double* const* a, int n1, int n2, const double* T)
{
    if (n1 < 2) {
        return;
    }
    int strip = n2;
    while (strip > min_strip_doubles && static_cast<long long>(n1) * strip > leaf_doubles) {
        strip /= 2;
    }
    for (int p0 = 0; p0 < n2; p0 += strip) {
        column_strip<V, Negative>(a, n1, p0, p0 + strip, T);
    }
}

// r with its lowest `bits` bits reversed.
inline int reverse_bits(int r, int bits)
{
    int v = 0;
    for (int b = 0; b < bits; ++b) {
        v = (v << 1) | ((r >> b) & 1);
    }
    return v;
}

template <class VW, class VN, bool Negative>
void transform_row(double* row, int n2, int* offsets, const double* T)
{
    bool first_done = false;
    if (n2 > 4) {
        first_done = permute_first_stage<Negative>(n2, offsets, row, false, T);
    }
    if (n2 >= 8) {
        run_stages<VW, VN, Negative>(row, n2, false, first_done, T);
    } else if (n2 == 4) {
        pair_at(row, row + 2, Radix2{});
    }
}

inline void exchange_rows(double* r, double* s, int n2)
{
    for (int p = 0; p < n2; ++p) {
        const double t = r[p];
        r[p] = s[p];
        s[p] = t;
    }
}

#ifdef __AVX__
// Short rows (at most 64 points) four at a time, one row per lane: every row
// runs the same stages with the same factors, so the lanes need no
// shuffling inside the stages. The four rows are read in bit-reversed point
// order into a buffer of vectors, transformed there and written back.
constexpr int short_row_doubles = 128;

template <bool Negative, Group G>
inline void short_rows_group(Point<V4>* b, int l, const Twiddles<V4>& w, V4 c)
{
    const int span = l / 2;  // in points
    for (int j = 0; j < span; ++j) {
        butterfly<Negative, G>(b[j], b[j + span], b[j + 2 * span], b[j + 3 * span], w, c);
    }
}

template <bool Negative>
void short_rows(double* const* rows, int n2, const double* T)
{
    const int points = n2 / 2;
    int bits = 0;
    while ((1 << bits) < points) {
        ++bits;
    }
    Point<V4> b[short_row_doubles / 2];
    for (int p = 0; p < points; ++p) {
        const int q = reverse_bits(p, bits);
        V4::load_points(rows[0] + 2 * p, rows[1] + 2 * p, rows[2] + 2 * p, rows[3] + 2 * p, b[q].r,
                        b[q].i);
    }
    int l = 2;  // span in doubles, as in the row pass
    while (2 * l < n2) {
        const int groups = n2 / (4 * l);
        for (int g = 0; g < groups; ++g) {
            Point<V4>* group = b + 2 * l * g;
            if (g == 0) {
                short_rows_group<Negative, Group::first>(group, l, Twiddles<V4>{}, V4{});
            } else if (g == 1) {
                short_rows_group<Negative, Group::second>(group, l, Twiddles<V4>{},
                                                          V4::broadcast(T[2]));
            } else {
                short_rows_group<Negative, Group::general>(
                    group, l, broadcast<V4>(group_twiddles(g, T)), V4::broadcast(T[2]));
            }
        }
        l *= 4;
    }
    if (l < n2) {
        for (int j = 0; j < l / 2; ++j) {
            radix2_butterfly(b[j], b[j + l / 2]);
        }
    }
    for (int p = 0; p < points; ++p) {
        V4::store_points(rows[0] + 2 * p, rows[1] + 2 * p, rows[2] + 2 * p, rows[3] + 2 * p, b[p].r,
                         b[p].i);
    }
}
#endif

template <class VW, class VN, bool Negative>
void wide_passes_2d(int n1, int n2, double* const* a, int* offsets, const double* T)
{
#ifdef __AVX__
    if (n1 >= 4 && n2 <= short_row_doubles) {
        for (int r = 0; r < n1; r += 4) {
            short_rows<Negative>(a + r, n2, T);
        }
        bit_reverse_row_order(n1, n2, offsets, a);  // and leaves its offsets
        column_passes<VW, Negative>(a, n1, n2, T);
        return;
    }
#endif
    // Every row gets the same operations and rows move only as wholes, so
    // each pair of rows that trade places is transformed and exchanged while
    // both are in cache; the column pass follows. The offsets are left as
    // the reference order leaves them (those of the row permutation when it
    // runs, else those of the last row's).
    int bits = 0;
    while ((1 << bits) < n1) {
        ++bits;
    }
    for (int r = 0; r < n1; ++r) {
        const int s = n1 > 2 ? reverse_bits(r, bits) : r;
        if (s < r) {
            continue;
        }
        transform_row<VW, VN, Negative>(a[r], n2, offsets, T);
        if (s != r) {
            transform_row<VW, VN, Negative>(a[s], n2, offsets, T);
            exchange_rows(a[r], a[s], n2);
        }
    }
    if (n1 > 2) {
        row_order_offsets(n1, offsets);
    }
    column_passes<VW, Negative>(a, n1, n2, T);
}

template <class VW, class VN>
void wide_complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                         double* twiddle_table)
{
    const int n = 2 * n1 < n2 ? n2 : 2 * n1;
    if (n > 4LL * int_work[0]) {
        make_twiddles(n >> 2, int_work, twiddle_table);
    }
    if (direction < 0) {
        wide_passes_2d<VW, VN, true>(n1, n2, a, int_work + 2, twiddle_table);
    } else {
        wide_passes_2d<VW, VN, false>(n1, n2, a, int_work + 2, twiddle_table);
    }
}

}  // namespace
}  // namespace latfft::fft_detail
