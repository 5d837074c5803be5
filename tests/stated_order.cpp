// The stated orders, long-hand. Roles in the butterflies: A0..A3 are the four
// points of a radix-4 butterfly (span l apart); x0 = A0+A1, x1 = A0-A1,
// x2 = A2+A3, x3 = A2-A3; d = x0-x2, u = x1 + i*x3, v = x1 - i*x3. Every
// operation is written once, in the stated order, and rounded on its own:
// this file, like the library, is compiled without contraction.
#include "stated_order.hpp"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace latfft::stated {

namespace {

// One 53-bit MPFR number per role, kept for the thread's lifetime.
struct Mpfr {
    mpfr_t x, c, s;
    Mpfr() { mpfr_inits2(53, x, c, s, static_cast<mpfr_ptr>(nullptr)); }
    ~Mpfr() { mpfr_clears(x, c, s, static_cast<mpfr_ptr>(nullptr)); }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;
};

Mpfr& mpfr()
{
    thread_local Mpfr m;
    return m;
}

bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

int log2_of(std::size_t n)
{
    int b = 0;
    while ((std::size_t{1} << b) < n) {
        ++b;
    }
    return b;
}

// The lowest `bits` bits of k in reverse order.
std::size_t reversed(std::size_t k, int bits)
{
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) {
        r = (r << 1) | ((k >> b) & 1U);
    }
    return r;
}

C times(C a, C b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

C conjugate(C a) { return {a.real(), -a.imag()}; }

// Twiddle factors of one group g >= 2 of a radix-4 stage, from the stored
// (bit-reversed) table t, T[q] being the doubles 2q and 2q+1: w1 = T[g];
// w2 = T[g/2] for even g and i*T[(g-1)/2] for odd g; w3 = w1^3 formed as
// 2i*Im(w2)*w1 + conj(w1).
struct Twiddles {
    double w1r = 0, w1i = 0, w2r = 0, w2i = 0, w3r = 0, w3i = 0;
};

Twiddles group_twiddles(std::size_t g, const std::vector<double>& t)
{
    Twiddles w;
    w.w1r = t[2 * g];
    w.w1i = t[2 * g + 1];
    if (g % 2 == 0) {
        w.w2r = t[g];
        w.w2i = t[g + 1];
    } else {
        w.w2r = -1.0 * t[g];
        w.w2i = t[g - 1];
    }
    const double s = 2.0 * w.w2i;
    w.w3r = w.w1r - s * w.w1i;
    w.w3i = s * w.w1r - w.w1i;
    return w;
}

// A0 <- x0 + x2 and the other three points for group g, direction >= 0
// (negative false) or < 0. c is the cosine of 45 degrees (table double 2).
void butterfly(double* a0, double* a1, double* a2, double* a3, std::size_t g, const Twiddles& w,
               double c, bool negative)
{
    const double x0r = a0[0] + a1[0], x0i = a0[1] + a1[1];
    const double x1r = a0[0] - a1[0], x1i = a0[1] - a1[1];
    const double x2r = a2[0] + a3[0], x2i = a2[1] + a3[1];
    const double x3r = a2[0] - a3[0], x3i = a2[1] - a3[1];
    a0[0] = x0r + x2r;
    a0[1] = x0i + x2i;
    const double dr = x0r - x2r, di = x0i - x2i;
    const double ur = x1r - x3i, ui = x1i + x3r;
    const double vr = x1r + x3i, vi = x1i - x3r;
    const auto put = [](double* p, double re, double im) {
        p[0] = re;
        p[1] = im;
    };
    if (g == 0) {
        put(a2, dr, di);
        put(a1, negative ? vr : ur, negative ? vi : ui);
        put(a3, negative ? ur : vr, negative ? ui : vi);
    } else if (g == 1 && !negative) {
        put(a2, x2i - x0i, x0r - x2r);
        put(a1, (ur - ui) * c, (ur + ui) * c);
        const double p = x3i + x1r, q = x3r - x1i;
        put(a3, (q - p) * c, (q + p) * c);
    } else if (g == 1) {
        put(a2, x0i - x2i, x2r - x0r);
        put(a1, (vi + vr) * c, (vi - vr) * c);
        const double p = x3i - x1r, q = x3r + x1i;
        put(a3, (p + q) * c, (p - q) * c);
    } else if (!negative) {
        put(a2, w.w2r * dr - w.w2i * di, w.w2r * di + w.w2i * dr);
        put(a1, w.w1r * ur - w.w1i * ui, w.w1r * ui + w.w1i * ur);
        put(a3, w.w3r * vr - w.w3i * vi, w.w3r * vi + w.w3i * vr);
    } else {
        put(a2, w.w2r * dr + w.w2i * di, w.w2r * di - w.w2i * dr);
        put(a1, w.w1r * vr + w.w1i * vi, w.w1r * vi - w.w1i * vr);
        put(a3, w.w3r * ur + w.w3i * ui, w.w3r * ui - w.w3i * ur);
    }
}

Twiddles twiddles_of(std::size_t g, const std::vector<double>& t)
{
    return g >= 2 ? group_twiddles(g, t) : Twiddles{};
}

double cos45(const std::vector<double>& t) { return t.size() > 2 ? t[2] : 0.0; }

// The radix-4 stage of span l doubles along one row of `len` doubles.
void row_stage(double* row, std::size_t len, std::size_t l, const std::vector<double>& t,
               bool negative)
{
    for (std::size_t g = 0; g < len / (4 * l); ++g) {
        const Twiddles w = twiddles_of(g, t);
        for (std::size_t j = 4 * l * g; j < 4 * l * g + l; j += 2) {
            butterfly(row + j, row + j + l, row + j + 2 * l, row + j + 3 * l, g, w, cos45(t),
                      negative);
        }
    }
}

// The radix-2 stage of span l doubles along one row.
void row_radix2(double* row, std::size_t l)
{
    for (std::size_t j = 0; j < l; j += 2) {
        double* p = row + j;
        double* q = row + j + l;
        const double a0r = p[0], a0i = p[1], a1r = q[0], a1i = q[1];
        q[0] = a0r - a1r;
        q[1] = a0i - a1i;
        p[0] = a0r + a1r;
        p[1] = a0i + a1i;
    }
}

// Points k of each row of `rows` rows of `len` doubles moved to rev(k), and
// the rows themselves to rev(r); conjugated when `conj`.
void permute(double* a, std::size_t rows, std::size_t len, bool conj)
{
    const std::size_t points = len / 2;
    const int point_bits = log2_of(points);
    const int row_bits = log2_of(rows);
    const std::vector<double> in(a, a + rows * len);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < points; ++k) {
            const double* from = in.data() + r * len + 2 * k;
            double* to = a + reversed(r, row_bits) * len + 2 * reversed(k, point_bits);
            to[0] = from[0];
            to[1] = conj ? -from[1] : from[1];
        }
    }
}

}  // namespace

std::pair<double, double> correctly_rounded_cos_sin(double angle)
{
    Mpfr& m = mpfr();
    mpfr_set_d(m.x, angle, MPFR_RNDN);  // exact: 53 bits
    mpfr_sin_cos(m.s, m.c, m.x, MPFR_RNDN);
    return {mpfr_get_d(m.c, MPFR_RNDN), mpfr_get_d(m.s, MPFR_RNDN)};
}

double correctly_rounded_quarter_pi()
{
    Mpfr& m = mpfr();
    mpfr_const_pi(m.x, MPFR_RNDN);
    mpfr_div_2ui(m.x, m.x, 2, MPFR_RNDN);  // exact
    return mpfr_get_d(m.x, MPFR_RNDN);
}

std::pair<double, double> StatedOrder::cos_sin(double angle) const
{
    if (c_library_trig_) {
        volatile double a = angle;  // evaluated at run time, by the C library
        return {std::cos(a), std::sin(a)};
    }
    return correctly_rounded_cos_sin(angle);
}

double StatedOrder::quarter_pi() const
{
    volatile double one = 1.0;
    return c_library_trig_ ? std::atan(one) : correctly_rounded_quarter_pi();
}

// make_twiddles with size nt: the natural table, then its complex entries in
// bit-reversed order.
const std::vector<double>& StatedOrder::twiddle_table(int nt)
{
    auto [it, fresh] = twiddles_.try_emplace(nt);
    std::vector<double>& t = it->second;
    if (!fresh || nt <= 2) {
        return t;
    }
    const auto size = static_cast<std::size_t>(nt);
    const std::size_t h = size / 2;
    const double delta = quarter_pi() / static_cast<double>(h);
    std::vector<double> w(size);
    w[0] = 1.0;
    w[1] = 0.0;
    w[h] = cos_sin(static_cast<double>(h) * delta).first;
    w[h + 1] = w[h];
    for (std::size_t j = 2; j + 2 <= h; j += 2) {
        const auto [x, y] = cos_sin(static_cast<double>(j) * delta);
        w[j] = x;
        w[j + 1] = y;
        w[size - j] = y;
        w[size - j + 1] = x;
    }
    t.resize(w.size());
    for (std::size_t q = 0; q < h; ++q) {
        const std::size_t from = reversed(q, log2_of(h));
        t[2 * q] = w[2 * from];
        t[2 * q + 1] = w[2 * from + 1];
    }
    return t;
}

void StatedOrder::complex_fft(int n, int direction, double* a)
{
    const auto len = static_cast<std::size_t>(n);
    if (len == 4) {
        row_radix2(a, 2);  // both directions: (x0 + x1, x0 - x1)
        return;
    }
    if (len < 4) {
        return;
    }
    const std::vector<double>& t = twiddle_table(n >> 2);
    const bool negative = direction < 0;
    // The negative direction conjugates on the way in (with the permutation)
    // and on the way out (in the last stage) around the positive stages.
    permute(a, 1, len, negative);
    std::size_t l = 2;
    if (len > 8) {
        row_stage(a, len, 2, t, false);
        l = 8;
        while (4 * l < len) {
            row_stage(a, len, l, t, false);
            l *= 4;
        }
    }
    if (!negative) {
        if (4 * l == len) {
            row_stage(a, len, l, t, false);  // group 0 alone
        } else {
            row_radix2(a, l);
        }
        return;
    }
    for (std::size_t j = 0; j < l; j += 2) {
        double* a0 = a + j;
        double* a1 = a + j + l;
        if (4 * l == len) {
            double* a2 = a + j + 2 * l;
            double* a3 = a + j + 3 * l;
            const double x0r = a0[0] + a1[0], x0i = (-a0[1]) - a1[1];
            const double x1r = a0[0] - a1[0], x1i = (-a0[1]) + a1[1];
            const double x2r = a2[0] + a3[0], x2i = a2[1] + a3[1];
            const double x3r = a2[0] - a3[0], x3i = a2[1] - a3[1];
            a0[0] = x0r + x2r;
            a0[1] = x0i - x2i;
            a2[0] = x0r - x2r;
            a2[1] = x0i + x2i;
            a1[0] = x1r - x3i;
            a1[1] = x1i - x3r;
            a3[0] = x1r + x3i;
            a3[1] = x1i + x3r;
        } else {
            const double a0r = a0[0], a0i = a0[1], a1r = a1[0], a1i = a1[1];
            a1[0] = a0r - a1r;
            a1[1] = (-a0i) + a1i;
            a0[0] = a0r + a1r;
            a0[1] = (-a0i) - a1i;
        }
    }
}

void StatedOrder::complex_fft_2d(int n1, int n2, int direction, double* a)
{
    const auto rows = static_cast<std::size_t>(n1);
    const auto len = static_cast<std::size_t>(n2);
    const std::vector<double>& t = twiddle_table(std::max(2 * n1, n2) >> 2);
    const bool negative = direction < 0;
    permute(a, rows, len, false);
    // Every stage along each row, one row after the other.
    for (std::size_t r = 0; r < rows; ++r) {
        double* row = a + r * len;
        std::size_t l = 2;
        while (2 * l < len) {
            row_stage(row, len, l, t, negative);
            l *= 4;
        }
        if (l < len) {
            row_radix2(row, l);
        }
    }
    // Then across the rows: spans count rows, each butterfly at every position.
    const auto at = [&](std::size_t r, std::size_t p) { return a + r * len + p; };
    std::size_t l = 1;
    while (2 * l < rows) {
        for (std::size_t g = 0; g < rows / (4 * l); ++g) {
            const Twiddles w = twiddles_of(g, t);
            for (std::size_t j = 4 * l * g; j < 4 * l * g + l; ++j) {
                for (std::size_t p = 0; p < len; p += 2) {
                    butterfly(at(j, p), at(j + l, p), at(j + 2 * l, p), at(j + 3 * l, p), g, w,
                              cos45(t), negative);
                }
            }
        }
        l *= 4;
    }
    if (l < rows) {
        for (std::size_t j = 0; j < l; ++j) {
            for (std::size_t p = 0; p < len; p += 2) {
                double* q0 = at(j, p);
                double* q1 = at(j + l, p);
                const double a0r = q0[0], a0i = q0[1], a1r = q1[0], a1i = q1[1];
                q1[0] = a0r - a1r;
                q1[1] = a0i - a1i;
                q0[0] = a0r + a1r;
                q0[1] = a0i + a1i;
            }
        }
    }
}

// --- Any length (workspace.hpp) -------------------------------------------------

const StatedOrder::Chirp& StatedOrder::chirp(std::size_t n)
{
    auto [it, fresh] = chirps_.try_emplace(n);
    Chirp& t = it->second;
    if (!fresh) {
        return t;
    }
    // M: the least power of two >= 2N - 1, unless the least number >= 2N - 1
    // with no prime factor but 2, 3 and 5 is below it by more than 1.25.
    std::size_t smooth = 2 * n - 1;
    for (;; ++smooth) {
        std::size_t r = smooth;
        for (const std::size_t p : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            while (r % p == 0) {
                r /= p;
            }
        }
        if (r == 1) {
            break;
        }
    }
    std::size_t power = 1;
    while (power < 2 * n - 1) {
        power *= 2;
    }
    t.m = 4 * power <= 5 * smooth ? power : smooth;
    t.c.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t u = (static_cast<std::uint64_t>(k) * k) % (2 * n);
        const auto [wr, wi] = unit_root(u, 2 * n);
        t.c[k] = {wr, -wi};
    }
    t.kernel.assign(t.m, C(0.0, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        t.kernel[j] = conjugate(t.c[j]);
        if (j > 0) {
            t.kernel[t.m - j] = conjugate(t.c[j]);
        }
    }
    convolution_transform(t.kernel, -1);
    const auto m = static_cast<double>(t.m);
    for (C& z : t.kernel) {
        z = {z.real() / m, z.imag() / m};
    }
    return t;
}

// The transform of M points: complex_fft's for a power of two, else the
// mixed-radix stages.
void StatedOrder::convolution_transform(std::vector<C>& a, int direction)
{
    if (is_power_of_two(a.size())) {
        complex_fft(2 * static_cast<int>(a.size()), direction, reinterpret_cast<double*>(a.data()));
    } else {
        mixed_radix(a, direction);
    }
}

void StatedOrder::bluestein(std::vector<C>& x, int direction)
{
    const std::size_t n = x.size();
    const Chirp& t = chirp(n);
    const bool backward =
        direction >= 0;  // the conjugate of the forward transform of the conjugate
    std::vector<C> a(t.m, C(0.0, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        a[j] = times(backward ? conjugate(x[j]) : x[j], t.c[j]);
    }
    convolution_transform(a, -1);
    for (std::size_t k = 0; k < t.m; ++k) {
        a[k] = times(a[k], t.kernel[k]);
    }
    convolution_transform(a, +1);
    for (std::size_t k = 0; k < n; ++k) {
        const C y = times(a[k], t.c[k]);
        x[k] = backward ? conjugate(y) : y;
    }
}

// --- Mixed radix (plan.hpp) ----------------------------------------------------------

namespace {

// The largest prime factor at which a length keeps the mixed-radix stages.
constexpr std::size_t prime_bound = 127;

// The radices of n: 8s, a 4 or a 2, then the odd primes ascending.
std::vector<std::size_t> radices(std::size_t n)
{
    std::vector<std::size_t> f;
    while (n % 8 == 0) {
        f.push_back(8);
        n /= 8;
    }
    if (n % 4 == 0) {
        f.push_back(4);
        n /= 4;
    } else if (n % 2 == 0) {
        f.push_back(2);
        n /= 2;
    }
    for (std::size_t p = 3; n > 1; p += 2) {
        while (n % p == 0) {
            f.push_back(p);
            n /= p;
        }
    }
    return f;
}

}  // namespace

// cos and sin of 2 pi u / n by the octant rule of trig.hpp's unit_root.
std::pair<double, double> StatedOrder::unit_root(std::uint64_t u, std::uint64_t n) const
{
    const std::uint64_t octant = (8 * u) / n;
    const std::uint64_t rest = 8 * u - octant * n;
    const bool odd = octant % 2 == 1;
    const std::uint64_t r = odd ? n - rest : rest;
    const double angle = (static_cast<double>(r) * quarter_pi()) / static_cast<double>(n);
    const auto [c, sn] = cos_sin(angle);
    const double s = r == n ? c : sn;
    const double t = odd ? 0.0 - s : s;
    switch ((octant + 1) / 2 % 4) {
    case 0: return {c, t};
    case 1: return {0.0 - t, c};
    case 2: return {0.0 - c, 0.0 - t};
    default: return {t, 0.0 - c};
    }
}

// The stages of plan.hpp, one after another, from x to a fresh array each.
void StatedOrder::mixed_radix(std::vector<C>& x, int direction)
{
    const std::size_t n = x.size();
    const bool backward = direction >= 0;
    std::size_t l1 = 1;
    for (const std::size_t p : radices(n)) {
        const std::size_t ido = n / (l1 * p);
        std::vector<C> out(n);
        std::vector<double> c(p), t(p);
        for (std::size_t u = 0; u < p; ++u) {
            const auto [cu, su] = unit_root(u, p);
            c[u] = cu;
            t[u] = backward ? su : 0.0 - su;
        }
        for (std::size_t k = 0; k < l1; ++k) {
            for (std::size_t i = 0; i < ido; ++i) {
                std::vector<C> a(p), y(p);
                for (std::size_t m = 0; m < p; ++m) {
                    a[m] = x[i + ido * (m + p * k)];
                }
                if (p == 2) {
                    y[0] = {a[0].real() + a[1].real(), a[0].imag() + a[1].imag()};
                    y[1] = {a[0].real() - a[1].real(), a[0].imag() - a[1].imag()};
                } else if (p == 4) {
                    const C t1 = {a[0].real() + a[2].real(), a[0].imag() + a[2].imag()};
                    const C t2 = {a[0].real() - a[2].real(), a[0].imag() - a[2].imag()};
                    const C t3 = {a[1].real() + a[3].real(), a[1].imag() + a[3].imag()};
                    const C t4 = {a[1].real() - a[3].real(), a[1].imag() - a[3].imag()};
                    y[0] = {t1.real() + t3.real(), t1.imag() + t3.imag()};
                    y[2] = {t1.real() - t3.real(), t1.imag() - t3.imag()};
                    const C plus = {t2.real() - t4.imag(), t2.imag() + t4.real()};
                    const C minus = {t2.real() + t4.imag(), t2.imag() - t4.real()};
                    y[1] = backward ? plus : minus;
                    y[3] = backward ? minus : plus;
                } else if (p == 8) {
                    // a + s i b and a - s i b, part by part.
                    const auto plus_si = [backward](C u, C v) {
                        return backward ? C(u.real() - v.imag(), u.imag() + v.real())
                                        : C(u.real() + v.imag(), u.imag() - v.real());
                    };
                    const auto minus_si = [backward](C u, C v) {
                        return backward ? C(u.real() + v.imag(), u.imag() - v.real())
                                        : C(u.real() - v.imag(), u.imag() + v.real());
                    };
                    // b times exp(s i pi / 4); c[1] is the cosine of unit_root(1, 8).
                    const double c8 = c[1];
                    const auto turn = [backward, c8](C v) {
                        return backward ? C((v.real() - v.imag()) * c8, (v.real() + v.imag()) * c8)
                                        : C((v.real() + v.imag()) * c8, (v.imag() - v.real()) * c8);
                    };
                    C s8[4], d8[4];
                    for (std::size_t j = 0; j < 4; ++j) {
                        s8[j] = {a[j].real() + a[j + 4].real(), a[j].imag() + a[j + 4].imag()};
                        d8[j] = {a[j].real() - a[j + 4].real(), a[j].imag() - a[j + 4].imag()};
                    }
                    const C t1 = {s8[0].real() + s8[2].real(), s8[0].imag() + s8[2].imag()};
                    const C t2 = {s8[0].real() - s8[2].real(), s8[0].imag() - s8[2].imag()};
                    const C t3 = {s8[1].real() + s8[3].real(), s8[1].imag() + s8[3].imag()};
                    const C t4 = {s8[1].real() - s8[3].real(), s8[1].imag() - s8[3].imag()};
                    y[0] = {t1.real() + t3.real(), t1.imag() + t3.imag()};
                    y[4] = {t1.real() - t3.real(), t1.imag() - t3.imag()};
                    y[2] = plus_si(t2, t4);
                    y[6] = minus_si(t2, t4);
                    const C d1 = turn(d8[1]);
                    const C d3 = turn(d8[3]);
                    const C u1 = plus_si(d8[0], d8[2]);
                    const C u2 = minus_si(d8[0], d8[2]);
                    const C v1 = plus_si(d1, d3);
                    const C v2 = minus_si(d1, d3);
                    y[1] = {u1.real() + v1.real(), u1.imag() + v1.imag()};
                    y[5] = {u1.real() - v1.real(), u1.imag() - v1.imag()};
                    y[3] = plus_si(u2, v2);
                    y[7] = minus_si(u2, v2);
                } else {
                    const std::size_t h = (p - 1) / 2;
                    std::vector<C> sum(h + 1), diff(h + 1);
                    for (std::size_t j = 1; j <= h; ++j) {
                        sum[j] = {a[j].real() + a[p - j].real(), a[j].imag() + a[p - j].imag()};
                        diff[j] = {a[j].real() - a[p - j].real(), a[j].imag() - a[p - j].imag()};
                    }
                    double y0r = a[0].real(), y0i = a[0].imag();
                    for (std::size_t j = 1; j <= h; ++j) {
                        y0r = y0r + sum[j].real();
                        y0i = y0i + sum[j].imag();
                    }
                    y[0] = {y0r, y0i};
                    for (std::size_t q = 1; q <= h; ++q) {
                        double rr = a[0].real(), ri = a[0].imag();
                        double qr = 0, qi = 0;
                        for (std::size_t j = 1; j <= h; ++j) {
                            const std::size_t u = (j * q) % p;
                            rr = rr + c[u] * sum[j].real();
                            ri = ri + c[u] * sum[j].imag();
                            if (j == 1) {
                                qr = t[u] * diff[j].real();
                                qi = t[u] * diff[j].imag();
                            } else {
                                qr = qr + t[u] * diff[j].real();
                                qi = qi + t[u] * diff[j].imag();
                            }
                        }
                        y[q] = {rr - qi, ri + qr};
                        y[p - q] = {rr + qi, ri - qr};
                    }
                }
                for (std::size_t m = 0; m < p; ++m) {
                    C z = y[m];
                    if (m > 0 && i > 0) {
                        const auto [wr, wi] = unit_root((m * i * l1) % n, n);
                        z = backward
                                ? C(z.real() * wr - z.imag() * wi, z.real() * wi + z.imag() * wr)
                                : C(z.real() * wr + z.imag() * wi, z.imag() * wr - z.real() * wi);
                    }
                    out[i + ido * (k + l1 * m)] = z;
                }
            }
        }
        x = out;
        l1 *= p;
    }
}

void StatedOrder::fft(std::vector<C>& x, int direction)
{
    if (is_power_of_two(x.size())) {
        complex_fft(2 * static_cast<int>(x.size()), direction, reinterpret_cast<double*>(x.data()));
        return;
    }
    const std::vector<std::size_t> f = radices(x.size());
    if (std::all_of(f.begin(), f.end(), [](std::size_t p) { return p <= prime_bound; })) {
        mixed_radix(x, direction);
    } else {
        bluestein(x, direction);
    }
}

// The 1D transform of `count` points `stride` apart from x, in place.
void StatedOrder::along(C* x, std::size_t count, std::size_t stride, int direction)
{
    std::vector<C> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        v[i] = x[i * stride];
    }
    fft(v, direction);
    for (std::size_t i = 0; i < count; ++i) {
        x[i * stride] = v[i];
    }
}

void StatedOrder::fft_2d(std::vector<C>& x, std::size_t rows, std::size_t cols, int direction)
{
    if (is_power_of_two(rows) && is_power_of_two(cols)) {
        complex_fft_2d(static_cast<int>(rows), 2 * static_cast<int>(cols), direction,
                       reinterpret_cast<double*>(x.data()));
        return;
    }
    for (std::size_t r = 0; r < rows; ++r) {
        along(x.data() + r * cols, cols, 1, direction);
    }
    for (std::size_t c = 0; c < cols; ++c) {
        along(x.data() + c, rows, cols, direction);
    }
}

// --- Real input (real_fft.hpp) ------------------------------------------------------

// (c_k, s_k) of length n for k <= n/4.
std::pair<double, double> StatedOrder::split_entry(std::size_t n, std::size_t k)
{
    auto [it, fresh] = splits_.try_emplace(n);
    auto& t = it->second;
    if (fresh) {
        const std::size_t eighth = n / 8, quarter = n / 4;
        const double step = 8.0 * quarter_pi() / static_cast<double>(n);
        t.resize(quarter + 1);
        for (std::size_t j = 0; j <= eighth; ++j) {
            t[j] = cos_sin(static_cast<double>(j) * step);
        }
        if (eighth > 0) {
            t[eighth].second = t[eighth].first;  // the 45-degree entry: both from the cosine
        }
        for (std::size_t j = eighth + 1; j <= quarter; ++j) {
            t[j] = {t[quarter - j].second, t[quarter - j].first};
        }
    }
    return t[k];
}

// (c_k, s_k) for 0 < k < n/2. For a power of two n, the table's entry up to
// n/4, and beyond it (c_{M-k}, s_{M-k}) = (-c_k, s_k); for other even n,
// unit_root(k, n) at every k (which the header states is that symmetry too).
std::pair<double, double> StatedOrder::split_factor(std::size_t n, std::size_t k)
{
    const std::size_t m = n / 2;
    if (!is_power_of_two(n)) {
        return unit_root(k, n);
    }
    if (k <= m - k) {
        return split_entry(n, k);
    }
    const auto [c, s] = split_entry(n, m - k);
    return {-c, s};
}

namespace {

// X[k] from A, B and (c, s), the forward formula.
C forward_point(C a, C b, double c, double s)
{
    const double er = a.real() + b.real(), ei = a.imag() - b.imag();
    const double o_r = a.imag() + b.imag(), o_i = b.real() - a.real();
    const double tr = c * o_r + s * o_i, ti = c * o_i - s * o_r;
    return {0.5 * (er + tr), 0.5 * (ei + ti)};
}

// Z[k] from A, B and (c, s), the inverse formula.
C inverse_point(C a, C b, double c, double s)
{
    const double er = a.real() + b.real(), ei = a.imag() - b.imag();
    const double dr = a.real() - b.real(), di = a.imag() + b.imag();
    const double tr = c * dr - s * di, ti = c * di + s * dr;
    return {er - ti, ei + tr};
}

}  // namespace

// The forward split of the rows x cols/2 transformed points zd (rows of
// cols doubles) into rows x (cols/2 + 1) points, rows paired as stated (a
// row that is its own partner, as the one row of a 1D transform, as in 1D).
std::vector<C> StatedOrder::split(const std::vector<double>& zd, std::size_t rows, std::size_t cols)
{
    const std::size_t m = cols / 2, h = m + 1;
    std::vector<C> out(rows * h);
    const auto z = [&](std::size_t r, std::size_t k) {
        return C(zd[r * cols + 2 * k], zd[r * cols + 2 * k + 1]);
    };
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t partner = (rows - r) % rows;
        C* row = out.data() + r * h;
        for (std::size_t k = 1; k < m; ++k) {
            const std::size_t j = m - k;
            const auto [c, s] = split_factor(cols, k);
            row[k] = forward_point(z(r, k), z(partner, j), c, s);
        }
        if (partner == r) {
            const C z0 = z(r, 0);
            row[0] = {z0.real() + z0.imag(), 0.0};
            row[m] = {z0.real() - z0.imag(), 0.0};
        } else {
            const C a = z(r, 0), b = z(partner, 0);
            const double er = a.real() + b.real(), ei = a.imag() - b.imag();
            const double o_r = a.imag() + b.imag(), o_i = b.real() - a.real();
            row[0] = {0.5 * (er + o_r), 0.5 * (ei + o_i)};
            row[m] = {0.5 * (er - o_r), 0.5 * (ei - o_i)};
        }
    }
    return out;
}

// The inverse combination of the rows x (cols/2 + 1) points `in` into the
// rows x cols/2 points Z (rows of cols doubles) that the inverse complex
// transform takes, rows paired as stated.
std::vector<double> StatedOrder::combine(const std::vector<C>& in, std::size_t rows,
                                         std::size_t cols)
{
    const std::size_t h = cols / 2 + 1;
    std::vector<double> out(rows * cols);
    const std::size_t m = cols / 2;
    const auto at = [&](std::size_t r, std::size_t k) { return in[r * h + k]; };
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t partner = (rows - r) % rows;
        double* z = out.data() + r * cols;
        for (std::size_t k = 1; k < m; ++k) {
            const std::size_t j = m - k;
            const auto [c, s] = split_factor(cols, k);
            const C zk = inverse_point(at(r, k), at(partner, j), c, s);
            z[2 * k] = zk.real();
            z[2 * k + 1] = zk.imag();
        }
        if (partner == r) {
            z[0] = at(r, 0).real() + at(r, m).real();
            z[1] = at(r, 0).real() - at(r, m).real();
        } else {
            const double pr = 0.5 * (at(r, 0).real() + at(partner, 0).real());
            const double pi = 0.5 * (at(r, 0).imag() - at(partner, 0).imag());
            const double qr = 0.5 * (at(partner, m).real() + at(r, m).real());
            const double qi = 0.5 * (at(partner, m).imag() - at(r, m).imag());
            z[0] = (pr + qr) - (pi + qi);
            z[1] = (pi - qi) + (pr - qr);
        }
    }
    return out;
}

namespace {

// f applied to the points (z[2j], z[2j+1]) of z, copied out and back.
template <typename F>
void on_points(std::vector<double>& z, const F& f)
{
    std::vector<C> points(z.size() / 2);
    for (std::size_t j = 0; j < points.size(); ++j) {
        points[j] = {z[2 * j], z[2 * j + 1]};
    }
    f(points);
    for (std::size_t j = 0; j < points.size(); ++j) {
        z[2 * j] = points[j].real();
        z[2 * j + 1] = points[j].imag();
    }
}

}  // namespace

// The half-length transform of the n/2 points at z (n even) in place:
// complex_fft for a power of two n, fft otherwise.
void StatedOrder::half_fft(std::vector<double>& z, int direction)
{
    if (is_power_of_two(z.size())) {
        complex_fft(static_cast<int>(z.size()), direction, z.data());
    } else {
        on_points(z, [&](std::vector<C>& p) { fft(p, direction); });
    }
}

// The 2D transform of the rows x cols/2 points at z (rows of cols doubles):
// complex_fft_2d when both sides are powers of two, fft_2d otherwise.
void StatedOrder::half_fft_2d(std::vector<double>& z, std::size_t rows, std::size_t cols,
                              int direction)
{
    if (is_power_of_two(rows) && is_power_of_two(cols)) {
        complex_fft_2d(static_cast<int>(rows), static_cast<int>(cols), direction, z.data());
    } else {
        on_points(z, [&](std::vector<C>& p) { fft_2d(p, rows, cols / 2, direction); });
    }
}

std::vector<C> StatedOrder::rfft(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    if (n % 2 != 0) {
        std::vector<C> z(n);
        for (std::size_t j = 0; j < n; ++j) {
            z[j] = {x[j], 0.0};
        }
        fft(z, -1);
        z.resize(n / 2 + 1);
        return z;
    }
    std::vector<double> z = x;
    half_fft(z, -1);
    return split(z, 1, n);
}

std::vector<double> StatedOrder::irfft(const std::vector<C>& in, std::size_t n)
{
    if (n % 2 != 0) {
        std::vector<C> z(n);
        z[0] = {in[0].real(), 0.0};
        for (std::size_t k = 1; 2 * k < n; ++k) {
            z[k] = in[k];
            z[n - k] = conjugate(in[k]);
        }
        fft(z, +1);
        std::vector<double> out(n);
        for (std::size_t j = 0; j < n; ++j) {
            out[j] = z[j].real();
        }
        return out;
    }
    std::vector<double> z = combine(in, 1, n);
    half_fft(z, +1);
    return z;
}

std::vector<C> StatedOrder::rfft_2d(const std::vector<double>& x, std::size_t rows,
                                    std::size_t cols)
{
    const std::size_t h = cols / 2 + 1;
    std::vector<C> out(rows * h);
    if (cols == 1 && is_power_of_two(rows)) {
        for (std::size_t r = 0; r < rows; ++r) {
            out[r] = {x[r], 0.0};
        }
        complex_fft(2 * static_cast<int>(rows), -1, reinterpret_cast<double*>(out.data()));
        return out;
    }
    if (cols % 2 != 0) {
        std::vector<C> z(rows * cols);
        for (std::size_t j = 0; j < rows * cols; ++j) {
            z[j] = {x[j], 0.0};
        }
        fft_2d(z, rows, cols, -1);
        for (std::size_t r = 0; r < rows; ++r) {
            std::copy_n(z.begin() + static_cast<std::ptrdiff_t>(r * cols), h,
                        out.begin() + static_cast<std::ptrdiff_t>(r * h));
        }
        return out;
    }
    std::vector<double> z = x;  // row r: the cols/2 points (x[r][2j], x[r][2j+1])
    half_fft_2d(z, rows, cols, -1);
    return split(z, rows, cols);
}

std::vector<double> StatedOrder::irfft_2d(const std::vector<C>& in, std::size_t rows,
                                          std::size_t cols)
{
    const std::size_t h = cols / 2 + 1;
    std::vector<double> out(rows * cols);
    if (cols == 1 && is_power_of_two(rows)) {
        std::vector<C> column = in;
        complex_fft(2 * static_cast<int>(rows), +1, reinterpret_cast<double*>(column.data()));
        for (std::size_t r = 0; r < rows; ++r) {
            out[r] = column[r].real();
        }
        return out;
    }
    if (cols % 2 != 0) {
        std::vector<C> copy = in;
        for (std::size_t c = 0; c < h; ++c) {
            along(copy.data() + c, rows, h, +1);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const std::vector<C> row(copy.begin() + static_cast<std::ptrdiff_t>(r * h),
                                     copy.begin() + static_cast<std::ptrdiff_t>((r + 1) * h));
            const std::vector<double> x = irfft(row, cols);
            std::copy(x.begin(), x.end(), out.begin() + static_cast<std::ptrdiff_t>(r * cols));
        }
        return out;
    }
    std::vector<double> z = combine(in, rows, cols);
    half_fft_2d(z, rows, cols, +1);
    return z;
}

}  // namespace latfft::stated
