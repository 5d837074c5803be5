// SIMD vectors of double for the engine's wide paths: V2 (SSE2, 2 lanes),
// V4 (AVX, 4 lanes) and V8 (AVX-512F, 8 lanes), each available where the
// translation unit is compiled for that instruction set.
//
// A vector holds one part (real or imaginary) of W points. Only separate
// adds, subtracts and multiplies are offered, each rounding exactly as the
// scalar operation does; there is deliberately no fused multiply-add.
//
// Two ways to move W points between interleaved storage and a (re, im) pair:
//   packed   W consecutive points, lanes in an order of the type's choosing
//            (the same for every load and store, so lanes never mix);
//   strided  W points s points apart, lane k holding point k.
// The other moves a type offers (gathering four points, transposing lanes,
// exchanging pairs of interleaved points) are what the passes ask for with
// the concepts at the end; a path whose vectors lack one takes the pass's
// portable form. Every intrinsic of the engine is in this file: the passes
// are written over these types only.
//
// Internal linkage, for the reason given in radix4_detail.hpp.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include <concepts>
#include <cstddef>

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

struct V2 {
    static constexpr int W = 2;
    __m128d v;

    static V2 broadcast(double x) { return {_mm_set1_pd(x)}; }
    static V2 loadu(const double* p) { return {_mm_loadu_pd(p)}; }
    static void storeu(double* p, V2 x) { _mm_storeu_pd(p, x.v); }
    friend V2 operator+(V2 a, V2 b) { return {_mm_add_pd(a.v, b.v)}; }
    friend V2 operator-(V2 a, V2 b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend V2 operator*(V2 a, V2 b) { return {_mm_mul_pd(a.v, b.v)}; }
    friend V2 operator-(V2 a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }

    static void load_strided(const double* p, int s, V2& re, V2& im)
    {
        const __m128d a = _mm_loadu_pd(p);
        const __m128d b = _mm_loadu_pd(p + 2 * s);
        re.v = _mm_unpacklo_pd(a, b);
        im.v = _mm_unpackhi_pd(a, b);
    }
    static void store_strided(double* p, int s, V2 re, V2 im)
    {
        _mm_storeu_pd(p, _mm_unpacklo_pd(re.v, im.v));
        _mm_storeu_pd(p + 2 * s, _mm_unpackhi_pd(re.v, im.v));
    }
    static void load_packed(const double* p, V2& re, V2& im) { load_strided(p, 1, re, im); }
    static void load_consecutive(const double* p, V2& re, V2& im) { load_strided(p, 1, re, im); }
    static void store_packed(double* p, V2 re, V2 im) { store_strided(p, 1, re, im); }
    // W points s doubles apart, lanes in the type's order (the same for
    // loads and stores).
    static void load_spread(const double* p, std::ptrdiff_t s, V2& re, V2& im)
    {
        const __m128d a = _mm_loadu_pd(p);
        const __m128d b = _mm_loadu_pd(p + s);
        re.v = _mm_unpacklo_pd(a, b);
        im.v = _mm_unpackhi_pd(a, b);
    }
    static void store_spread(double* p, std::ptrdiff_t s, V2 re, V2 im)
    {
        _mm_storeu_pd(p, _mm_unpacklo_pd(re.v, im.v));
        _mm_storeu_pd(p + s, _mm_unpackhi_pd(re.v, im.v));
    }
    // The point at offset `at` (doubles) of each of W rows, lanes in the
    // type's order (the same for loads and stores).
    static void load_rows(const double* const* rows, int at, V2& re, V2& im)
    {
        const __m128d a = _mm_loadu_pd(rows[0] + at);
        const __m128d b = _mm_loadu_pd(rows[1] + at);
        re.v = _mm_unpacklo_pd(a, b);
        im.v = _mm_unpackhi_pd(a, b);
    }
    static void store_rows(double* const* rows, int at, V2 re, V2 im)
    {
        _mm_storeu_pd(rows[0] + at, _mm_unpacklo_pd(re.v, im.v));
        _mm_storeu_pd(rows[1] + at, _mm_unpackhi_pd(re.v, im.v));
    }

    // From raw = (a.r, a.i, ...): (a.r, -a.i, ...) and (a.i, a.r, ...), the
    // parts of (a, i*a, b, i*b, ...).
    static V2 turn_real(V2 raw) { return {_mm_xor_pd(raw.v, _mm_set_pd(-0.0, 0.0))}; }
    static V2 turn_imag(V2 raw) { return {_mm_shuffle_pd(raw.v, raw.v, 1)}; }

    // The lanes in reverse order, and W points s doubles apart in
    // load_packed's lane order (the real-input split, simd/real_split.hpp).
    static V2 reversed(V2 x) { return {_mm_shuffle_pd(x.v, x.v, 1)}; }
    static void load_packed_spread(const double* p, std::ptrdiff_t s, V2& re, V2& im)
    {
        load_spread(p, s, re, im);
    }
};

#ifdef __AVX__
struct V4 {
    static constexpr int W = 4;
    __m256d v;

    static V4 broadcast(double x) { return {_mm256_set1_pd(x)}; }
    static V4 loadu(const double* p) { return {_mm256_loadu_pd(p)}; }
    static void storeu(double* p, V4 x) { _mm256_storeu_pd(p, x.v); }
    double lane0() const { return _mm256_cvtsd_f64(v); }
    friend V4 operator+(V4 a, V4 b) { return {_mm256_add_pd(a.v, b.v)}; }
    friend V4 operator-(V4 a, V4 b) { return {_mm256_sub_pd(a.v, b.v)}; }
    friend V4 operator*(V4 a, V4 b) { return {_mm256_mul_pd(a.v, b.v)}; }
    friend V4 operator-(V4 a) { return {_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))}; }

    // Lanes (0, 2, 1, 3).
    static void load_packed(const double* p, V4& re, V4& im)
    {
        const __m256d a = _mm256_loadu_pd(p);
        const __m256d b = _mm256_loadu_pd(p + 4);
        re.v = _mm256_unpacklo_pd(a, b);
        im.v = _mm256_unpackhi_pd(a, b);
    }
    static void store_packed(double* p, V4 re, V4 im)
    {
        _mm256_storeu_pd(p, _mm256_unpacklo_pd(re.v, im.v));
        _mm256_storeu_pd(p + 4, _mm256_unpackhi_pd(re.v, im.v));
    }
    // As store_packed, past the caches (non-temporal); p 64-byte aligned.
    static void stream_packed(double* p, V4 re, V4 im)
    {
        _mm256_stream_pd(p, _mm256_unpacklo_pd(re.v, im.v));
        _mm256_stream_pd(p + 4, _mm256_unpackhi_pd(re.v, im.v));
    }
    // Four points anywhere, lane k holding point k: (p0, p2) and (p1, p3) in
    // 128-bit halves, then unpacked into lanes 0..3.
    static void load_points(const double* p0, const double* p1, const double* p2, const double* p3,
                            V4& re, V4& im)
    {
        const __m256d even =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p2), 1);
        const __m256d odd =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p1)), _mm_loadu_pd(p3), 1);
        re.v = _mm256_unpacklo_pd(even, odd);
        im.v = _mm256_unpackhi_pd(even, odd);
    }
    static void store_points(double* p0, double* p1, double* p2, double* p3, V4 re, V4 im)
    {
        const __m256d even = _mm256_unpacklo_pd(re.v, im.v);
        const __m256d odd = _mm256_unpackhi_pd(re.v, im.v);
        _mm_storeu_pd(p0, _mm256_castpd256_pd128(even));
        _mm_storeu_pd(p2, _mm256_extractf128_pd(even, 1));
        _mm_storeu_pd(p1, _mm256_castpd256_pd128(odd));
        _mm_storeu_pd(p3, _mm256_extractf128_pd(odd, 1));
    }
    static void load_strided(const double* p, int s, V4& re, V4& im)
    {
        load_points(p, p + 2 * s, p + 4 * s, p + 6 * s, re, im);
    }
    static void store_strided(double* p, int s, V4 re, V4 im)
    {
        store_points(p, p + 2 * s, p + 4 * s, p + 6 * s, re, im);
    }
    static void load_spread(const double* p, std::ptrdiff_t s, V4& re, V4& im)
    {
        load_points(p, p + s, p + 2 * s, p + 3 * s, re, im);
    }
    static void store_spread(double* p, std::ptrdiff_t s, V4 re, V4 im)
    {
        store_points(p, p + s, p + 2 * s, p + 3 * s, re, im);
    }
    static void load_rows(const double* const* rows, int at, V4& re, V4& im)
    {
        load_points(rows[0] + at, rows[1] + at, rows[2] + at, rows[3] + at, re, im);
    }
    static void store_rows(double* const* rows, int at, V4 re, V4 im)
    {
        store_points(rows[0] + at, rows[1] + at, rows[2] + at, rows[3] + at, re, im);
    }
    // Four consecutive points, lane k holding point k.
    static void load_consecutive(const double* p, V4& re, V4& im) { load_strided(p, 1, re, im); }
    static V4 turn_real(V4 raw)
    {
        return {_mm256_xor_pd(raw.v, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))};
    }
    static V4 turn_imag(V4 raw) { return {_mm256_permute_pd(raw.v, 0b0101)}; }

    // As V2's (load_packed's lanes are points 0, 2, 1, 3).
    static V4 reversed(V4 x)
    {
        return {_mm256_permute_pd(_mm256_permute2f128_pd(x.v, x.v, 1), 0b0101)};
    }
    static void load_packed_spread(const double* p, std::ptrdiff_t s, V4& re, V4& im)
    {
        load_points(p, p + 2 * s, p + s, p + 3 * s, re, im);
    }

    // Lanes of four vectors transposed: lane j of the k-th becomes lane k of
    // the j-th.
    static void transpose(V4& a, V4& b, V4& c, V4& d)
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

    // Sixteen consecutive points as four groups of four, each group across
    // the vectors: lane q of re[c] and im[c] holds point 4q + c, or with
    // Reversed point 4 rev(q) + c (the groups in bit-reversed lane order, rev
    // over two bits).
    // With S > 1, the sixteen points are those S points apart from p on
    // (load_quads<Reversed, S>: point t of the sixteen at p + 2 S t).
    template <bool Reversed = false, int S = 1>
    static void load_quads(const double* p, V4 (&re)[4], V4 (&im)[4])
    {
        __m256d raw[8];  // raw[k]: points 2k and 2k + 1; group q in raw[2q], raw[2q + 1]
        for (int k = 0; k < 8; ++k) {
            if constexpr (S == 1) {
                raw[k] = _mm256_loadu_pd(p + 4 * k);
            } else {
                raw[k] = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + 4 * S * k)),
                                              _mm_loadu_pd(p + 4 * S * k + 2 * S), 1);
            }
        }
        // The groups of lanes 1 and 2, paired with those of lanes 0 and 3.
        constexpr int lane1 = Reversed ? 2 : 1;
        constexpr int lane2 = Reversed ? 1 : 2;
        for (int h = 0; h < 2; ++h) {
            // Points 2h and 2h + 1 of the groups of lanes 0, 1 and of lanes 2, 3.
            const __m256d re01 = _mm256_unpacklo_pd(raw[h], raw[2 * lane1 + h]);
            const __m256d im01 = _mm256_unpackhi_pd(raw[h], raw[2 * lane1 + h]);
            const __m256d re23 = _mm256_unpacklo_pd(raw[2 * lane2 + h], raw[6 + h]);
            const __m256d im23 = _mm256_unpackhi_pd(raw[2 * lane2 + h], raw[6 + h]);
            re[2 * h].v = _mm256_permute2f128_pd(re01, re23, 0x20);
            re[2 * h + 1].v = _mm256_permute2f128_pd(re01, re23, 0x31);
            im[2 * h].v = _mm256_permute2f128_pd(im01, im23, 0x20);
            im[2 * h + 1].v = _mm256_permute2f128_pd(im01, im23, 0x31);
        }
    }
    // Eight consecutive points: points 0, 4, 2, 6 into lanes 0..3 of re0 and
    // im0, points 1, 5, 3, 7 into those of re1 and im1.
    static void load_octet(const double* p, V4& re0, V4& im0, V4& re1, V4& im1)
    {
        const __m256d r0 = _mm256_loadu_pd(p);            // points 0, 1
        const __m256d r1 = _mm256_loadu_pd(p + 4);        // 2, 3
        const __m256d r2 = _mm256_loadu_pd(p + 8);        // 4, 5
        const __m256d r3 = _mm256_loadu_pd(p + 12);       // 6, 7
        const __m256d re02 = _mm256_unpacklo_pd(r0, r2);  // points 0, 4, 1, 5
        const __m256d re13 = _mm256_unpacklo_pd(r1, r3);  // 2, 6, 3, 7
        const __m256d im02 = _mm256_unpackhi_pd(r0, r2);
        const __m256d im13 = _mm256_unpackhi_pd(r1, r3);
        re0.v = _mm256_permute2f128_pd(re02, re13, 0x20);
        re1.v = _mm256_permute2f128_pd(re02, re13, 0x31);
        im0.v = _mm256_permute2f128_pd(im02, im13, 0x20);
        im1.v = _mm256_permute2f128_pd(im02, im13, 0x31);
    }
    // Lane 0 of `lane0`, lane 1 of `lane1` and lanes 2, 3 of `rest`.
    static V4 first_lanes_from(V4 lane0, V4 lane1, V4 rest)
    {
        return {_mm256_blend_pd(_mm256_blend_pd(rest.v, lane0.v, 0b0001), lane1.v, 0b0010)};
    }
    // Four consecutive points from lanes 0..3, in two full-width stores.
    static void store_consecutive(double* p, V4 re, V4 im)
    {
        const __m256d even = _mm256_unpacklo_pd(re.v, im.v);  // points 0, 2
        const __m256d odd = _mm256_unpackhi_pd(re.v, im.v);   // points 1, 3
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(even, odd, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(even, odd, 0x31));
    }

    // On interleaved storage (two points per vector): the points in the low
    // halves of x and y, those in the high halves, and every point
    // conjugated.
    static V4 low_points(V4 x, V4 y) { return {_mm256_permute2f128_pd(x.v, y.v, 0x20)}; }
    static V4 high_points(V4 x, V4 y) { return {_mm256_permute2f128_pd(x.v, y.v, 0x31)}; }
    static V4 conjugate_points(V4 x)
    {
        return {_mm256_xor_pd(x.v, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))};
    }
    // As V8's: every point with its real part negated, its parts exchanged,
    // its real part in both, its imaginary part in both; per point (a.im,
    // b.re).
    static V4 negate_real_points(V4 x)
    {
        return {_mm256_xor_pd(x.v, _mm256_set_pd(0.0, -0.0, 0.0, -0.0))};
    }
    static V4 swap_point_parts(V4 x) { return {_mm256_permute_pd(x.v, 0x5)}; }
    static V4 real_parts_doubled(V4 x) { return {_mm256_movedup_pd(x.v)}; }
    static V4 imag_parts_doubled(V4 x) { return {_mm256_permute_pd(x.v, 0xF)}; }
    static V4 imag_real_of(V4 a, V4 b) { return {_mm256_shuffle_pd(a.v, b.v, 0x5)}; }
    // The point at p0 in the low half and the one at p1 in the high half,
    // and back: 16-byte accesses, which stay within a cache line wherever
    // the points lie.
    static V4 two_points(const double* p0, const double* p1)
    {
        return {
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p1), 1)};
    }
    static void store_two_points(double* p0, double* p1, V4 x)
    {
        _mm_storeu_pd(p0, _mm256_castpd256_pd128(x.v));
        _mm_storeu_pd(p1, _mm256_extractf128_pd(x.v, 1));
    }
};
#endif

#ifdef __AVX512F__
struct V8 {
    static constexpr int W = 8;
    __m512d v;

    static V8 broadcast(double x) { return {_mm512_set1_pd(x)}; }
    static V8 loadu(const double* p) { return {_mm512_loadu_pd(p)}; }
    static void storeu(double* p, V8 x) { _mm512_storeu_pd(p, x.v); }
    // As storeu, past the caches (non-temporal); p 64-byte aligned.
    static void stream(double* p, V8 x) { _mm512_stream_pd(p, x.v); }
    friend V8 operator+(V8 a, V8 b) { return {_mm512_add_pd(a.v, b.v)}; }
    friend V8 operator-(V8 a, V8 b) { return {_mm512_sub_pd(a.v, b.v)}; }
    friend V8 operator*(V8 a, V8 b) { return {_mm512_mul_pd(a.v, b.v)}; }
    friend V8 operator-(V8 a)
    {
        return {_mm512_castsi512_pd(
            _mm512_xor_si512(_mm512_castpd_si512(a.v), _mm512_set1_epi64(INT64_MIN)))};
    }

    // Lanes (0, 4, 1, 5, 2, 6, 3, 7).
    static void load_packed(const double* p, V8& re, V8& im)
    {
        const __m512d a = _mm512_loadu_pd(p);
        const __m512d b = _mm512_loadu_pd(p + 8);
        re.v = _mm512_unpacklo_pd(a, b);
        im.v = _mm512_unpackhi_pd(a, b);
    }
    static void store_packed(double* p, V8 re, V8 im)
    {
        _mm512_storeu_pd(p, _mm512_unpacklo_pd(re.v, im.v));
        _mm512_storeu_pd(p + 8, _mm512_unpackhi_pd(re.v, im.v));
    }
    // As store_packed, past the caches (non-temporal); p 64-byte aligned.
    static void stream_packed(double* p, V8 re, V8 im)
    {
        _mm512_stream_pd(p, _mm512_unpacklo_pd(re.v, im.v));
        _mm512_stream_pd(p + 8, _mm512_unpackhi_pd(re.v, im.v));
    }
    // Lanes (0, 4, 1, 5, 2, 6, 3, 7), as load_packed: points 0..3 and 4..7
    // gathered into two vectors of interleaved points, then unpacked.
    static void load_spread(const double* p, std::ptrdiff_t s, V8& re, V8& im)
    {
        const double* rows[8] = {p,         p + s,     p + 2 * s, p + 3 * s,
                                 p + 4 * s, p + 5 * s, p + 6 * s, p + 7 * s};
        load_rows(rows, 0, re, im);
    }
    static void store_spread(double* p, std::ptrdiff_t s, V8 re, V8 im)
    {
        double* rows[8] = {p,         p + s,     p + 2 * s, p + 3 * s,
                           p + 4 * s, p + 5 * s, p + 6 * s, p + 7 * s};
        store_rows(rows, 0, re, im);
    }
    // Lanes of eight vectors transposed: lane j of the k-th becomes lane k
    // of the j-th.
    __attribute__((always_inline)) static void transpose(V8* x)
    {
        __m512d t[8], u[8];
        for (int k = 0; k < 8; k += 2) {
            t[k] = _mm512_unpacklo_pd(x[k].v, x[k + 1].v);
            t[k + 1] = _mm512_unpackhi_pd(x[k].v, x[k + 1].v);
        }
        for (int k = 0; k < 8; k += 4) {
            u[k] = _mm512_shuffle_f64x2(t[k], t[k + 2], 0x88);
            u[k + 1] = _mm512_shuffle_f64x2(t[k], t[k + 2], 0xdd);
            u[k + 2] = _mm512_shuffle_f64x2(t[k + 1], t[k + 3], 0x88);
            u[k + 3] = _mm512_shuffle_f64x2(t[k + 1], t[k + 3], 0xdd);
        }
        x[0].v = _mm512_shuffle_f64x2(u[0], u[4], 0x88);
        x[4].v = _mm512_shuffle_f64x2(u[0], u[4], 0xdd);
        x[2].v = _mm512_shuffle_f64x2(u[1], u[5], 0x88);
        x[6].v = _mm512_shuffle_f64x2(u[1], u[5], 0xdd);
        x[1].v = _mm512_shuffle_f64x2(u[2], u[6], 0x88);
        x[5].v = _mm512_shuffle_f64x2(u[2], u[6], 0xdd);
        x[3].v = _mm512_shuffle_f64x2(u[3], u[7], 0x88);
        x[7].v = _mm512_shuffle_f64x2(u[3], u[7], 0xdd);
    }

    static void load_rows(const double* const* rows, int at, V8& re, V8& im)
    {
        const auto pair = [&](int k) {
            return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(rows[k] + at)),
                                        _mm_loadu_pd(rows[k + 1] + at), 1);
        };
        const __m512d a = _mm512_insertf64x4(_mm512_castpd256_pd512(pair(0)), pair(2), 1);
        const __m512d b = _mm512_insertf64x4(_mm512_castpd256_pd512(pair(4)), pair(6), 1);
        re.v = _mm512_unpacklo_pd(a, b);
        im.v = _mm512_unpackhi_pd(a, b);
    }
    static void store_rows(double* const* rows, int at, V8 re, V8 im)
    {
        const __m512d a = _mm512_unpacklo_pd(re.v, im.v);
        const __m512d b = _mm512_unpackhi_pd(re.v, im.v);
        const auto put = [&](int k, __m256d x) {
            _mm_storeu_pd(rows[k] + at, _mm256_castpd256_pd128(x));
            _mm_storeu_pd(rows[k + 1] + at, _mm256_extractf128_pd(x, 1));
        };
        put(0, _mm512_castpd512_pd256(a));
        put(2, _mm512_extractf64x4_pd(a, 1));
        put(4, _mm512_castpd512_pd256(b));
        put(6, _mm512_extractf64x4_pd(b, 1));
    }

    // Eight consecutive points, lane k holding point k.
    static void load_consecutive(const double* p, V8& re, V8& im)
    {
        split_points(loadu(p), loadu(p + 8), re, im);
    }
    static void store_consecutive(double* p, V8 re, V8 im)
    {
        _mm512_storeu_pd(
            p, _mm512_permutex2var_pd(re.v, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), im.v));
        _mm512_storeu_pd(p + 8, _mm512_permutex2var_pd(
                                    re.v, _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15), im.v));
    }
    // As V4's: the parts of (a, i*a, b, i*b, ...) from raw = (a.r, a.i, ...).
    static V8 turn_real(V8 raw)
    {
        return {_mm512_castsi512_pd(_mm512_xor_si512(
            _mm512_castpd_si512(raw.v),
            _mm512_setr_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN)))};
    }
    static V8 turn_imag(V8 raw) { return {_mm512_permute_pd(raw.v, 0x55)}; }

    // As V2's, the points gathered.
    static V8 reversed(V8 x)
    {
        return {_mm512_permutexvar_pd(_mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0), x.v)};
    }
    static void load_packed_spread(const double* p, std::ptrdiff_t s, V8& re, V8& im)
    {
        const __m512i at = _mm512_setr_epi64(0, 4 * s, s, 5 * s, 2 * s, 6 * s, 3 * s, 7 * s);
        re.v = _mm512_i64gather_pd(at, p, 8);
        im.v = _mm512_i64gather_pd(at, p + 1, 8);
    }

    // Thirty-two consecutive points as eight groups of four, each group across
    // the vectors: lane g of re[c] and im[c] holds point 4g + c. An 8 x 8
    // transpose of the doubles of eight loads.
    static void load_groups(const double* p, V8 (&re)[4], V8 (&im)[4])
    {
        V8 row[8];  // row[g]: the four points of group g
        for (int g = 0; g < 8; ++g) {
            row[g].v = _mm512_loadu_pd(p + 8 * g);
        }
        groups_of_rows(row, re, im);
    }
    // The same from eight vectors of four interleaved points, one group each
    // (row[g]: group g).
    static void groups_of_rows(V8 (&row)[8], V8 (&re)[4], V8 (&im)[4])
    {
        transpose(row);  // row[j]: double j of every group
        for (int c = 0; c < 4; ++c) {
            re[c] = row[2 * c];
            im[c] = row[2 * c + 1];
        }
    }
    // The real and the imaginary parts of the eight interleaved points of
    // lo (points 0..3) and hi (points 4..7), lane k holding point k.
    static void split_points(V8 lo, V8 hi, V8& re, V8& im)
    {
        re.v = _mm512_permutex2var_pd(lo.v, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), hi.v);
        im.v = _mm512_permutex2var_pd(lo.v, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), hi.v);
    }
    // Four points anywhere as one vector of interleaved points, in order.
    static V8 four_points(const double* p0, const double* p1, const double* p2, const double* p3)
    {
        const __m256d low =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p1), 1);
        const __m256d high =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p2)), _mm_loadu_pd(p3), 1);
        return {_mm512_insertf64x4(_mm512_zextpd256_pd512(low), high, 1)};
    }

    // A 4 x 4 transpose of lanes in each 256-bit half: lane j of the k-th
    // becomes lane k of the j-th, in each half.
    static void transpose_halves(V8& a, V8& b, V8& c, V8& d)
    {
        const __m512i even = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
        const __m512i odd = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
        const __m512d t0 = _mm512_unpacklo_pd(a.v, b.v);
        const __m512d t1 = _mm512_unpackhi_pd(a.v, b.v);
        const __m512d t2 = _mm512_unpacklo_pd(c.v, d.v);
        const __m512d t3 = _mm512_unpackhi_pd(c.v, d.v);
        a.v = _mm512_permutex2var_pd(t0, even, t2);
        b.v = _mm512_permutex2var_pd(t1, even, t3);
        c.v = _mm512_permutex2var_pd(t0, odd, t2);
        d.v = _mm512_permutex2var_pd(t1, odd, t3);
    }
    // The low halves of x and y, and their high halves.
    static V8 low_halves(V8 x, V8 y) { return {_mm512_shuffle_f64x2(x.v, y.v, 0x44)}; }
    static V8 high_halves(V8 x, V8 y) { return {_mm512_shuffle_f64x2(x.v, y.v, 0xEE)}; }
    // Lanes 0..3 of `low` and 4..7 of `high`.
    static V8 halves_from(V8 low, V8 high) { return {_mm512_mask_blend_pd(0xF0, low.v, high.v)}; }
    // Lane 0 of `lane0`, lane 1 of `lane1` and the other lanes of `rest`.
    static V8 first_lanes_from(V8 lane0, V8 lane1, V8 rest)
    {
        return {_mm512_mask_blend_pd(0x02, _mm512_mask_blend_pd(0x01, rest.v, lane0.v), lane1.v)};
    }
    // The factors of two neighbouring groups, one per half: from raw = (x0,
    // x1, x2, x3), (x0 x4, x2 x4) and (x1 x4, x3 x4); from (y0, y1), the
    // halves (y0, y1) and (y1, y0).
    static void halves_of_pairs(const double* p, V8& first, V8& second)
    {
        const __m512d raw = _mm512_castpd256_pd512(_mm256_loadu_pd(p));
        first.v = _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 0, 0, 2, 2, 2, 2), raw);
        second.v = _mm512_permutexvar_pd(_mm512_setr_epi64(1, 1, 1, 1, 3, 3, 3, 3), raw);
    }
    static void halves_of_pair(const double* p, V8& same, V8& swapped)
    {
        const __m512d raw = _mm512_castpd128_pd512(_mm_loadu_pd(p));
        same.v = _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 0, 0, 1, 1, 1, 1), raw);
        swapped.v = _mm512_permutexvar_pd(_mm512_setr_epi64(1, 1, 1, 1, 0, 0, 0, 0), raw);
    }
    // The high half negated.
    static V8 negate_high_half(V8 x)
    {
        return {_mm512_castsi512_pd(_mm512_xor_si512(
            _mm512_castpd_si512(x.v),
            _mm512_setr_epi64(0, 0, 0, 0, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN)))};
    }

    // On interleaved storage (four points per vector, loaded and stored with
    // loadu and storeu): every point conjugated, and a 4 x 4 transpose of
    // points between four vectors (point j of the k-th becomes point k of the
    // j-th).
    static V8 conjugate_points(V8 x)
    {
        return {_mm512_castsi512_pd(_mm512_xor_si512(
            _mm512_castpd_si512(x.v),
            _mm512_setr_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN)))};
    }
    // Every point with its real part negated, its parts exchanged (re, im)
    // -> (im, re), its real part in both, its imaginary part in both.
    static V8 negate_real_points(V8 x)
    {
        return {_mm512_castsi512_pd(_mm512_xor_si512(
            _mm512_castpd_si512(x.v),
            _mm512_setr_epi64(INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0)))};
    }
    static V8 swap_point_parts(V8 x) { return {_mm512_permute_pd(x.v, 0x55)}; }
    static V8 real_parts_doubled(V8 x) { return {_mm512_movedup_pd(x.v)}; }
    static V8 imag_parts_doubled(V8 x) { return {_mm512_permute_pd(x.v, 0xFF)}; }
    // Per point, (a.im, b.re).
    static V8 imag_real_of(V8 a, V8 b) { return {_mm512_shuffle_pd(a.v, b.v, 0x55)}; }
    static void transpose_points(V8& a, V8& b, V8& c, V8& d)
    {
        const __m512d t0 = _mm512_shuffle_f64x2(a.v, b.v, 0x44);  // a0 a1 b0 b1
        const __m512d t1 = _mm512_shuffle_f64x2(a.v, b.v, 0xEE);  // a2 a3 b2 b3
        const __m512d t2 = _mm512_shuffle_f64x2(c.v, d.v, 0x44);
        const __m512d t3 = _mm512_shuffle_f64x2(c.v, d.v, 0xEE);
        a.v = _mm512_shuffle_f64x2(t0, t2, 0x88);  // a0 b0 c0 d0
        b.v = _mm512_shuffle_f64x2(t0, t2, 0xDD);
        c.v = _mm512_shuffle_f64x2(t1, t3, 0x88);
        d.v = _mm512_shuffle_f64x2(t1, t3, 0xDD);
    }
};
#endif

// Two lines at once, where a kernel of V4 takes one line: its pointer and
// vector types. A LinePair addresses the same place in two lines; a V4Pair
// holds a V4 of each, line a's in the low 256-bit half and line b's in the
// high half, and does what V4 does in each half (the same operations, lane
// for lane). Factors read from the twiddle table go into both halves. Only
// the moves of the whole-run kernels of 16 and 64 points are offered.
struct LinePair {
    double* a;
    double* b;
    LinePair operator+(std::ptrdiff_t k) const { return {a + k, b + k}; }
};

#ifdef __AVX512F__
struct V4Pair {
    static constexpr int W = 4;  // lanes of each line
    using Half = V4;             // the vector of one line
    V8 x;                        // the arithmetic is V8's, lane for lane

    static V4Pair broadcast(double value) { return {V8::broadcast(value)}; }
    static V4Pair both(V4 half) { return {{_mm512_broadcast_f64x4(half.v)}}; }
    friend V4Pair operator+(V4Pair a, V4Pair b) { return {a.x + b.x}; }
    friend V4Pair operator-(V4Pair a, V4Pair b) { return {a.x - b.x}; }
    friend V4Pair operator*(V4Pair a, V4Pair b) { return {a.x * b.x}; }
    friend V4Pair operator-(V4Pair a) { return {-a.x}; }

    // The same 256 bits of both lines.
    static __m512d load_both(LinePair p)
    {
        return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(p.a)),
                                  _mm256_loadu_pd(p.b), 1);
    }
    static void store_both(LinePair p, __m512d v)
    {
        _mm256_storeu_pd(p.a, _mm512_castpd512_pd256(v));
        _mm256_storeu_pd(p.b, _mm512_extractf64x4_pd(v, 1));
    }

    // The factors (table reads), as V4's, in both halves; V4's and V8's
    // turns are the same in each half.
    static V4Pair loadu(const double* p) { return both(V4::loadu(p)); }
    static void load_consecutive(const double* p, V4Pair& re, V4Pair& im)
    {
        V4 r, i;
        V4::load_consecutive(p, r, i);
        re = both(r);
        im = both(i);
    }
    static V4Pair turn_real(V4Pair raw) { return {V8::turn_real(raw.x)}; }
    static V4Pair turn_imag(V4Pair raw) { return {V8::turn_imag(raw.x)}; }

    // V4's moves in each half (see V4).
    static void load_packed(LinePair p, V4Pair& re, V4Pair& im)
    {
        const __m512d a = load_both(p);
        const __m512d b = load_both(p + 4);
        re.x.v = _mm512_unpacklo_pd(a, b);
        im.x.v = _mm512_unpackhi_pd(a, b);
    }
    template <bool Reversed = false, int S = 1>
    static void load_quads(LinePair p, V4Pair (&re)[4], V4Pair (&im)[4])
    {
        static_assert(S == 1);
        __m512d raw[8];
        for (int k = 0; k < 8; ++k) {
            raw[k] = load_both(p + 4 * k);
        }
        constexpr int lane1 = Reversed ? 2 : 1;
        constexpr int lane2 = Reversed ? 1 : 2;
        for (int h = 0; h < 2; ++h) {
            const __m512d re01 = _mm512_unpacklo_pd(raw[h], raw[2 * lane1 + h]);
            const __m512d im01 = _mm512_unpackhi_pd(raw[h], raw[2 * lane1 + h]);
            const __m512d re23 = _mm512_unpacklo_pd(raw[2 * lane2 + h], raw[6 + h]);
            const __m512d im23 = _mm512_unpackhi_pd(raw[2 * lane2 + h], raw[6 + h]);
            re[2 * h].x.v = _mm512_permutex2var_pd(re01, low_quarters(), re23);
            re[2 * h + 1].x.v = _mm512_permutex2var_pd(re01, high_quarters(), re23);
            im[2 * h].x.v = _mm512_permutex2var_pd(im01, low_quarters(), im23);
            im[2 * h + 1].x.v = _mm512_permutex2var_pd(im01, high_quarters(), im23);
        }
    }
    static void store_consecutive(LinePair p, V4Pair re, V4Pair im)
    {
        const __m512d even = _mm512_unpacklo_pd(re.x.v, im.x.v);
        const __m512d odd = _mm512_unpackhi_pd(re.x.v, im.x.v);
        store_both(p, _mm512_permutex2var_pd(even, low_quarters(), odd));
        store_both(p + 4, _mm512_permutex2var_pd(even, high_quarters(), odd));
    }
    static void transpose(V4Pair& a, V4Pair& b, V4Pair& c, V4Pair& d)
    {
        V8::transpose_halves(a.x, b.x, c.x, d.x);
    }
    static V4Pair first_lanes_from(V4Pair lane0, V4Pair lane1, V4Pair rest)
    {
        return {{_mm512_mask_blend_pd(0x22, _mm512_mask_blend_pd(0x11, rest.x.v, lane0.x.v),
                                      lane1.x.v)}};
    }

private:
    // What V4's _mm256_permute2f128_pd(x, y, 0x20) and (x, y, 0x31) pick,
    // in each half: the low (high) 128 bits of x, then those of y.
    static __m512i low_quarters() { return _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13); }
    static __m512i high_quarters() { return _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15); }
};
#endif

// Four points anywhere in and out of a vector pair, lane k holding point k.
template <class V>
concept GathersPoints = V::W == 4 && requires(const double* p, double* q, V& re, V& im)
{
    V::load_points(p, p, p, p, re, im);
    V::store_points(q, q, q, q, re, im);
};

// A 4 x 4 transpose of lanes, and lane 0 alone.
template <class V>
concept TransposesLanes = V::W == 4 && requires(V& x)
{
    V::transpose(x, x, x, x);
    {
        x.lane0()
        } -> std::same_as<double>;
};

// Sixteen points in and out of four vector pairs as four groups of four,
// and a 4 x 4 transpose between them.
template <class V>
concept HoldsQuads = TransposesLanes<V> && requires(const double* p, double* q, V (&x)[4], V y)
{
    V::load_quads(p, x, x);
    V::store_consecutive(q, y, y);
    {
        V::first_lanes_from(y, y, y)
        } -> std::same_as<V>;
    V::load_packed(p, y, y);
    V::load_octet(p, y, y, y, y);
};

// What the 64-point blocks of register_blocks.hpp ask of an eight-lane
// vector.
template <class V>
concept HoldsOctets = V::W == 8 && requires(const double* p, double* q, V (&x)[4], V (&r)[8], V y)
{
    V::load_groups(p, x, x);
    V::groups_of_rows(r, x, x);
    {
        V::four_points(p, p, p, p)
        } -> std::same_as<V>;
    V::split_points(y, y, y, y);
    V::storeu(q, y);
    {
        V::loadu(p)
        } -> std::same_as<V>;
    V::transpose_halves(y, y, y, y);
    V::store_consecutive(q, y, y);
    V::halves_of_pairs(p, y, y);
    V::halves_of_pair(p, y, y);
};

// Blocks of 4 x 4 interleaved points transposed in four vectors.
template <class V>
concept TransposesPoints = V::W == 8 && requires(const double* p, double* q, V x)
{
    {
        V::loadu(p)
        } -> std::same_as<V>;
    V::storeu(q, x);
    V::transpose_points(x, x, x, x);
    {
        V::conjugate_points(x)
        } -> std::same_as<V>;
};

// Packed stores of whole 64-byte cache lines past the caches, and the fence
// that orders them before the stores that follow (a thread's handing on of
// its results).
template <class V>
concept StreamsLines = 2 * V::W * sizeof(double) % 64 == 0 && requires(double* q, V x)
{
    V::stream_packed(q, x, x);
};

inline void stream_fence() { _mm_sfence(); }

// Pairs of interleaved points exchanged between two vectors.
template <class V>
concept ExchangesPointPairs = requires(const double* p, double* q, V x)
{
    {
        V::loadu(p)
        } -> std::same_as<V>;
    V::storeu(q, x);
    {
        V::low_points(x, x)
        } -> std::same_as<V>;
    {
        V::high_points(x, x)
        } -> std::same_as<V>;
    {
        V::conjugate_points(x)
        } -> std::same_as<V>;
};

}  // namespace
}  // namespace latfft::fft_detail
