// The radix-4 butterfly and the twiddle factors of a group, shared by the
// one- and two-dimensional stages.
//
// Every operation is written out and kept in this order; each product is
// rounded before it is added (no FMA): results must match bit for bit,
// including residues of order 1e-16 and the signs of zeros.
//
// Roles: A0..A3 are the four points of a butterfly (span l apart); x0 = A0+A1,
// x1 = A0-A1, x2 = A2+A3, x3 = A2-A3; d = x0-x2, u = x1 + i*x3, v = x1 - i*x3.
// Positive direction: A0 <- x0+x2, A2 <- w2*d, A1 <- w1*u, A3 <- w3*v.
// Negative direction: A0 <- x0+x2, A2 <- conj(w2)*d, A1 <- conj(w1)*v,
// A3 <- conj(w3)*u.
#pragma once

namespace latfft::fft_detail {

// Group 0 has no twiddle factor, group 1 only the cosine of 45 degrees
// (twiddle_table[2]); groups from 2 on read general factors.
enum class Group { first, second, general };

struct Twiddles {
    double w1r, w1i, w2r, w2i, w3r, w3i;
};

// Twiddle factors of group g >= 2. T[q] is the complex entry at doubles 2q and
// 2q+1. w1 = T[g]; w2 = T[g/2] for even g and i*T[(g-1)/2] for odd g (a
// quarter-circle table turned by 90 degrees); w3 = w1^3 is derived from w1 and
// the imaginary part of w2 as 2i*Im(w2)*w1 + conj(w1).
inline Twiddles group_twiddles(int g, const double* T)
{
    Twiddles w{};
    w.w1r = T[2 * g];
    w.w1i = T[2 * g + 1];
    if (g % 2 == 0) {
        w.w2r = T[g];
        w.w2i = T[g + 1];
    } else {
        w.w2r = -1.0 * T[g];
        w.w2i = T[g - 1];
    }
    const double s = 2.0 * w.w2i;
    w.w3r = w.w1r - s * w.w1i;
    w.w3i = s * w.w1r - w.w1i;
    return w;
}

template <bool Negative, Group G>
inline void butterfly(double* A0, double* A1, double* A2, double* A3, const Twiddles& w, double c)
{
    const double x0r = A0[0] + A1[0];
    const double x0i = A0[1] + A1[1];
    const double x1r = A0[0] - A1[0];
    const double x1i = A0[1] - A1[1];
    const double x2r = A2[0] + A3[0];
    const double x2i = A2[1] + A3[1];
    const double x3r = A2[0] - A3[0];
    const double x3i = A2[1] - A3[1];
    A0[0] = x0r + x2r;
    A0[1] = x0i + x2i;
    if constexpr (G == Group::first) {
        A2[0] = x0r - x2r;
        A2[1] = x0i - x2i;
        const double ur = x1r - x3i;
        const double ui = x1i + x3r;
        const double vr = x1r + x3i;
        const double vi = x1i - x3r;
        if constexpr (Negative) {
            A1[0] = vr;
            A1[1] = vi;
            A3[0] = ur;
            A3[1] = ui;
        } else {
            A1[0] = ur;
            A1[1] = ui;
            A3[0] = vr;
            A3[1] = vi;
        }
    } else if constexpr (G == Group::second) {
        if constexpr (Negative) {
            A2[0] = x0i - x2i;
            A2[1] = x2r - x0r;
            const double vr = x1r + x3i;
            const double vi = x1i - x3r;
            A1[0] = (vi + vr) * c;
            A1[1] = (vi - vr) * c;
            const double p = x3i - x1r;
            const double q = x3r + x1i;
            A3[0] = (p + q) * c;
            A3[1] = (p - q) * c;
        } else {
            A2[0] = x2i - x0i;
            A2[1] = x0r - x2r;
            const double ur = x1r - x3i;
            const double ui = x1i + x3r;
            A1[0] = (ur - ui) * c;
            A1[1] = (ur + ui) * c;
            const double p = x3i + x1r;
            const double q = x3r - x1i;
            A3[0] = (q - p) * c;
            A3[1] = (q + p) * c;
        }
    } else {
        const double dr = x0r - x2r;
        const double di = x0i - x2i;
        const double ur = x1r - x3i;
        const double ui = x1i + x3r;
        const double vr = x1r + x3i;
        const double vi = x1i - x3r;
        if constexpr (Negative) {
            A2[0] = w.w2r * dr + w.w2i * di;
            A2[1] = w.w2r * di - w.w2i * dr;
            A1[0] = w.w1r * vr + w.w1i * vi;
            A1[1] = w.w1r * vi - w.w1i * vr;
            A3[0] = w.w3r * ur + w.w3i * ui;
            A3[1] = w.w3r * ui - w.w3i * ur;
        } else {
            A2[0] = w.w2r * dr - w.w2i * di;
            A2[1] = w.w2r * di + w.w2i * dr;
            A1[0] = w.w1r * ur - w.w1i * ui;
            A1[1] = w.w1r * ui + w.w1i * ur;
            A3[0] = w.w3r * vr - w.w3i * vi;
            A3[1] = w.w3r * vi + w.w3i * vr;
        }
    }
}

// A0 <- A0 + A1, A1 <- A0 - A1.
inline void radix2_butterfly(double* A0, double* A1)
{
    const double a0r = A0[0];
    const double a0i = A0[1];
    A0[0] = a0r + A1[0];
    A0[1] = a0i + A1[1];
    A1[0] = a0r - A1[0];
    A1[1] = a0i - A1[1];
}

// Radix-4 stage of span l doubles over one run of n doubles: groups of 4l
// doubles, l/2 butterflies each, group g with the factors of group_twiddles.
template <bool Negative>
void radix4_stage(int n, int l, double* a, const double* T)
{
    const Twiddles none{};
    const int groups = n / (4 * l);
    for (int j = 0; j < l; j += 2) {
        butterfly<Negative, Group::first>(a + j, a + j + l, a + j + 2 * l, a + j + 3 * l, none, 0.0);
    }
    if (groups < 2) {
        return;
    }
    const double c = T[2];
    double* g1 = a + 4 * l;
    for (int j = 0; j < l; j += 2) {
        butterfly<Negative, Group::second>(g1 + j, g1 + j + l, g1 + j + 2 * l, g1 + j + 3 * l, none,
                                           c);
    }
    for (int g = 2; g < groups; ++g) {
        const Twiddles w = group_twiddles(g, T);
        double* b = a + 4 * l * g;
        for (int j = 0; j < l; j += 2) {
            butterfly<Negative, Group::general>(b + j, b + j + l, b + j + 2 * l, b + j + 3 * l, w, c);
        }
    }
}

}  // namespace latfft::fft_detail
