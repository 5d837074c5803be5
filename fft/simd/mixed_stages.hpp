// The runner of a mixed-radix plan (plan.hpp) over one path's vectors: each
// stage's butterflies (fft/stages/) with its twiddle products, W butterflies
// at a time in the lanes of V, one pass per stage or per pair of stages
// (mixed_pairs.hpp), the first in place when the passes are odd in number (so
// that the last writes the data; plan.hpp). A lane does exactly the scalar
// operations of its butterfly, so every path, the reference (V = double)
// included, gives the same bits; the paths differ only in which butterflies
// share a vector:
//   ido >= W      neighbouring i (lane k: i + k), whole vectors over the
//                 run: i = 0 in lane 0 without its product, the last vector
//                 overlapping the one before (covering_i; in place, the
//                 first stage, it is written last);
//   ido - 1 >= W  neighbouring i, i = 0 (no twiddle) on its own, and the
//                 rest of a run in narrower lanes where the path has them;
//   otherwise     neighbouring k (lane k: k + lane), one twiddle broadcast.
// The twiddles across i are loaded from the plan's split arrays.
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "fft/plan.hpp"
#include "fft/stages/odd_radix.hpp"
#include "fft/stages/radix2.hpp"
#include "fft/stages/radix4.hpp"
#include "fft/stages/radix8.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// The moves the runner asks of a value type: W points spread `s` doubles
// apart (lanes in the type's order), W consecutive points with lane k holding
// point k, and W consecutive doubles.
template <class V>
struct MixedLanes {
    static constexpr int W = V::W;
    static V broadcast(double x) { return V::broadcast(x); }
    static V load_doubles(const double* p) { return V::loadu(p); }
    static void load_spread(const double* p, std::ptrdiff_t s, V& re, V& im)
    {
        V::load_spread(p, s, re, im);
    }
    static void store_spread(double* p, std::ptrdiff_t s, V re, V im)
    {
        V::store_spread(p, s, re, im);
    }
    static void load_run(const double* p, V& re, V& im)
    {
        if constexpr (W == 2) {
            V::load_strided(p, 1, re, im);
        } else {
            V::load_consecutive(p, re, im);
        }
    }
    static void store_run(double* p, V re, V im)
    {
        if constexpr (W == 2) {
            V::store_strided(p, 1, re, im);
        } else {
            V::store_consecutive(p, re, im);
        }
    }
};

// The type whose lanes take neighbouring k where V's would gather: V itself,
// unless a path's file specialises it before it instantiates its runner.
// Eight lanes of AVX-512 spread over strided points cost more in gathering
// than they gain, so engine_avx512.cpp runs those stages in four lanes of AVX
// (the same operations, hence the same bits).
template <class V>
struct NarrowLanes {
    using type = V;
};

template <>
struct MixedLanes<double> {
    static constexpr int W = 1;
    static double broadcast(double x) { return x; }
    static double load_doubles(const double* p) { return *p; }
    static void load_spread(const double* p, std::ptrdiff_t, double& re, double& im)
    {
        re = p[0];
        im = p[1];
    }
    static void store_spread(double* p, std::ptrdiff_t, double re, double im)
    {
        p[0] = re;
        p[1] = im;
    }
    static void load_run(const double* p, double& re, double& im) { load_spread(p, 0, re, im); }
    static void store_run(double* p, double re, double im) { store_spread(p, 0, re, im); }
};

// The butterfly of radix P (0: an odd radix at run time) on x[0..p); c and
// t are the radix's constants (radix 8 reads c[1], the cosine of
// unit_root(1, 8)).
template <int P, bool Backward, typename T>
LATFFT_INLINE inline void mixed_butterfly(Point<T>* x, int p, const T* c, const T* t)
{
    if constexpr (P == 2) {
        stages::radix2_butterfly<Backward>(x);
    } else if constexpr (P == 4) {
        stages::radix4_butterfly<Backward>(x);
    } else if constexpr (P == 8) {
        stages::radix8_butterfly<Backward>(x, c[1]);
    } else {
        stages::odd_butterfly<P>(x, p, c, t);
    }
}

// y times w (backward) or times the conjugate of w (forward), as plan.hpp states.
template <bool Backward, typename T>
LATFFT_INLINE inline Point<T> twiddled(Point<T> y, T wr, T wi)
{
    if constexpr (Backward) {
        return {y.r * wr - y.i * wi, y.r * wi + y.i * wr};
    } else {
        return {y.r * wr + y.i * wi, y.i * wr - y.r * wi};
    }
}

// Where one k of a stage reads and writes (doubles between neighbouring m
// and k of the input, k and m of the output).
struct StageView {
    const double* in;
    double* out;
    const double* wre;
    const double* wim;
    std::size_t k, ido, radix, in_m, in_k, out_m, out_k;
};

// The butterflies (i, k) .. (i + U::W - 1, k) in U's lanes (lane l: i + l),
// their outputs left in y (y[m] lane l: CH(i + l, k, m)) for
// store_across_i. With Plain0 (i = 0) lane 0 keeps its y_m as they are:
// butterfly 0 has no twiddle product, and the product of its lane is dropped.
template <class U, int P, bool Backward, bool Plain0 = false>
LATFFT_INLINE inline void across_i_into(const StageView& v, std::size_t i, int p, const U* cu,
                                        const U* tu, Point<U>* y)
{
    using UL = MixedLanes<U>;
    const double* from = v.in + 2 * i + v.k * v.in_k;
    UL::load_run(from, y[0].r, y[0].i);
    for (std::size_t m = 1; m < v.radix; ++m) {
        UL::load_run(from + m * v.in_m, y[m].r, y[m].i);
    }
    mixed_butterfly<P, Backward>(y, p, cu, tu);
    for (std::size_t m = 1; m < v.radix; ++m) {
        const std::size_t w = (m - 1) * v.ido + i;
        const Point<U> t =
            twiddled<Backward>(y[m], UL::load_doubles(v.wre + w), UL::load_doubles(v.wim + w));
        if constexpr (Plain0) {
            y[m] = {U::first_lanes_from(y[m].r, t.r, t.r), U::first_lanes_from(y[m].i, t.i, t.i)};
        } else {
            y[m] = t;
        }
    }
}

template <class U>
LATFFT_INLINE inline void store_across_i(const StageView& v, std::size_t i, const Point<U>* y)
{
    double* to = v.out + 2 * i + v.k * v.out_k;
    for (std::size_t m = 0; m < v.radix; ++m) {
        MixedLanes<U>::store_run(to + m * v.out_m, y[m].r, y[m].i);
    }
}

template <class U, int P, bool Backward, bool Plain0 = false>
LATFFT_INLINE inline void across_i_at(const StageView& v, std::size_t i, int p, const U* cu,
                                      const U* tu)
{
    constexpr std::size_t cap = P > 0 ? P : stages::max_odd_radix;
    Point<U> y[cap];
    across_i_into<U, P, Backward, Plain0>(v, i, p, cu, tu, y);
    store_across_i<U>(v, i, y);
}

// The butterflies (i, k) for i = i0, i0 + U::W, ... while a whole vector of
// U fits below ido, in U's lanes; returns the next i.
template <class U, int P, bool Backward>
LATFFT_INLINE inline std::size_t across_i(const StageView& v, std::size_t i, int p, const U* cu,
                                          const U* tu)
{
    for (; i + MixedLanes<U>::W <= v.ido; i += MixedLanes<U>::W) {
        across_i_at<U, P, Backward>(v, i, p, cu, tu);
    }
    return i;
}

// Whether U keeps lane 0 of one vector and the other lanes of another.
template <class U>
constexpr bool keeps_lane0 = requires(U y)
{
    {
        U::first_lanes_from(y, y, y)
        } -> std::same_as<U>;
};

// The butterflies (i, k) for every i from i0 (0 or 1) to ido - 1 in whole
// vectors of U (ido - i0 >= U::W): where W does not divide the run its last
// vector overlaps the one before, computing some butterflies again to the
// same values. In place (`in` is `out`, l1 = 1, each butterfly reading and
// writing the points i + ido m) that last vector is computed first and
// written last, so that every vector reads its points before any vector
// writes them.
template <class U, int P, bool Backward>
LATFFT_INLINE inline void covering_i(const StageView& v, std::size_t i, int p, const U* cu,
                                     const U* tu)
{
    constexpr std::size_t W = MixedLanes<U>::W;
    const bool overlaps = (v.ido - i) % W != 0;
    const bool held = overlaps && v.in == v.out;
    constexpr std::size_t cap = P > 0 ? P : stages::max_odd_radix;
    Point<U> last[cap];
    if (held) {
        across_i_into<U, P, Backward>(v, v.ido - W, p, cu, tu, last);
    }
    if (i == 0) {
        across_i_at<U, P, Backward, true>(v, 0, p, cu, tu);
        i = W;
    }
    i = across_i<U, P, Backward>(v, i, p, cu, tu);
    if (i < v.ido) {
        if (held) {
            store_across_i<U>(v, v.ido - W, last);
        } else {
            across_i_at<U, P, Backward>(v, v.ido - W, p, cu, tu);
        }
    }
}

// c[u] and t[u] of odd_radix.hpp for the stage's radix (none for 2 and 4;
// radix 8 reads c[1]), and their broadcasts.
template <class V, int P, bool Backward>
inline void radix_constants(const detail::MixedPlan& plan, const detail::PlanStage& st, double* c,
                            double* t, V* cv, V* tv)
{
    if constexpr (P != 2 && P != 4) {
        for (std::size_t u = 0; u < static_cast<std::size_t>(st.radix); ++u) {
            c[u] = plan.root_re[st.roots + u];
            const double s = plan.root_im[st.roots + u];
            t[u] = Backward ? s : 0.0 - s;
            cv[u] = MixedLanes<V>::broadcast(c[u]);
            tv[u] = MixedLanes<V>::broadcast(t[u]);
        }
    }
}

// One stage of the plan from `in` to `out` (n points each, interleaved).
// With out_spread = L, `st` is a part of a stage run depth first (l1 divided
// by L) and writes where the whole stage writes: butterfly k' at out's
// k = L k' (out then points at the part's r ido).
template <class V, int P, bool Backward>
void mixed_stage(const detail::MixedPlan& plan, const detail::PlanStage& st, const double* in,
                 double* out, std::size_t out_spread = 1)
{
    using Lanes = MixedLanes<V>;
    constexpr int W = Lanes::W;
    constexpr std::size_t cap = P > 0 ? P : stages::max_odd_radix;
    const int p = P > 0 ? P : st.radix;
    const std::size_t l1 = st.l1, ido = st.ido;
    const auto radix = static_cast<std::size_t>(p);
    // The radix's constants, c[u] and t[u] of odd_radix.hpp.
    double c[cap], t[cap];
    V cv[cap], tv[cap];
    radix_constants<V, P, Backward>(plan, st, c, t, cv, tv);
    const double* wre = plan.twiddle_re.data() + st.twiddles;
    const double* wim = plan.twiddle_im.data() + st.twiddles;
    // Doubles between neighbouring m, k of the input and k, m of the output.
    const std::size_t in_m = 2 * ido, in_k = 2 * ido * radix;
    const std::size_t out_k = 2 * ido * out_spread, out_m = 2 * ido * l1 * out_spread;

    // The butterfly (i, k) alone, in scalar code.
    const auto one = [&](std::size_t i, std::size_t k) LATFFT_INLINE {
        Point<double> x[cap];
        const double* from = in + 2 * i + k * in_k;
        x[0] = {from[0], from[1]};
        for (std::size_t m = 1; m < radix; ++m) {
            x[m] = {from[m * in_m], from[m * in_m + 1]};
        }
        mixed_butterfly<P, Backward>(x, p, c, t);
        double* to = out + 2 * i + k * out_k;
        to[0] = x[0].r;
        to[1] = x[0].i;
        for (std::size_t m = 1; m < radix; ++m) {
            Point<double> y = x[m];
            if (i > 0) {
                const std::size_t w = (m - 1) * ido + i;
                y = twiddled<Backward>(y, wre[w], wim[w]);
            }
            to[m * out_m] = y.r;
            to[m * out_m + 1] = y.i;
        }
    };

    if constexpr (W > 1) {
        using N = typename NarrowLanes<V>::type;
        if constexpr (keeps_lane0<V>) {
            // In place only where l1 = 1 (covering_i).
            if ((in != out || l1 == 1) && ido >= static_cast<std::size_t>(W)) {
                // Whole vectors over every i, i = 0 among them unless that
                // takes one vector more than leaving it to scalar code.
                const bool from0 = ido % W != 1;
                for (std::size_t k = 0; k < l1; ++k) {
                    if (!from0) {
                        one(0, k);
                    }
                    const StageView view{in,    out,  wre,  wim,   k,    ido,
                                         radix, in_m, in_k, out_m, out_k};
                    covering_i<V, P, Backward>(view, from0 ? 0 : 1, p, cv, tv);
                }
                return;
            }
        }
        if (ido - 1 >= static_cast<std::size_t>(W)) {
            // The remainder of each run in the narrower lanes, if any.
            N cn[cap], tn[cap];
            if constexpr (!std::is_same_v<N, V> && P != 2 && P != 4) {
                for (std::size_t u = 0; u < radix; ++u) {
                    cn[u] = MixedLanes<N>::broadcast(c[u]);
                    tn[u] = MixedLanes<N>::broadcast(t[u]);
                }
            }
            for (std::size_t k = 0; k < l1; ++k) {
                one(0, k);
                const StageView view{in, out, wre, wim, k, ido, radix, in_m, in_k, out_m, out_k};
                std::size_t i = across_i<V, P, Backward>(view, 1, p, cv, tv);
                if constexpr (!std::is_same_v<N, V>) {
                    i = across_i<N, P, Backward>(view, i, p, cn, tn);
                }
                for (; i < ido; ++i) {
                    one(i, k);
                }
            }
            return;
        }
        if constexpr (!std::is_same_v<N, V>) {
            mixed_stage<N, P, Backward>(plan, st, in, out, out_spread);
            return;
        } else if (l1 >= static_cast<std::size_t>(W)) {
            const auto in_lanes = static_cast<std::ptrdiff_t>(in_k);
            const auto out_lanes = static_cast<std::ptrdiff_t>(out_k);
            for (std::size_t i = 0; i < ido; ++i) {
                V wr[cap], wi[cap];
                if (i > 0) {
                    for (std::size_t m = 1; m < radix; ++m) {
                        const std::size_t w = (m - 1) * ido + i;
                        wr[m] = Lanes::broadcast(wre[w]);
                        wi[m] = Lanes::broadcast(wim[w]);
                    }
                }
                std::size_t k = 0;
                for (; k + W <= l1; k += W) {
                    Point<V> x[cap];
                    const double* from = in + 2 * i + k * in_k;
                    Lanes::load_spread(from, in_lanes, x[0].r, x[0].i);
                    for (std::size_t m = 1; m < radix; ++m) {
                        Lanes::load_spread(from + m * in_m, in_lanes, x[m].r, x[m].i);
                    }
                    mixed_butterfly<P, Backward>(x, p, cv, tv);
                    double* to = out + 2 * i + k * out_k;
                    Lanes::store_spread(to, out_lanes, x[0].r, x[0].i);
                    for (std::size_t m = 1; m < radix; ++m) {
                        const Point<V> y = i > 0 ? twiddled<Backward>(x[m], wr[m], wi[m]) : x[m];
                        Lanes::store_spread(to + m * out_m, out_lanes, y.r, y.i);
                    }
                }
                for (; k < l1; ++k) {
                    one(i, k);
                }
            }
            return;
        }
    }
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            one(i, k);
        }
    }
}

template <class V, bool Backward>
void mixed_stage_of(const detail::MixedPlan& plan, const detail::PlanStage& st, const double* in,
                    double* out, std::size_t out_spread = 1)
{
    switch (st.radix) {
    case 2: mixed_stage<V, 2, Backward>(plan, st, in, out, out_spread); break;
    case 3: mixed_stage<V, 3, Backward>(plan, st, in, out, out_spread); break;
    case 4: mixed_stage<V, 4, Backward>(plan, st, in, out, out_spread); break;
    case 5: mixed_stage<V, 5, Backward>(plan, st, in, out, out_spread); break;
    case 7: mixed_stage<V, 7, Backward>(plan, st, in, out, out_spread); break;
    case 8: mixed_stage<V, 8, Backward>(plan, st, in, out, out_spread); break;
    default: mixed_stage<V, 0, Backward>(plan, st, in, out, out_spread); break;
    }
}

// Lines side by side, in one of two layouts, with `point` doubles between
// neighbouring points of a line (at least 2 * count):
//   interleaved  point j of line c at doubles j * point + 2 c (real part
//                first): lines stored point-major (point = 2 count), or a
//                block of neighbouring columns of a matrix whose rows are
//                `point` doubles apart;
//   split        the real part at j * point + c and the imaginary part at
//                j * point + im + c (im >= count, point >= im + count): the
//                runner's own scratch, whose lanes load without shuffles.
// One stage of each line, the lines in the lanes, so that every load is of
// neighbouring lines and every factor is broadcast.
struct LinesSide {
    std::size_t point;
    bool split;
    std::size_t im;  // split: the imaginary parts' offset
};

struct LinesView {
    const double* in;
    double* out;
    std::size_t count, in_m, out_m, in_im, out_im;
};

// The moves of lines_run: lanes c .. c + U::W - 1 of one point.
template <class U, bool Split>
LATFFT_INLINE inline void lines_load(const double* p, std::size_t c, std::size_t at_im, U& re,
                                     U& im)
{
    if constexpr (Split) {
        re = MixedLanes<U>::load_doubles(p + c);
        im = MixedLanes<U>::load_doubles(p + at_im + c);
    } else {
        MixedLanes<U>::load_run(p + 2 * c, re, im);
    }
}

template <class U, bool Split>
LATFFT_INLINE inline void lines_store(double* p, std::size_t c, std::size_t at_im, U re, U im)
{
    if constexpr (!Split) {
        MixedLanes<U>::store_run(p + 2 * c, re, im);
    } else if constexpr (std::is_same_v<U, double>) {
        p[c] = re;
        p[at_im + c] = im;
    } else {
        U::storeu(p + c, re);
        U::storeu(p + at_im + c, im);
    }
}

// The butterflies of lines c, c + 1, ... at `in` and `out` (their first
// point) in U's lanes while a whole vector fits; returns the next line.
template <class U, int P, bool Backward, bool InSplit, bool OutSplit>
LATFFT_INLINE inline std::size_t lines_run(const LinesView& v, std::size_t c, int p, bool twiddle,
                                           const U* cu, const U* tu, const U* wr, const U* wi)
{
    using UL = MixedLanes<U>;
    constexpr std::size_t cap = P > 0 ? P : stages::max_odd_radix;
    const auto radix = static_cast<std::size_t>(p);
    for (; c + UL::W <= v.count; c += UL::W) {
        Point<U> x[cap];
        for (std::size_t m = 0; m < radix; ++m) {
            lines_load<U, InSplit>(v.in + m * v.in_m, c, v.in_im, x[m].r, x[m].i);
        }
        mixed_butterfly<P, Backward>(x, p, cu, tu);
        lines_store<U, OutSplit>(v.out, c, v.out_im, x[0].r, x[0].i);
        for (std::size_t m = 1; m < radix; ++m) {
            const Point<U> y = twiddle ? twiddled<Backward>(x[m], wr[m], wi[m]) : x[m];
            lines_store<U, OutSplit>(v.out + m * v.out_m, c, v.out_im, y.r, y.i);
        }
    }
    return c;
}

// One stage of `count` lines from `in` to `out`, each side in its layout.
template <class V, int P, bool Backward, bool InSplit, bool OutSplit>
void mixed_stage_lines(const detail::MixedPlan& plan, const detail::PlanStage& st, const double* in,
                       LinesSide from, double* out, LinesSide to, std::size_t count)
{
    const std::size_t in_point = from.point, out_point = to.point;
    constexpr std::size_t cap = P > 0 ? P : stages::max_odd_radix;
    const int p = P > 0 ? P : st.radix;
    const auto radix = static_cast<std::size_t>(p);
    const std::size_t l1 = st.l1, ido = st.ido;
    // The radix's constants, c[u] and t[u] of odd_radix.hpp.
    double c[cap], t[cap];
    V cv[cap], tv[cap];
    radix_constants<V, P, Backward>(plan, st, c, t, cv, tv);
    const double* wre = plan.twiddle_re.data() + st.twiddles;
    const double* wim = plan.twiddle_im.data() + st.twiddles;
    for (std::size_t k = 0; k < l1; ++k) {
        for (std::size_t i = 0; i < ido; ++i) {
            double wr[cap], wi[cap];
            V wrv[cap], wiv[cap];
            if (i > 0) {
                for (std::size_t m = 1; m < radix; ++m) {
                    const std::size_t w = (m - 1) * ido + i;
                    wr[m] = wre[w];
                    wi[m] = wim[w];
                    wrv[m] = MixedLanes<V>::broadcast(wr[m]);
                    wiv[m] = MixedLanes<V>::broadcast(wi[m]);
                }
            }
            const LinesView v{in + in_point * (i + ido * radix * k),
                              out + out_point * (i + ido * k),
                              count,
                              in_point * ido,
                              out_point * ido * l1,
                              from.im,
                              to.im};
            const std::size_t next =
                lines_run<V, P, Backward, InSplit, OutSplit>(v, 0, p, i > 0, cv, tv, wrv, wiv);
            lines_run<double, P, Backward, InSplit, OutSplit>(v, next, p, i > 0, c, t, wr, wi);
        }
    }
}

template <class V, bool Backward>
void mixed_stage_lines_of(const detail::MixedPlan& plan, const detail::PlanStage& st,
                          const double* in, LinesSide from, double* out, LinesSide to,
                          std::size_t count)
{
    const auto layouts = [&](auto radix) {
        constexpr int P = decltype(radix)::value;
        const auto run = [&](auto in_split, auto out_split) {
            mixed_stage_lines<V, P, Backward, decltype(in_split)::value,
                              decltype(out_split)::value>(plan, st, in, from, out, to, count);
        };
        using Yes = std::true_type;
        using No = std::false_type;
        if (from.split) {
            to.split ? run(Yes{}, Yes{}) : run(Yes{}, No{});
        } else {
            to.split ? run(No{}, Yes{}) : run(No{}, No{});
        }
    };
    switch (st.radix) {
    case 2: layouts(std::integral_constant<int, 2>{}); break;
    case 3: layouts(std::integral_constant<int, 3>{}); break;
    case 4: layouts(std::integral_constant<int, 4>{}); break;
    case 5: layouts(std::integral_constant<int, 5>{}); break;
    case 7: layouts(std::integral_constant<int, 7>{}); break;
    case 8: layouts(std::integral_constant<int, 8>{}); break;
    default: layouts(std::integral_constant<int, 0>{}); break;
    }
}

// One stage of the lines form in the plan's direction.
template <class V>
void lines_stage(const detail::MixedPlan& plan, const detail::PlanStage& st, int direction,
                 const double* in, LinesSide from, double* out, LinesSide to, std::size_t count)
{
    if (direction >= 0) {
        mixed_stage_lines_of<V, true>(plan, st, in, from, out, to, count);
    } else {
        mixed_stage_lines_of<V, false>(plan, st, in, from, out, to, count);
    }
}

// Blocks of more points than this run depth first (below). Measured (avx512
// path, one core, blocks of 32 columns): 0.84 to 0.93 of the stages' time one
// after the other at 10000 x 64, 1000 x 1000 and 1080 x 1920, 0.73 at
// 100000 x 16 (16 columns).
inline constexpr std::size_t lines_depth_first_points = std::size_t{1} << 14;

// The plan over `count` lines of plan.n points side by side, interleaved
// (point `point` doubles apart), read at `src` and written at x (the same
// places; src == x: in place), with 2 plan.n count points of scratch, split.
// A plan has at least one stage; the first reads src, the last writes x.
//
// A small block: the stages go back and forth between x and the scratch, the
// last one into x, so that a block of a matrix's columns is transformed where
// it lies.
//
// A large block of three stages or more, depth first. After the first stage
// (radix p1, into the scratch), the rest of the plan is p1 independent
// sub-transforms of n / p1 points each: sub-transform r reads the points
// r n / p1 .. (r + 1) n / p1 - 1 of the first stage's output, and each of
// its stages s the butterflies k = r + p1 k' (k' < l1 / p1) of the plan's
// stage s, with the same twiddles w(m, i). Stored compactly (k' in place of
// k, l1 / p1 in place of l1), its stages go back and forth between two small
// arrays, and its last stage (ido = 1) writes point c of the sub-transform to
// point r + p1 c of the line: what the sub-transform reads and writes stays
// near the cache from its first stage to its last, and every butterfly reads
// and computes what it does stage by stage.
template <class V>
void run_mixed_plan_lines(const detail::MixedPlan& plan, int direction, const double* src,
                          double* x, std::size_t point, double* scratch, std::size_t count)
{
    const LinesSide data{point, false, 0}, own{2 * count, true, count};
    const std::size_t n = plan.n, stages = plan.stages.size();
    if (stages >= 3 && n * count > lines_depth_first_points) {
        const detail::PlanStage& first = plan.stages[0];
        const auto p1 = static_cast<std::size_t>(first.radix);
        const std::size_t part = n / p1;
        lines_stage<V>(plan, first, direction, src, data, scratch, own, count);
        double* const small[2] = {scratch + 2 * n * count, scratch + 2 * (n + part) * count};
        const LinesSide line_side{p1 * point, false, 0};
        for (std::size_t r = 0; r < p1; ++r) {
            const double* from = scratch + 2 * count * part * r;
            for (std::size_t s = 1; s < stages; ++s) {
                detail::PlanStage st = plan.stages[s];
                st.l1 /= p1;
                if (s + 1 == stages) {
                    lines_stage<V>(plan, st, direction, from, own, x + r * point, line_side, count);
                } else {
                    double* to = small[(s - 1) % 2];
                    lines_stage<V>(plan, st, direction, from, own, to, own, count);
                    from = to;
                }
            }
        }
        return;
    }
    const double* from = src;
    LinesSide from_side = data;
    double* to = stages % 2 == 1 ? x : scratch;
    for (const detail::PlanStage& st : plan.stages) {
        const LinesSide to_side = to == x ? data : own;
        lines_stage<V>(plan, st, direction, from, from_side, to, to_side, count);
        from = to;
        from_side = to_side;
        to = to == x ? scratch : x;
    }
}

// The lanes of W vectors transposed (lane j of the k-th becomes lane k of the
// j-th) where the type offers it: the moves between rows and lanes below.
template <class V>
concept TransposesOctets = V::W == 8 && requires(V* x)
{
    V::transpose(x);
};

// Between `count` rows of n points (row c at rows + c * line doubles,
// interleaved) and the same lines side by side in the split layout at
// `block` (point 2 count), into the block or, with Back, out of it: W rows
// and W points at a time through a transpose of the lanes where the type has
// one, the rest point by point.
template <class V, bool Back>
void lines_rows(double* rows, std::size_t line, std::size_t n, double* block, std::size_t count)
{
    const std::size_t point = 2 * count;
    // Point j of line c alone.
    const auto one = [&](std::size_t j, std::size_t c) {
        double* r = rows + c * line + 2 * j;
        double* b = block + j * point + c;
        if constexpr (Back) {
            r[0] = b[0];
            r[1] = b[count];
        } else {
            b[0] = r[0];
            b[count] = r[1];
        }
    };
    std::size_t c0 = 0;
    if constexpr (TransposesOctets<V>) {
        constexpr std::size_t W = 8;
        for (; c0 + W <= count; c0 += W) {
            std::size_t j = 0;
            for (; j + W <= n; j += W) {
                V re[W], im[W];
                double* at = block + j * point + c0;
                if constexpr (Back) {
                    for (std::size_t q = 0; q < W; ++q) {
                        re[q] = V::loadu(at + q * point);
                        im[q] = V::loadu(at + q * point + count);
                    }
                    V::transpose(re);
                    V::transpose(im);
                    for (std::size_t q = 0; q < W; ++q) {
                        V::store_consecutive(rows + (c0 + q) * line + 2 * j, re[q], im[q]);
                    }
                } else {
                    for (std::size_t q = 0; q < W; ++q) {
                        V::load_consecutive(rows + (c0 + q) * line + 2 * j, re[q], im[q]);
                    }
                    V::transpose(re);
                    V::transpose(im);
                    for (std::size_t q = 0; q < W; ++q) {
                        V::storeu(at + q * point, re[q]);
                        V::storeu(at + q * point + count, im[q]);
                    }
                }
            }
            for (; j < n; ++j) {
                for (std::size_t c = c0; c < c0 + W; ++c) {
                    one(j, c);
                }
            }
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t c = c0; c < count; ++c) {
            one(j, c);
        }
    }
}

// The plan over `count` rows of plan.n points (row c at x + c * line
// doubles, interleaved), in place, with 2 plan.n count points of scratch: the
// rows are moved into the scratch side by side (split), the stages go back
// and forth between its halves, and the result is moved back.
template <class V>
void run_mixed_plan_rows(const detail::MixedPlan& plan, int direction, double* x, std::size_t line,
                         double* scratch, std::size_t count)
{
    const LinesSide own{2 * count, true, count};
    double* from = scratch;
    double* to = scratch + 2 * plan.n * count;
    lines_rows<V, false>(x, line, plan.n, from, count);
    for (const detail::PlanStage& st : plan.stages) {
        lines_stage<V>(plan, st, direction, from, own, to, own, count);
        std::swap(from, to);
    }
    lines_rows<V, true>(x, line, plan.n, from, count);
}

// Bluestein's products (any_length.cpp, in the order workspace.hpp states):
// out[j] = a'[j] b[j] for j < n, a' = a or its conjugate (ConjIn), the
// product (ar br - ai bi, ar bi + ai br), conjugated where ConjOut; a
// conjugate negates the imaginary part. W points at a time, the rest one by
// one, each lane doing the scalar operations. `out` may be `a`.
template <class U, bool ConjIn, bool ConjOut>
LATFFT_INLINE inline std::size_t products_run(const double* a, const double* b, double* out,
                                              std::size_t j, std::size_t n)
{
    using UL = MixedLanes<U>;
    for (; j + UL::W <= n; j += UL::W) {
        Point<U> x, w;
        UL::load_run(a + 2 * j, x.r, x.i);
        UL::load_run(b + 2 * j, w.r, w.i);
        if constexpr (ConjIn) {
            x.i = -x.i;
        }
        Point<U> y = twiddled<true>(x, w.r, w.i);
        if constexpr (ConjOut) {
            y.i = -y.i;
        }
        UL::store_run(out + 2 * j, y.r, y.i);
    }
    return j;
}

template <class V>
void chirp_products(const double* a, const double* b, double* out, std::size_t n, bool conj_in,
                    bool conj_out)
{
    const auto run = [&](auto in, auto back) {
        constexpr bool I = decltype(in)::value, O = decltype(back)::value;
        products_run<double, I, O>(a, b, out, products_run<V, I, O>(a, b, out, 0, n), n);
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (conj_in) {
        conj_out ? run(Yes{}, Yes{}) : run(Yes{}, No{});
    } else {
        conj_out ? run(No{}, Yes{}) : run(No{}, No{});
    }
}

// The passes over the stages (mixed_pairs.hpp, included at the end): how
// many stages the pass from stage s takes, and that pass.
template <class V>
std::size_t pass_stages(const detail::MixedPlan& plan, std::size_t s, bool first_single);
template <class V, bool Backward>
void run_pass(const detail::MixedPlan& plan, std::size_t s, std::size_t stages, const double* in,
              double* out);

// The plan over the n points at src (interleaved doubles) into x, with
// plan.scratch_points points of scratch: one pass per stage or per pair of
// stages (pass_stages), from the data into the other array of the two and
// back, so that the last pass writes x. src is x (in place) or n points
// apart from x and scratch. In place, with an odd number of passes the first
// runs in place: a single stage 0, or the closing pair of a plan of two
// stages (both read whole before they write); a pair across i never does, so
// where it would be that first pass, stage 0 runs alone. From a source
// apart, the first pass reads it and no pass runs in place.
template <class V, bool Backward>
void run_depth_first(const detail::MixedPlan& plan, const double* src, double* x, double* scratch);

template <class V>
void run_mixed_plan(const detail::MixedPlan& plan, int direction, const double* src, double* x,
                    double* scratch)
{
    if (plan.depth_outer > 0) {
        if (direction >= 0) {
            run_depth_first<V, true>(plan, src, x, scratch);
        } else {
            run_depth_first<V, false>(plan, src, x, scratch);
        }
        return;
    }
    const std::size_t count = plan.stages.size();
    if (count == 0) {
        if (src != x) {
            std::memcpy(x, src, 2 * plan.n * sizeof(double));
        }
        return;
    }
    const auto passes = [&](bool first_single) {
        std::size_t p = 0;
        for (std::size_t s = 0; s < count; s += pass_stages<V>(plan, s, first_single)) {
            ++p;
        }
        return p;
    };
    const bool first_single =
        src == x && passes(false) % 2 == 1 && count > 2 && pass_stages<V>(plan, 0, false) == 2;
    const double* from = src;
    double* to = passes(first_single) % 2 == 1 ? x : scratch;
    for (std::size_t s = 0; s < count;) {
        const std::size_t stages = pass_stages<V>(plan, s, first_single);
        if (direction >= 0) {
            run_pass<V, true>(plan, s, stages, from, to);
        } else {
            run_pass<V, false>(plan, s, stages, from, to);
        }
        s += stages;
        from = to;
        to = to == x ? scratch : x;
    }
}

// The plan depth first (plan.hpp) from src (x or apart from it), with
// plan.scratch_points points of scratch: the outer stages one pass each over
// the data (the first reading src, in place when that makes the last pass
// write x and src is x), then part by part the stages
// before the last two, each part's going back and forth between its block of
// the outer stages' output and the n / L points after the scratch's first n
// (the part's first stage, l1 = 1, in place where the count of its stages
// asks), its last writing the whole array of the two that the outer stages
// did not, and then the last two stages in their passes (pass_stages).
template <class V, bool Backward>
void run_depth_first(const detail::MixedPlan& plan, const double* src, double* x, double* scratch)
{
    const std::size_t n = plan.n, count = plan.stages.size();
    const std::size_t outer = plan.depth_outer, blocks = plan.depth_blocks, end = count - 2;
    const std::size_t part = n / blocks;
    std::size_t last_passes = 0;
    for (std::size_t s = end; s < count; s += pass_stages<V>(plan, s, false)) {
        ++last_passes;
    }
    double* from = x;
    double* to = (outer + 1 + last_passes) % 2 == 1 ? x : scratch;
    for (std::size_t s = 0; s < outer; ++s) {
        mixed_stage_of<V, Backward>(plan, plan.stages[s], s == 0 ? src : from, to);
        from = to;
        to = to == x ? scratch : x;
    }
    double* const small = scratch + 2 * n;
    for (std::size_t r = 0; r < blocks; ++r) {
        double* const block = from + 2 * part * r;
        const double* in = block;
        for (std::size_t s = outer; s < end; ++s) {
            detail::PlanStage st = plan.stages[s];
            st.l1 /= blocks;
            if (s + 1 == end) {
                mixed_stage_of<V, Backward>(plan, st, in, to + 2 * st.ido * r, blocks);
            } else {
                double* out = (end - 2 - s) % 2 == 0 ? small : block;
                mixed_stage_of<V, Backward>(plan, st, in, out);
                in = out;
            }
        }
    }
    from = to;
    to = to == x ? scratch : x;
    for (std::size_t s = end; s < count;) {
        const std::size_t stages = pass_stages<V>(plan, s, false);
        run_pass<V, Backward>(plan, s, stages, from, to);
        s += stages;
        from = to;
        to = to == x ? scratch : x;
    }
}

}  // namespace
}  // namespace latfft::fft_detail

#include "fft/simd/mixed_pairs.hpp"
