// The plan of a length that is not a power of two: the one rule that says
// how such a length is transformed, and the value that holds what the
// transform needs (its stages and factors). The workspace caches plans
// (workspace.hpp states the policy); the paths' runners (simd/mixed_stages.hpp)
// run them. Not part of the public interface.
//
// The rule. A length n >= 2 that is not a power of two
//   - with a prime factor above bluestein_prime_bound takes Bluestein's
//     chirp-z transform, its convolution of M >= 2N - 1 points (a power of
//     two or 2^a 3^b 5^c, as workspace.hpp states) over the power-of-two
//     engine or M's plan (any_length.cpp, in the order workspace.hpp states);
//   - otherwise takes mixed-radix stages, one per factor, the factors in this
//     order: every 8 (while 8 divides what is left), then a 4 or a 2 if one
//     is left, then the odd primes ascending, each as often as it divides.
//     n = 1 has no stage (the identity). Eights first: a radix-8 stage does
//     the work of a radix-4 and a radix-2 stage in one pass over the data.
//
// Stages (Stockham autosort, out of place between the data and n points of
// scratch). Stage s has radix p, l1 = the product of the radices before it
// and ido = n / (l1 p). It reads CC(i, m, k) = in[i + ido (m + p k)] and
// writes CH(i, k, m) = out[i + ido (k + l1 m)], for k < l1, i < ido and
// m < p: y = the radix-p butterfly of x_m = CC(i, m, k), then
//   CH(i, k, 0) = y_0, and for m > 0
//   CH(i, k, m) = y_m                 for i = 0,
//                 y_m times w(m, i)   for i > 0,
// with w(m, i) = unit_root(u, n), u = (m i l1) mod n (trig.hpp), the root
// exp(+2 pi i u / n), and "times" for the backward direction (+1)
// (yr wr - yi wi, yr wi + yi wr) and for the forward direction (-1) the
// conjugate root's product (yr wr + yi wi, yi wr - yr wi). The stages run in
// order from the data, each into the other array of the two, so that the
// last one writes the data: with an odd number of stages the first one
// (l1 = 1, whose butterfly (i, 0) reads and writes the same points
// i + ido m) runs in place on the data. A runner may take two stages in one
// pass, the array between them never written (simd/mixed_pairs.hpp). Where a
// stage writes does not change a bit of what it computes. Direction is
// carried by the butterflies and the products alone: no data is conjugated.
//
// The butterflies, each operation rounded on its own in this order (s the
// direction, +1 or -1):
//   radix 2  y0 = x0 + x1, y1 = x0 - x1.
//   radix 4  t1 = x0 + x2, t2 = x0 - x2, t3 = x1 + x3, t4 = x1 - x3;
//            y0 = t1 + t3, y2 = t1 - t3;
//            s = +1: y1 = (t2r - t4i, t2i + t4r), y3 = (t2r + t4i, t2i - t4r);
//            s = -1: y1 = (t2r + t4i, t2i - t4r), y3 = (t2r - t4i, t2i + t4r).
//   radix 8  with P(a, b) = a + s i b and M(a, b) = a - s i b taken part by
//            part as radix 4's y1 and y3 are (s = +1: P = (ar - bi, ai + br),
//            M = (ar + bi, ai - br); s = -1 the other way round), and
//            c8 = the cosine of unit_root(1, 8) (= its sine):
//            for j = 0..3, a_j = x_j + x_{j+4}, b_j = x_j - x_{j+4};
//            t1 = a0 + a2, t2 = a0 - a2, t3 = a1 + a3, t4 = a1 - a3;
//            y0 = t1 + t3, y4 = t1 - t3, y2 = P(t2, t4), y6 = M(t2, t4);
//            d1, d3 = b1, b3 turned by exp(s i pi / 4):
//              s = +1: d = ((br - bi) c8, (br + bi) c8),
//              s = -1: d = ((br + bi) c8, (bi - br) c8);
//            u1 = P(b0, b2), u2 = M(b0, b2), v1 = P(d1, d3), v2 = M(d1, d3);
//            y1 = u1 + v1, y5 = u1 - v1, y3 = P(u2, v2), y7 = M(u2, v2).
//   odd p    (3, 5, 7 and every other odd prime up to the bound; one
//            formula), h = (p - 1) / 2: for j = 1..h, a_j = x_j + x_{p-j},
//            b_j = x_j - x_{p-j}; y0 = (..((x0 + a_1) + a_2) .. + a_h);
//            for k = 1..h, with (c_u, s_u) = unit_root(u, p), u = (j k) mod p,
//            and t_u = s_u for s = +1, 0 - s_u for s = -1:
//              r_k = (..((x0 + c_{u(1)} a_1) + c_{u(2)} a_2) .. + c_{u(h)} a_h),
//              q_k = (..((t_{u(1)} b_1) + t_{u(2)} b_2) .. + t_{u(h)} b_h),
//              y_k = (r_kr - q_ki, r_ki + q_kr), y_{p-k} = (r_kr + q_ki, r_ki - q_kr),
//            each product of a real constant and a complex value taken part
//            by part.
//
// bluestein_prime_bound. A generic odd radix p costs about p^2/2 real
// multiply-adds per butterfly of p points (~p per point, where a small radix
// costs ~2-3); Bluestein costs three power-of-two transforms of M >= 2N
// points and three products. Measured (avx512 path, one core, mixed radix
// over Bluestein, time of one transform, the bound raised for the
// measurement): N = 4p: 0.61 (p = 97), 1.14 (127), 0.67 (157), 0.83 (199);
// N = 100p: 0.29 (97), 0.51 (127), 0.60 (157), 0.47 (199), 0.93 (251). The
// mixed stages win wherever the prime is one factor among others up to
// p ~ 250, by less as p grows; 127 keeps them well inside that range. A prime
// length alone (one scalar butterfly of N points) is 1.6-1.7 times
// Bluestein's time from 31 to 97 and 3.8 at 127: tiny transforms (at most
// 9 us) left to the mixed stages so that one rule holds.

#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "fft/fft_path_detail.hpp"

namespace latfft::detail {

// Prime factors above this send a length to Bluestein's transform.
inline constexpr int bluestein_prime_bound = 127;

// Whether n (not a power of two, at least 1) takes the mixed-radix stages:
// every prime factor at most bluestein_prime_bound.
bool takes_mixed_radix(std::size_t n);

struct PlanStage {
    int radix;
    std::size_t l1, ido;
    std::size_t twiddles;  // offset of w(1, 0) in the plan's twiddle arrays; w(m, i) at
                           // twiddles + (m - 1) ido + i (i = 0 unused, (1, 0))
    std::size_t roots;     // offset of (c_0, s_0) of unit_root(u, p), u < p, in root_re/root_im
};

// The plan of one length: its stages and every factor they read, the
// twiddles and the radix constants split into real and imaginary parts so
// that the vector lanes load them directly.
struct MixedPlan {
    std::size_t n = 0;
    std::vector<PlanStage> stages;
    std::vector<double> twiddle_re, twiddle_im;
    std::vector<double> root_re, root_im;
    // Depth first (below): the stages before depth_outer run over the whole
    // data, depth_blocks is the product of their radices; 0 where the plan
    // runs stage by stage.
    std::size_t depth_outer = 0, depth_blocks = 1;
    // The points of scratch run_mixed_plan_on takes: n, and n / depth_blocks
    // (at most depth_block_points) more where the plan runs depth first.
    std::size_t scratch_points = 0;
};

// Depth first. A plan of more than depth_first_points points whose stages
// after the first few leave parts of at most depth_block_points points runs
// those stages (all but the last two) one part at a time: after the outer
// stages 0 .. t - 1 (L = the product of their radices), stage s >= t splits
// into L independent parts, part r taking the butterflies k = r + L k'
// (k' < l1 / L) with the same twiddles w(m, i), and part r reads only what
// part r wrote. Stored compactly (k' in place of k), a part's stages go back
// and forth within 2 n / L points, which stay in the cache where the whole
// arrays would not, and its last stage writes where the plan's stage
// writes. The last two stages then run over the whole data as they do stage
// by stage. Every butterfly reads and computes what it does stage by stage,
// so the bits do not change. Measured (avx512 path, one core, time over the
// stages one after the other): 10^6 0.77 (t = 1), 10^7 0.80 (t = 3); from
// 10^5 to 2.5 10^5 points, whose arrays stay in the last cache level
// anyway, 0.95 to 1.05 with any t.
inline constexpr std::size_t depth_first_points = std::size_t{1} << 18;
inline constexpr std::size_t depth_block_points = std::size_t{1} << 17;

// Builds the plan of n (takes_mixed_radix(n)) into `plan`, reusing its
// storage.
void build_mixed_plan(std::size_t n, MixedPlan& plan);

// The factors of n in the plan's order.
std::vector<int> plan_factors(std::size_t n);

// Runs the plan over the n points at x in place on `path` (its vector
// lanes), on the calling thread: `scratch` holds plan.scratch_points points,
// and is not x.
// The bits are the same on every path. Several threads may run one plan at
// once, each with its own x and scratch.
void run_mixed_plan_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                       std::complex<double>* x, std::complex<double>* scratch);
// The same from the n points at src (apart from x and scratch, and left
// unchanged) into x: the bits of copying src to x first, without the copy.
void run_mixed_plan_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                       const std::complex<double>* src, std::complex<double>* x,
                       std::complex<double>* scratch);

// The plan over `count` lines of plan.n points side by side (point j of line
// c at [j stride + c], stride >= count: count for lines stored point-major, a
// matrix's row length for a block of its columns), read at `src` and written
// at the same places at x (src == x: in place; else src's lines do not
// overlap x's and are left unchanged), each to the bits of
// run_mixed_plan_on of that line alone; `scratch` holds 2 plan.n count
// points, apart from both.
void run_mixed_plan_lines_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                             const std::complex<double>* src, std::complex<double>* x,
                             std::size_t stride, std::complex<double>* scratch, std::size_t count);

// The plan over `count` rows of plan.n contiguous points (row c at
// x + c * line, line >= plan.n), in place, each to the bits of
// run_mixed_plan_on of that row alone, a row in each vector lane; `scratch`
// holds 2 plan.n count points, apart from the rows.
void run_mixed_plan_rows_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                            std::complex<double>* x, std::size_t line,
                            std::complex<double>* scratch, std::size_t count);

// out[j] = a'[j] b[j] for j < n on `path`, a' = a or (conj_in) its
// conjugate, each product (ar br - ai bi, ar bi + ai br) and conjugated
// where conj_out: the products of Bluestein's transform, the same bits on
// every path. `out` may be `a`.
void chirp_products_on(fft_detail::FftPath path, const std::complex<double>* a,
                       const std::complex<double>* b, std::complex<double>* out, std::size_t n,
                       bool conj_in, bool conj_out);

}  // namespace latfft::detail
