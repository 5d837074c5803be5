// Real-input transforms: the N real values (N even) are taken as N/2 complex
// points, transformed by the engine (or, for N not a power of two, by the
// any-length transform of workspace.hpp), and the spectra of the even and
// the odd values are separated (forward) or combined (inverse) with the split
// factors. The operation order is stated in real_fft.hpp and kept here as
// written: every product and sum is its own rounded operation. On the wide
// paths the split runs in their vectors first (simd/real_split.hpp), each lane
// doing one point's scalar operations, and the loops here take what is left.
// Odd lengths go through the complex layer's any-length transform instead.
#include "fft/real_fft.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fft/fft_path_detail.hpp"
#include "fft/real_split_detail.hpp"
#include "fft/trig.hpp"

namespace latfft {

// The workspace's private arrays, for the functions of this file only.
struct RealFftAccess {
    // Makes the engine's work arrays serve complex transforms of up to
    // `points` points (a power of two).
    static void reserve_engine(FftWorkspace& ws, std::size_t points)
    {
        const int n = 2 * static_cast<int>(points);
        ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
    }

    // The split table for length n (a power of two, n >= 4) and the stride
    // at which its entries lie in the table held.
    static const double* split_table(FftWorkspace& ws, std::size_t n, std::size_t& stride);

    // The split factors (c_k, s_k), k = 0 .. n/4, of an even length n that is
    // not a power of two: those of the last `cached_lengths` lengths are
    // kept, the one used longest ago rebuilt for a new length.
    static constexpr std::size_t cached_lengths = 4;
    static const double* split_factors(FftWorkspace& ws, std::size_t n);

    // Working points, grown on demand: `scratch` for copies of the input,
    // `row` for the odd lengths.
    static std::complex<double>* scratch(FftWorkspace& ws, std::size_t points)
    {
        return grown(ws.scratch_, points);
    }
    static std::complex<double>* row(FftWorkspace& ws, std::size_t points)
    {
        return grown(ws.row_, points);
    }
    static std::complex<double>* grown(std::vector<std::complex<double>>& v, std::size_t points)
    {
        if (v.size() < points) {
            v.resize(points);
        }
        return v.data();
    }

    // The row table of `rows` rows of `row_doubles` doubles from `base`.
    static double* const* row_table(FftWorkspace& ws, double* base, std::size_t rows,
                                    std::size_t row_doubles);

    // The engine's transforms, on the workspace's threads.
    static void engine_fft(FftWorkspace& ws, std::size_t n, int direction, double* a)
    {
        ws.engine_fft(static_cast<int>(n), direction, a);
    }
    static void engine_fft_from(FftWorkspace& ws, std::size_t n, int direction, const double* src,
                                double* a)
    {
        ws.engine_fft_from(static_cast<int>(n), direction, src, a);
    }
    // The path's fused forward kernel (real_split_detail.hpp) on the
    // engine's twiddle table, which reserve_engine has sized.
    static bool fused_forward(FftWorkspace& ws, const fft_detail::RealSplitEntries& entries,
                              std::size_t n, const double* src, double* a, const double* table,
                              std::size_t stride)
    {
        return entries.fused_forward(n, src, a, ws.int_work(), ws.twiddle_table(), table, stride);
    }
    static void engine_fft_2d(FftWorkspace& ws, std::size_t rows, std::size_t cols, int direction,
                              double* const* row_table)
    {
        ws.engine_fft_2d(static_cast<int>(rows), static_cast<int>(cols), direction, row_table);
    }
};

namespace {

constexpr std::size_t max_real_length = real_power_of_two_limit;
constexpr std::size_t max_points = power_of_two_limit;

// (c_k, s_k) for k = 0 .. n/4, in the order real_fft.hpp states.
void build_split_table(std::vector<double>& t, std::size_t n)
{
    const std::size_t quarter = n / 4;
    const std::size_t eighth = n / 8;
    t.assign(2 * (quarter + 1), 0.0);
    const double step = 8.0 * quarter_pi / static_cast<double>(n);
    t[0] = 1.0;
    t[1] = 0.0;
    for (std::size_t k = 1; k < eighth; ++k) {
        const CosSin f = correctly_rounded_cos_sin(static_cast<double>(k) * step);
        t[2 * k] = f.cos;
        t[2 * k + 1] = f.sin;
    }
    if (eighth > 0) {
        // Both parts of the 45-degree entry come from one cosine.
        t[2 * eighth] = correctly_rounded_cos_sin(static_cast<double>(eighth) * step).cos;
        t[2 * eighth + 1] = t[2 * eighth];
    }
    for (std::size_t k = std::max<std::size_t>(eighth + 1, 1); k <= quarter; ++k) {
        t[2 * k] = t[2 * (quarter - k) + 1];
        t[2 * k + 1] = t[2 * (quarter - k)];
    }
}

bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// (c_k, s_k) = unit_root(k, n) for k = 0 .. n/4 (n even, not a power of two):
// cos and sin of 2 pi k / n, as real_fft.hpp states.
void build_split_factors(std::vector<double>& t, std::size_t n)
{
    const std::size_t last = n / 4;
    t.resize(2 * (last + 1));
    t[0] = 1.0;
    t[1] = 0.0;
    for (std::size_t k = 1; k <= last; ++k) {
        const CosSin f = unit_root(k, n);
        t[2 * k] = f.cos;
        t[2 * k + 1] = f.sin;
    }
}

// Whether n takes the power-of-two path (up to `largest`); false for any
// other length the complex layer takes. Throws for the rest.
bool power_of_two_path(std::size_t n, std::size_t largest, const char* what, const char* name)
{
    if (is_power_of_two(n) && n <= largest) {
        return true;
    }
    if (n != 0 && n <= any_length_limit) {
        return false;
    }
    throw std::invalid_argument(std::string("latfft::") + what + ": " + name + " " +
                                std::to_string(n) +
                                " is not supported (1 to 2^28, or a power of two up to 2^" +
                                (largest == max_real_length ? "30" : "29") + ")");
}

// `shape` describes the transform for the message; it is called only on a
// mismatch, so that a correct call makes no heap request.
template <typename Shape>
void check_span(std::size_t got, std::size_t want, const char* what, const char* which,
                const Shape& shape)
{
    if (got != want) {
        throw std::invalid_argument(std::string("latfft::") + what + ": the " + which + " holds " +
                                    std::to_string(got) + " values, " + shape() + " needs " +
                                    std::to_string(want));
    }
}

template <typename A, typename B>
void check_disjoint(std::span<A> a, std::span<B> b, const char* what)
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a.data());
    const auto b0 = reinterpret_cast<std::uintptr_t>(b.data());
    if (a0 < b0 + b.size_bytes() && b0 < a0 + a.size_bytes()) {
        throw std::invalid_argument(std::string("latfft::") + what +
                                    ": the input and output spans overlap");
    }
}

// Two lanes of doubles: each lane does exactly the scalar operations, so the
// vector loops below give the scalar loops' bits (x86-64 and Arm lower these
// to SSE2 and NEON; nothing here can be fused).
using Lanes = double __attribute__((vector_size(16)));

Lanes load(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
// (x0, y0) and (x1, y1) to (x0, x1), and to (y0, y1).
Lanes firsts(Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 0, 2); }
Lanes seconds(Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 1, 3); }

// Stores lanes (re, im) as the points at p and p + `step` points.
void store_points(double* p, std::ptrdiff_t step, Lanes re, Lanes im)
{
    store(p, firsts(re, im));
    store(p + 2 * step, seconds(re, im));
}

// The points k, k+1 of row a (A) and m-k, m-k-1 of row b (B) as lanes of
// real and imaginary parts, with the table entries of k and k+1.
struct Quad {
    Lanes ar, ai, br, bi, c, s;
    Quad(const double* a, const double* b, std::size_t k, std::size_t m, const double* table,
         std::size_t stride)
    {
        const Lanes a0 = load(a + 2 * k), a1 = load(a + 2 * k + 2);
        const Lanes b0 = load(b + 2 * (m - k)), b1 = load(b + 2 * (m - k) - 2);
        ar = firsts(a0, a1);
        ai = seconds(a0, a1);
        br = firsts(b0, b1);
        bi = seconds(b0, b1);
        const Lanes t0 = load(table + 2 * k * stride), t1 = load(table + 2 * (k + 1) * stride);
        c = firsts(t0, t1);
        s = seconds(t0, t1);
    }
};

// The wide paths' loops of the split (real_split_detail.hpp), indexed by
// FftPath; null for the reference path and where no wide path is compiled in.
constexpr const fft_detail::RealSplitEntries* split_tables[] = {
    nullptr,
#if LATFFT_HAVE_X86_PATHS
    &fft_detail::sse2_real_split,
    &fft_detail::avx_real_split,
    &fft_detail::avx512_real_split,
#else
    nullptr,
    nullptr,
    nullptr,
#endif
};
static_assert(std::size(split_tables) == std::size(fft_detail::all_paths));

const fft_detail::RealSplitEntries* wide_split_entries()
{
    return split_tables[static_cast<int>(fft_detail::active_path())];
}

using fft_detail::forward_point;
using fft_detail::inverse_point;

// In place, for k = 1 .. last: X_a[k] from (A, B) = (Z_a[k], Z_b[m-k]) and
// X_b[m-k] from (B, A) with (-c, s). Each pair is read before it is written;
// a point that is its own partner (a == b, k = m/2) is written once. The
// wide path's vectors first, then two pairs at a time while their four
// points are distinct, then one at a time.
void split_pairs(double* a, double* b, std::size_t m, std::size_t last, const double* table,
                 std::size_t stride)
{
    const fft_detail::RealSplitEntries* wide = wide_split_entries();
    std::size_t k = wide != nullptr ? wide->split(a, b, m, last, table, stride) : 1;
    const auto distinct = [&](std::size_t kk) {
        return a != b ? kk + 1 <= last : 2 * (kk + 1) < m;
    };
    const Lanes half = {0.5, 0.5};
    for (; distinct(k); k += 2) {
        const Quad q(a, b, k, m, table, stride);
        Lanes xr, xi, yr, yi;
        forward_point(q.ar, q.ai, q.br, q.bi, q.c, q.s, half, xr, xi);
        forward_point(q.br, q.bi, q.ar, q.ai, -q.c, q.s, half, yr, yi);
        store_points(a + 2 * k, 1, xr, xi);
        store_points(b + 2 * (m - k), -1, yr, yi);
    }
    for (; k <= last; ++k) {
        const std::size_t j = m - k;
        const double c = table[2 * k * stride], s = table[2 * k * stride + 1];
        const double ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * j], bi = b[2 * j + 1];
        forward_point(ar, ai, br, bi, c, s, 0.5, a[2 * k], a[2 * k + 1]);
        if (a + 2 * k != b + 2 * j) {
            forward_point(br, bi, ar, ai, -c, s, 0.5, b[2 * j], b[2 * j + 1]);
        }
    }
}

// For k = 1 .. m/2: Z[k] from (A, B) = (a[k], b[m-k]) and Z[m-k] from
// (a[m-k], b[k]) with (-c, s); a and b are rows of the input, z a row of the
// output. The wide path's vectors first, then two points at a time.
void combine_pairs(const double* a, const double* b, double* z, std::size_t m, const double* table,
                   std::size_t stride)
{
    const fft_detail::RealSplitEntries* wide = wide_split_entries();
    std::size_t k = wide != nullptr ? wide->combine(a, b, z, m, table, stride) : 1;
    for (; 2 * (k + 1) < m; k += 2) {
        const Quad q(a, b, k, m, table, stride);
        const Quad p(b, a, k, m, table, stride);
        Lanes zr, zi, yr, yi;
        inverse_point(q.ar, q.ai, q.br, q.bi, q.c, q.s, zr, zi);
        inverse_point(p.br, p.bi, p.ar, p.ai, -q.c, q.s, yr, yi);
        store_points(z + 2 * k, 1, zr, zi);
        store_points(z + 2 * (m - k), -1, yr, yi);
    }
    for (; 2 * k <= m; ++k) {
        const std::size_t j = m - k;
        const double c = table[2 * k * stride], s = table[2 * k * stride + 1];
        inverse_point(a[2 * k], a[2 * k + 1], b[2 * j], b[2 * j + 1], c, s, z[2 * k], z[2 * k + 1]);
        if (j != k) {
            inverse_point(a[2 * j], a[2 * j + 1], b[2 * k], b[2 * k + 1], -c, s, z[2 * j],
                          z[2 * j + 1]);
        }
    }
}

// Points 0 and m of a row that is its own partner (every 1D transform): on
// entry Z[0] at a[0..1], on exit X[0] there and X[m] at a[2m..2m+1].
void split_own_ends(double* a, std::size_t m)
{
    const double z0r = a[0], z0i = a[1];
    a[0] = z0r + z0i;
    a[1] = 0.0;
    a[2 * m] = z0r - z0i;
    a[2 * m + 1] = 0.0;
}

// Points 0 and m of rows a and b, partners of each other.
void split_paired_ends(double* a, double* b, std::size_t m)
{
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double er = ar + br, ei = ai - bi, o_r = ai + bi, o_i = br - ar;
    a[0] = 0.5 * (er + o_r);
    a[1] = 0.5 * (ei + o_i);
    a[2 * m] = 0.5 * (er - o_r);
    a[2 * m + 1] = 0.5 * (ei - o_i);
    const double fr = br + ar, fi = bi - ai, p_r = bi + ai, p_i = ar - br;
    b[0] = 0.5 * (fr + p_r);
    b[1] = 0.5 * (fi + p_i);
    b[2 * m] = 0.5 * (fr - p_r);
    b[2 * m + 1] = 0.5 * (fi - p_i);
}

// Z[0] of a row that is its own partner: the real parts of points 0 and m.
void combine_own_ends(const double* a, double* z, std::size_t m)
{
    z[0] = a[0] + a[2 * m];
    z[1] = a[0] - a[2 * m];
}

// Z[0] of row a, whose partner is row b, from the Hermitian parts of the
// columns 0 and m: A = (a[0] + conj b[0]) / 2 and B = (b[m] + conj a[m]) / 2.
void combine_paired_ends(const double* a, const double* b, double* z, std::size_t m)
{
    const double pr = 0.5 * (a[0] + b[0]), pi = 0.5 * (a[1] - b[1]);
    const double qr = 0.5 * (b[2 * m] + a[2 * m]), qi = 0.5 * (b[2 * m + 1] - a[2 * m + 1]);
    z[0] = (pr + qr) - (pi + qi);
    z[1] = (pi - qi) + (pr - qr);
}

// Calls pair(r, partner) for each row r of an R-row matrix whose partner
// (R - r) mod R is not before it.
template <typename Pair>
void for_row_pairs(std::size_t rows, const Pair& pair)
{
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t partner = (rows - r) % rows;
        if (r <= partner) {
            pair(r, partner);
        }
    }
}

// Forward split of the R x m points at `rows_` (row r at rows_[r]), each row
// with room for point m.
void split_matrix(double* const* rows_, std::size_t rows, std::size_t m, const double* table,
                  std::size_t stride)
{
    for_row_pairs(rows, [&](std::size_t r, std::size_t partner) {
        double* a = rows_[r];
        double* b = rows_[partner];
        if (a == b) {
            split_pairs(a, a, m, m / 2, table, stride);
            split_own_ends(a, m);
        } else {
            split_pairs(a, b, m, m / 2, table, stride);
            split_pairs(b, a, m, (m - 1) / 2, table, stride);  // the points pass 1 left
            split_paired_ends(a, b, m);
        }
    });
}

// Inverse combination of the R x (m+1) points at `in` (rows m+1 points
// apart) into the R x m points at `z` (rows m points apart).
void combine_matrix(const double* in, double* z, std::size_t rows, std::size_t m,
                    const double* table, std::size_t stride)
{
    for_row_pairs(rows, [&](std::size_t r, std::size_t partner) {
        const double* a = in + 2 * r * (m + 1);
        const double* b = in + 2 * partner * (m + 1);
        double* za = z + 2 * r * m;
        if (r == partner) {
            combine_pairs(a, a, za, m, table, stride);
            combine_own_ends(a, za, m);
            return;
        }
        double* zb = z + 2 * partner * m;
        combine_pairs(a, b, za, m, table, stride);
        combine_pairs(b, a, zb, m, table, stride);
        combine_paired_ends(a, b, za, m);
        combine_paired_ends(b, a, zb, m);
    });
}

// The split factors of an even length n and the stride at which they lie:
// the split table's for a power of two (nothing below n = 4, where no entry
// is read), unit_root's for other lengths.
struct Factors {
    const double* table = nullptr;
    std::size_t stride = 0;
};

Factors factors_for(FftWorkspace& ws, std::size_t n)
{
    Factors f;
    if (!is_power_of_two(n)) {
        f.table = RealFftAccess::split_factors(ws, n);
        f.stride = 1;
    } else if (n >= 4) {
        f.table = RealFftAccess::split_table(ws, n, f.stride);
    }
    return f;
}

// The complex transform of the n/2 points at a (n even) in place: the
// engine's for a power of two n, fft's (workspace.hpp) for other lengths.
void half_transform(FftWorkspace& ws, std::size_t n, int direction, double* a)
{
    if (is_power_of_two(n)) {
        RealFftAccess::reserve_engine(ws, n / 2);
        RealFftAccess::engine_fft(ws, n, direction, a);
    } else {
        detail::transform_points(reinterpret_cast<std::complex<double>*>(a), n / 2, direction, ws);
    }
}

// The same of the n/2 points at src (apart from a) into a, with the bits of
// copying them to a first: the transform's first pass reads src.
void half_transform_from(FftWorkspace& ws, std::size_t n, int direction, const double* src,
                         double* a)
{
    if (is_power_of_two(n)) {
        RealFftAccess::reserve_engine(ws, n / 2);
        RealFftAccess::engine_fft_from(ws, n, direction, src, a);
    } else {
        detail::transform_points(reinterpret_cast<const std::complex<double>*>(src),
                                 reinterpret_cast<std::complex<double>*>(a), n / 2, direction, ws);
    }
}

// rfft of a power of two n in one pass of the wide path's fused kernel,
// when it has one for n (false: nothing done).
bool fused_forward(FftWorkspace& ws, std::size_t n, const double* src, double* a)
{
    const fft_detail::RealSplitEntries* wide = wide_split_entries();
    if (wide == nullptr || wide->fused_forward == nullptr) {
        return false;
    }
    RealFftAccess::reserve_engine(ws, n / 2);
    const Factors f = factors_for(ws, n);
    return RealFftAccess::fused_forward(ws, *wide, n, src, a, f.table, f.stride);
}

std::string spectrum_of(std::size_t n)
{
    return "the spectrum of " + std::to_string(n) + " real values";
}

// Whether both dimensions take the power-of-two path (the engine's 2D
// transform).
bool check_2d(std::size_t in_size, std::size_t out_size, std::size_t rows, std::size_t cols,
              bool real_in, const char* what)
{
    const bool rows_pow2 = power_of_two_path(rows, max_points, what, "rows");
    const bool cols_pow2 = power_of_two_path(cols, max_real_length, what, "cols");
    const std::size_t real = rows * cols;
    const std::size_t complex = rows * (cols / 2 + 1);
    const auto shape = [&] {
        return "a " + std::to_string(rows) + " x " + std::to_string(cols) + " real matrix";
    };
    check_span(in_size, real_in ? real : complex, what, "input", shape);
    check_span(out_size, real_in ? complex : real, what, "output", shape);
    return rows_pow2 && cols_pow2;
}

// --- Odd lengths ------------------------------------------------------------------

using C = std::complex<double>;

// rfft as the complex transform of (x[j], 0), cut to n/2 + 1 points.
void rfft_any(const double* x, std::size_t n, C* out, FftWorkspace& ws)
{
    C* z = RealFftAccess::row(ws, n);
    for (std::size_t j = 0; j < n; ++j) {
        z[j] = {x[j], 0.0};
    }
    detail::transform_points(z, n, -1, ws);
    std::copy_n(z, n / 2 + 1, out);
}

// irfft as the backward complex transform of the Hermitian spectrum whose
// first (n+1)/2 points are `in` (imaginary part of in[0] taken as 0), keeping
// the real parts.
void irfft_any(const C* in, double* x, std::size_t n, FftWorkspace& ws)
{
    C* z = RealFftAccess::row(ws, n);
    z[0] = {in[0].real(), 0.0};
    for (std::size_t k = 1; 2 * k < n; ++k) {
        z[k] = in[k];
        z[n - k] = {in[k].real(), -in[k].imag()};
    }
    detail::transform_points(z, n, +1, ws);
    for (std::size_t j = 0; j < n; ++j) {
        x[j] = z[j].real();
    }
}

}  // namespace

const double* RealFftAccess::split_factors(FftWorkspace& ws, std::size_t n)
{
    auto& cache = ws.split_factors_;
    const std::uint64_t now = ++ws.split_clock_;
    const auto held = std::find_if(cache.begin(), cache.end(),
                                   [n](const FftWorkspace::SplitFactors& f) { return f.n == n; });
    if (held != cache.end()) {
        held->last_used = now;
        return held->cs.data();
    }
    FftWorkspace::SplitFactors* slot = nullptr;
    if (cache.size() < cached_lengths) {
        cache.reserve(cached_lengths);  // entries never move
        slot = &cache.emplace_back();
    } else {
        slot = &*std::min_element(cache.begin(), cache.end(), [](const auto& p, const auto& q) {
            return p.last_used < q.last_used;
        });
    }
    build_split_factors(slot->cs, n);
    slot->n = n;
    slot->last_used = now;
    return slot->cs.data();
}

const double* RealFftAccess::split_table(FftWorkspace& ws, std::size_t n, std::size_t& stride)
{
    if (n > ws.split_table_n_) {
        build_split_table(ws.split_table_, n);
        ws.split_table_n_ = n;
    }
    stride = ws.split_table_n_ / n;
    return ws.split_table_.data();
}

double* const* RealFftAccess::row_table(FftWorkspace& ws, double* base, std::size_t rows,
                                        std::size_t row_doubles)
{
    // rows_of keys its cache on the row length in points.
    return ws.rows_of(base, rows, row_doubles / 2);
}

void rfft(std::span<const double> in, std::span<std::complex<double>> out, FftWorkspace& ws)
{
    const std::size_t n = in.size();
    power_of_two_path(n, max_real_length, "rfft", "size");
    check_span(out.size(), n / 2 + 1, "rfft", "output", [n] { return spectrum_of(n); });
    check_disjoint(in, out, "rfft");
    if (n % 2 != 0) {
        if (n == 1) {
            out[0] = {in[0], 0.0};
        } else {
            rfft_any(in.data(), n, out.data(), ws);
        }
        return;
    }
    // z (the input as n/2 points) transformed into the first n/2 points of
    // `out`, and split there in place.
    auto* a = reinterpret_cast<double*>(out.data());
    if (is_power_of_two(n) && fused_forward(ws, n, in.data(), a)) {
        return;
    }
    half_transform_from(ws, n, -1, in.data(), a);
    const Factors f = factors_for(ws, n);
    split_pairs(a, a, n / 2, n / 4, f.table, f.stride);
    split_own_ends(a, n / 2);
}

namespace {

// irfft of an even length n, unchecked: the combination into `out`, then
// the backward transform of its n/2 points.
void irfft_even(const C* in, double* out, std::size_t n, FftWorkspace& ws)
{
    const auto* b = reinterpret_cast<const double*>(in);
    const Factors f = factors_for(ws, n);
    combine_pairs(b, b, out, n / 2, f.table, f.stride);
    combine_own_ends(b, out, n / 2);
    half_transform(ws, n, +1, out);
}

}  // namespace

void irfft(std::span<const std::complex<double>> in, std::span<double> out, FftWorkspace& ws)
{
    const std::size_t n = out.size();
    power_of_two_path(n, max_real_length, "irfft", "size");
    check_span(in.size(), n / 2 + 1, "irfft", "input", [n] { return spectrum_of(n); });
    check_disjoint(in, out, "irfft");
    if (n == 1) {
        out[0] = in[0].real();
    } else if (n % 2 == 0) {
        irfft_even(in.data(), out.data(), n, ws);
    } else {
        irfft_any(in.data(), out.data(), n, ws);
    }
}

void rfft_2d(std::span<const double> in, std::size_t rows, std::size_t cols,
             std::span<std::complex<double>> out, FftWorkspace& ws)
{
    const bool pow2 = check_2d(in.size(), out.size(), rows, cols, true, "rfft_2d");
    check_disjoint(in, out, "rfft_2d");
    auto* a = reinterpret_cast<double*>(out.data());
    if (!pow2 && cols % 2 != 0) {
        // The complex 2D transform of the values, cut to cols/2 + 1 columns.
        const std::size_t h = cols / 2 + 1;
        C* z = RealFftAccess::row(ws, rows * cols);
        for (std::size_t j = 0; j < rows * cols; ++j) {
            z[j] = {in[j], 0.0};
        }
        detail::transform_matrix(z, rows, cols, -1, ws);
        for (std::size_t r = 0; r < rows; ++r) {
            std::copy_n(z + r * cols, h, out.data() + r * h);
        }
        return;
    }
    if (cols == 1) {
        // One column (of a power of two rows): its complex transform.
        RealFftAccess::reserve_engine(ws, rows);
        for (std::size_t r = 0; r < rows; ++r) {
            a[2 * r] = in[r];
            a[2 * r + 1] = 0.0;
        }
        RealFftAccess::engine_fft(ws, 2 * rows, -1, a);
        return;
    }
    const std::size_t m = cols / 2;
    double* const* row_table = nullptr;
    if (pow2) {
        RealFftAccess::reserve_engine(ws, std::max(rows, m));
        // Row r of z = (x[r][2j], x[r][2j+1]) in the first m points of output row r.
        for (std::size_t r = 0; r < rows; ++r) {
            std::memcpy(a + 2 * r * (m + 1), in.data() + r * cols, cols * sizeof(double));
        }
        row_table = RealFftAccess::row_table(ws, a, rows, 2 * (m + 1));
        RealFftAccess::engine_fft_2d(ws, rows, cols, -1, row_table);
    } else {
        // z as one rows x m matrix at the start of `out` for fft_2d's
        // transform, then each row moved to its place (the last first, as
        // each moves up), m + 1 points apart.
        std::memcpy(a, in.data(), rows * cols * sizeof(double));
        detail::transform_matrix(out.data(), rows, m, -1, ws);
        for (std::size_t r = rows; r-- > 1;) {
            std::memmove(a + 2 * r * (m + 1), a + 2 * r * m, cols * sizeof(double));
        }
        row_table = RealFftAccess::row_table(ws, a, rows, 2 * (m + 1));
    }
    const Factors f = factors_for(ws, cols);
    split_matrix(row_table, rows, m, f.table, f.stride);
}

void irfft_2d(std::span<const std::complex<double>> in, std::size_t rows, std::size_t cols,
              std::span<double> out, FftWorkspace& ws)
{
    const bool pow2 = check_2d(in.size(), out.size(), rows, cols, false, "irfft_2d");
    check_disjoint(in, out, "irfft_2d");
    if (!pow2 && cols % 2 != 0) {
        // The columns transformed back on a copy, then each row's irfft.
        const std::size_t h = cols / 2 + 1;
        C* copy = RealFftAccess::scratch(ws, rows * h);
        std::copy_n(in.data(), rows * h, copy);
        detail::transform_columns(copy, rows, h, +1, ws);
        for (std::size_t r = 0; r < rows; ++r) {
            if (cols == 1) {
                out[r] = copy[r].real();
            } else {
                irfft_any(copy + r * h, out.data() + r * cols, cols, ws);
            }
        }
        return;
    }
    const auto* b = reinterpret_cast<const double*>(in.data());
    if (cols == 1) {
        RealFftAccess::reserve_engine(ws, rows);
        std::complex<double>* column = RealFftAccess::scratch(ws, rows);
        std::copy_n(in.data(), rows, column);
        RealFftAccess::engine_fft(ws, 2 * rows, +1, reinterpret_cast<double*>(column));
        for (std::size_t r = 0; r < rows; ++r) {
            out[r] = column[r].real();
        }
        return;
    }
    const std::size_t m = cols / 2;
    if (pow2) {
        RealFftAccess::reserve_engine(ws, std::max(rows, m));
    }
    const Factors f = factors_for(ws, cols);
    combine_matrix(b, out.data(), rows, m, f.table, f.stride);
    if (pow2) {
        double* const* row_table = RealFftAccess::row_table(ws, out.data(), rows, cols);
        RealFftAccess::engine_fft_2d(ws, rows, cols, +1, row_table);
    } else {
        detail::transform_matrix(reinterpret_cast<C*>(out.data()), rows, m, +1, ws);
    }
}

}  // namespace latfft
