// Real-input transforms: the N real values are taken as N/2 complex points,
// transformed by the engine, and the spectra of the even and the odd values
// are separated (forward) or combined (inverse) with the split table. The
// operation order is stated in real_fft.hpp and kept here as written: every
// product and sum is its own rounded operation.
#include "fft/real_fft.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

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

    static std::complex<double>* scratch(FftWorkspace& ws, std::size_t points)
    {
        if (ws.scratch_.size() < points) {
            ws.scratch_.resize(points);
        }
        return ws.scratch_.data();
    }

    static int* int_work(FftWorkspace& ws) { return ws.int_work(); }
    static double* twiddle_table(FftWorkspace& ws) { return ws.twiddle_table(); }
};

namespace {

// A value the compiler cannot see through, so that atan, cos and sin are
// evaluated by the platform's maths library at run time, as the engine's are.
double opaque(double x)
{
    volatile double v = x;
    return v;
}

constexpr std::size_t max_real_length = std::size_t{1} << 30;
constexpr std::size_t max_points = std::size_t{1} << 29;

// (c_k, s_k) for k = 0 .. n/4, in the order real_fft.hpp states.
void build_split_table(std::vector<double>& t, std::size_t n)
{
    const std::size_t quarter = n / 4;
    const std::size_t eighth = n / 8;
    t.assign(2 * (quarter + 1), 0.0);
    const double step = 8.0 * std::atan(opaque(1.0)) / static_cast<double>(n);
    t[0] = 1.0;
    t[1] = 0.0;
    for (std::size_t k = 1; k < eighth; ++k) {
        const double angle = opaque(static_cast<double>(k) * step);
        t[2 * k] = std::cos(angle);
        t[2 * k + 1] = std::sin(angle);
    }
    if (eighth > 0) {
        // Both parts of the 45-degree entry come from one cosine.
        t[2 * eighth] = std::cos(opaque(static_cast<double>(eighth) * step));
        t[2 * eighth + 1] = t[2 * eighth];
    }
    for (std::size_t k = std::max<std::size_t>(eighth + 1, 1); k <= quarter; ++k) {
        t[2 * k] = t[2 * (quarter - k) + 1];
        t[2 * k + 1] = t[2 * (quarter - k)];
    }
}

bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

void check_size(std::size_t n, std::size_t largest, const char* what, const char* name)
{
    if (!is_power_of_two(n) || n > largest) {
        throw std::invalid_argument(std::string("latfft::") + what + ": " + name + " " +
                                    std::to_string(n) + " is not a power of two from 1 to 2^" +
                                    (largest == max_real_length ? "30" : "29"));
    }
}

void check_span(std::size_t got, std::size_t want, const char* what, const char* which,
                const std::string& shape)
{
    if (got != want) {
        throw std::invalid_argument(std::string("latfft::") + what + ": the " + which + " holds " +
                                    std::to_string(got) + " values, " + shape + " needs " +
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

// The four points k, k+1 (A) and m-k, m-k-1 (B) as lanes of real and
// imaginary parts, with the table entries of k and k+1.
struct Quad {
    Lanes ar, ai, br, bi, c, s;
    Quad(const double* a, std::size_t k, std::size_t m, const double* table, std::size_t stride)
    {
        const Lanes a0 = load(a + 2 * k), a1 = load(a + 2 * k + 2);
        const Lanes b0 = load(a + 2 * (m - k)), b1 = load(a + 2 * (m - k) - 2);
        ar = firsts(a0, a1);
        ai = seconds(a0, a1);
        br = firsts(b0, b1);
        bi = seconds(b0, b1);
        const Lanes t0 = load(table + 2 * k * stride), t1 = load(table + 2 * (k + 1) * stride);
        c = firsts(t0, t1);
        s = seconds(t0, t1);
    }
};

// Stores lanes (re, im) as the points at p and p + `step` points.
void store_points(double* p, std::ptrdiff_t step, Lanes re, Lanes im)
{
    store(p, firsts(re, im));
    store(p + 2 * step, seconds(re, im));
}

// Separates the spectra of the even and odd values. On entry a[0 .. 2m) holds
// Z, the transform of the m = N/2 points; on exit a[0 .. 2m+2) holds X[0 .. m].
// Each pair k, m-k is read before either is written; two pairs at a time
// while both lie below m/2, then one at a time.
void split_forward(double* a, std::size_t m, const double* table, std::size_t stride)
{
    const double z0r = a[0];
    const double z0i = a[1];
    std::size_t k = 1;
    for (; 2 * (k + 1) < m; k += 2) {
        const Quad q(a, k, m, table, stride);
        {
            const Lanes er = q.ar + q.br, ei = q.ai - q.bi, o_r = q.ai + q.bi, o_i = q.br - q.ar;
            const Lanes tr = q.c * o_r + q.s * o_i, ti = q.c * o_i - q.s * o_r;
            store_points(a + 2 * k, 1, 0.5 * (er + tr), 0.5 * (ei + ti));
        }
        {
            const Lanes er = q.br + q.ar, ei = q.bi - q.ai, o_r = q.bi + q.ai, o_i = q.ar - q.br;
            const Lanes tr = -q.c * o_r + q.s * o_i, ti = -q.c * o_i - q.s * o_r;
            store_points(a + 2 * (m - k), -1, 0.5 * (er + tr), 0.5 * (ei + ti));
        }
    }
    for (; 2 * k <= m; ++k) {
        const std::size_t j = m - k;
        const double c = table[2 * k * stride];
        const double s = table[2 * k * stride + 1];
        const double ar = a[2 * k], ai = a[2 * k + 1];
        const double br = a[2 * j], bi = a[2 * j + 1];
        {
            const double er = ar + br, ei = ai - bi, o_r = ai + bi, o_i = br - ar;
            const double tr = c * o_r + s * o_i, ti = c * o_i - s * o_r;
            a[2 * k] = 0.5 * (er + tr);
            a[2 * k + 1] = 0.5 * (ei + ti);
        }
        if (j != k) {
            // X[m-k]: A and B exchanged, (c, s) becomes (-c, s).
            const double er = br + ar, ei = bi - ai, o_r = bi + ai, o_i = ar - br;
            const double tr = -c * o_r + s * o_i, ti = -c * o_i - s * o_r;
            a[2 * j] = 0.5 * (er + tr);
            a[2 * j + 1] = 0.5 * (ei + ti);
        }
    }
    a[0] = z0r + z0i;
    a[1] = 0.0;
    a[2 * m] = z0r - z0i;
    a[2 * m + 1] = 0.0;
}

// Combines X[0 .. m] (at b) into the m points z (at z) whose inverse
// transform is N times the real values; the inverse of split_forward.
void split_inverse(const double* b, double* z, std::size_t m, const double* table,
                   std::size_t stride)
{
    std::size_t k = 1;
    for (; 2 * (k + 1) < m; k += 2) {
        const Quad q(b, k, m, table, stride);
        {
            const Lanes er = q.ar + q.br, ei = q.ai - q.bi, dr = q.ar - q.br, di = q.ai + q.bi;
            const Lanes tr = q.c * dr - q.s * di, ti = q.c * di + q.s * dr;
            store_points(z + 2 * k, 1, er - ti, ei + tr);
        }
        {
            const Lanes er = q.br + q.ar, ei = q.bi - q.ai, dr = q.br - q.ar, di = q.bi + q.ai;
            const Lanes tr = -q.c * dr - q.s * di, ti = -q.c * di + q.s * dr;
            store_points(z + 2 * (m - k), -1, er - ti, ei + tr);
        }
    }
    for (; 2 * k <= m; ++k) {
        const std::size_t j = m - k;
        const double c = table[2 * k * stride];
        const double s = table[2 * k * stride + 1];
        const double ar = b[2 * k], ai = b[2 * k + 1];
        const double br = b[2 * j], bi = b[2 * j + 1];
        {
            const double er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
            const double tr = c * dr - s * di, ti = c * di + s * dr;
            z[2 * k] = er - ti;
            z[2 * k + 1] = ei + tr;
        }
        if (j != k) {
            const double er = br + ar, ei = bi - ai, dr = br - ar, di = bi + ai;
            const double tr = -c * dr - s * di, ti = -c * di + s * dr;
            z[2 * j] = er - ti;
            z[2 * j + 1] = ei + tr;
        }
    }
    z[0] = b[0] + b[2 * m];
    z[1] = b[0] - b[2 * m];
}

// rfft without the checks: n real values at x, n/2 + 1 points at out.
void rfft_unchecked(const double* x, std::size_t n, std::complex<double>* out, FftWorkspace& ws)
{
    auto* a = reinterpret_cast<double*>(out);
    if (n == 1) {
        a[0] = x[0];
        a[1] = 0.0;
        return;
    }
    const std::size_t m = n / 2;
    std::memcpy(a, x, n * sizeof(double));
    complex_fft(static_cast<int>(n), -1, a, RealFftAccess::int_work(ws),
                RealFftAccess::twiddle_table(ws));
    std::size_t stride = 0;
    const double* table = n >= 4 ? RealFftAccess::split_table(ws, n, stride) : nullptr;
    split_forward(a, m, table, stride);
}

// irfft without the checks: n/2 + 1 points at in, n real values at x.
void irfft_unchecked(const std::complex<double>* in, double* x, std::size_t n, FftWorkspace& ws)
{
    const auto* b = reinterpret_cast<const double*>(in);
    if (n == 1) {
        x[0] = b[0];
        return;
    }
    const std::size_t m = n / 2;
    std::size_t stride = 0;
    const double* table = n >= 4 ? RealFftAccess::split_table(ws, n, stride) : nullptr;
    split_inverse(b, x, m, table, stride);
    complex_fft(static_cast<int>(n), +1, x, RealFftAccess::int_work(ws),
                RealFftAccess::twiddle_table(ws));
}

// Columns moved through the scratch buffer at a time: each of their rows is
// one cache line or more of consecutive points.
constexpr std::size_t column_batch = 8;

// Transforms each of the h columns of the rows x h matrix `src` into `dst`
// (which may be `src`), through `buffer` (column_batch * rows points).
void transform_columns(const std::complex<double>* src, std::complex<double>* dst, std::size_t rows,
                       std::size_t h, int direction, std::complex<double>* buffer, FftWorkspace& ws)
{
    for (std::size_t c0 = 0; c0 < h; c0 += column_batch) {
        const std::size_t nb = std::min(column_batch, h - c0);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t b = 0; b < nb; ++b) {
                buffer[b * rows + r] = src[r * h + c0 + b];
            }
        }
        for (std::size_t b = 0; b < nb; ++b) {
            complex_fft(static_cast<int>(2 * rows), direction,
                        reinterpret_cast<double*>(buffer + b * rows), RealFftAccess::int_work(ws),
                        RealFftAccess::twiddle_table(ws));
        }
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t b = 0; b < nb; ++b) {
                dst[r * h + c0 + b] = buffer[b * rows + r];
            }
        }
    }
}

std::string shape_text(std::size_t rows, std::size_t cols)
{
    return "a " + std::to_string(rows) + " x " + std::to_string(cols) + " real matrix";
}

void check_2d(std::size_t in_size, std::size_t out_size, std::size_t rows, std::size_t cols,
              bool real_in, const char* what)
{
    check_size(rows, max_points, what, "rows");
    check_size(cols, max_real_length, what, "cols");
    const std::size_t real = rows * cols;
    const std::size_t complex = rows * (cols / 2 + 1);
    check_span(in_size, real_in ? real : complex, what, "input", shape_text(rows, cols));
    check_span(out_size, real_in ? complex : real, what, "output", shape_text(rows, cols));
}

}  // namespace

const double* RealFftAccess::split_table(FftWorkspace& ws, std::size_t n, std::size_t& stride)
{
    if (n > ws.split_table_n_) {
        build_split_table(ws.split_table_, n);
        ws.split_table_n_ = n;
    }
    stride = ws.split_table_n_ / n;
    return ws.split_table_.data();
}

void rfft(std::span<const double> in, std::span<std::complex<double>> out, FftWorkspace& ws)
{
    const std::size_t n = in.size();
    check_size(n, max_real_length, "rfft", "size");
    check_span(out.size(), n / 2 + 1, "rfft", "output",
               "the spectrum of " + std::to_string(n) + " real values");
    check_disjoint(in, out, "rfft");
    RealFftAccess::reserve_engine(ws, std::max<std::size_t>(n / 2, 1));
    rfft_unchecked(in.data(), n, out.data(), ws);
}

void irfft(std::span<const std::complex<double>> in, std::span<double> out, FftWorkspace& ws)
{
    const std::size_t n = out.size();
    check_size(n, max_real_length, "irfft", "size");
    check_span(in.size(), n / 2 + 1, "irfft", "input",
               "the spectrum of " + std::to_string(n) + " real values");
    check_disjoint(in, out, "irfft");
    RealFftAccess::reserve_engine(ws, std::max<std::size_t>(n / 2, 1));
    irfft_unchecked(in.data(), out.data(), n, ws);
}

void rfft_2d(std::span<const double> in, std::size_t rows, std::size_t cols,
             std::span<std::complex<double>> out, FftWorkspace& ws)
{
    check_2d(in.size(), out.size(), rows, cols, true, "rfft_2d");
    check_disjoint(in, out, "rfft_2d");
    const std::size_t h = cols / 2 + 1;
    RealFftAccess::reserve_engine(ws,
                                  std::max<std::size_t>(rows, std::max<std::size_t>(cols / 2, 1)));
    std::complex<double>* buffer = RealFftAccess::scratch(ws, column_batch * rows);
    for (std::size_t r = 0; r < rows; ++r) {
        rfft_unchecked(in.data() + r * cols, cols, out.data() + r * h, ws);
    }
    transform_columns(out.data(), out.data(), rows, h, -1, buffer, ws);
}

void irfft_2d(std::span<const std::complex<double>> in, std::size_t rows, std::size_t cols,
              std::span<double> out, FftWorkspace& ws)
{
    check_2d(in.size(), out.size(), rows, cols, false, "irfft_2d");
    check_disjoint(in, out, "irfft_2d");
    const std::size_t h = cols / 2 + 1;
    RealFftAccess::reserve_engine(ws,
                                  std::max<std::size_t>(rows, std::max<std::size_t>(cols / 2, 1)));
    std::complex<double>* copy = RealFftAccess::scratch(ws, rows * h + column_batch * rows);
    std::complex<double>* buffer = copy + rows * h;
    transform_columns(in.data(), copy, rows, h, +1, buffer, ws);
    for (std::size_t r = 0; r < rows; ++r) {
        irfft_unchecked(copy + r * h, out.data() + r * cols, cols, ws);
    }
}

}  // namespace latfft
