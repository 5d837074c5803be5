// Checks of the transform that need no reference result: the impulse
// response, linearity, and the time-shift and frequency-shift identities
// (Ergün's self-test, as FFTW's verifier uses it). Each costs a few
// transforms and O(N) work, so it reaches sizes a direct DFT cannot, and it
// checks the reference path as much as the others.
//
// With F the transform in direction s (exp(s 2 pi i jk / N) per dimension)
// and w(t) = exp(s 2 pi i t / N):
//   impulse     F(delta_0) = 1, and F(x + delta_0) - F(x) = 1
//   linearity   F(a x + b y) = a F(x) + b F(y), a and b random complex
//   time shift  F(x[j + t])[k] = w(-t k) F(x)[k]
//   freq shift  F(w(t j) x[j])[k] = F(x)[k + t]
// (indices modulo the size; in 2D along both dimensions at once). Each side is
// formed in long double from the engine's double results, and the two must
// agree within  c * eps * max(1, log2 N) * ||F||, with N the number of points
// and ||F|| the 2-norm of the transforms the check combines (||F(x)|| for the
// impulse on x, where the result is far smaller than what it is made of).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/workspace.hpp"
#include "support.hpp"

namespace latfft::test {

class IdentityCheck {
public:
    using C = std::complex<double>;
    using L = std::complex<long double>;

    // The constant of the bound above; the largest ratio measured on every
    // path and size up to 2^23 doubles is 0.2.
    static constexpr double c = 1.0;

    // `rows` x `points` points; a 1D transform when `two_d` is false (rows == 1).
    // Through the raw engine (powers of two), or with `layer` through the C++
    // layer's fft and fft_2d, which take any size.
    IdentityCheck(fft_detail::FftPath path, int rows, int points, bool two_d, bool layer = false)
        : path_(path), rows_(rows), points_(points), two_d_(two_d), layer_(layer),
          work_(layer   ? 2
                : two_d ? fft_2d_int_work_length(rows, 2 * points)
                        : fft_int_work_length(2 * points),
                layer   ? 1
                : two_d ? fft_2d_twiddle_table_length(rows, 2 * points)
                        : fft_twiddle_table_length(2 * points))
    {
    }

    void run(int direction)
    {
        sign_ = direction >= 0 ? 1 : -1;
        const std::size_t n = size();
        const std::vector<C> x = random_points(n, 11 + n);
        const std::vector<C> y = random_points(n, 12 + n);
        const std::vector<C> fx = transform(x);
        const std::vector<C> fy = transform(y);
        const std::vector<L> ones(n, L(1));

        std::vector<C> delta(n, C(0.0, 0.0));
        delta[0] = C(1.0, 0.0);
        expect_close(widen(transform(delta)), ones, "impulse: F(delta) = 1");
        std::vector<C> x_delta = x;
        x_delta[0] += C(1.0, 0.0);
        const std::vector<C> fxd = transform(x_delta);
        std::vector<L> diff(n);
        for (std::size_t i = 0; i < n; ++i) {
            diff[i] = L(fxd[i]) - L(fx[i]);
        }
        expect_close(diff, ones, "impulse: F(x + delta) - F(x) = 1", norm(widen(fx)));

        const std::vector<C> ab = random_points(2, 13 + n);
        std::vector<C> z(n);
        std::vector<L> az(n);
        for (std::size_t i = 0; i < n; ++i) {
            z[i] = C(L(ab[0]) * L(x[i]) + L(ab[1]) * L(y[i]));
            az[i] = L(ab[0]) * L(fx[i]) + L(ab[1]) * L(fy[i]);
        }
        expect_close(widen(transform(z)), az, "linearity");

        const int t1 = shift(rows_);
        const int t2 = shift(points_);
        const std::vector<L> w1 = roots(rows_);
        const std::vector<L> w2 = roots(points_);
        std::vector<C> shifted(n);
        std::vector<L> phased(n);
        for (int r = 0; r < rows_; ++r) {
            for (int p = 0; p < points_; ++p) {
                shifted[at(r, p)] = x[at((r + t1) % rows_, (p + t2) % points_)];
                phased[at(r, p)] = root(w1, -static_cast<long long>(t1) * r) *
                                   root(w2, -static_cast<long long>(t2) * p) * L(fx[at(r, p)]);
            }
        }
        expect_close(widen(transform(shifted)), phased, "time shift");

        std::vector<C> modulated(n);
        std::vector<L> rolled(n);
        for (int r = 0; r < rows_; ++r) {
            for (int p = 0; p < points_; ++p) {
                const L w = root(w1, static_cast<long long>(t1) * r) *
                            root(w2, static_cast<long long>(t2) * p);
                modulated[at(r, p)] = C(w * L(x[at(r, p)]));
                rolled[at(r, p)] = L(fx[at((r + t1) % rows_, (p + t2) % points_)]);
            }
        }
        expect_close(widen(transform(modulated)), rolled, "frequency shift");
    }

private:
    std::size_t size() const
    {
        return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(points_);
    }
    std::size_t at(int r, int p) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(points_) +
               static_cast<std::size_t>(p);
    }

    // A shift that is neither 0 nor 1 where the size allows, so that a
    // transposed or mirrored index shows.
    static int shift(int n) { return (n / 3 + 1) % n; }

    // exp(sign 2 pi i t / n) for t = 0 .. n-1.
    std::vector<L> roots(int n) const
    {
        std::vector<L> w(static_cast<std::size_t>(n));
        for (int t = 0; t < n; ++t) {
            const long double angle = 2.0L * std::numbers::pi_v<long double> *
                                      static_cast<long double>(t) / static_cast<long double>(n);
            w[static_cast<std::size_t>(t)] = {std::cos(angle), sign_ * std::sin(angle)};
        }
        return w;
    }

    // w[t mod n] for the table w of roots(n), with t reduced exactly.
    static L root(const std::vector<L>& w, long long t)
    {
        const auto n = static_cast<long long>(w.size());
        return w[static_cast<std::size_t>(((t % n) + n) % n)];
    }

    static std::vector<C> random_points(std::size_t n, std::uint64_t seed)
    {
        const std::vector<double> v = generate(2 * n, seed, Kind::rand);
        std::vector<C> p(n);
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = C(v[2 * i], v[2 * i + 1]);
        }
        return p;
    }

    static std::vector<L> widen(const std::vector<C>& v) { return {v.begin(), v.end()}; }

    std::vector<C> transform(std::vector<C> v)
    {
        double* a = reinterpret_cast<double*>(v.data());
        const int direction = sign_;
        if (layer_) {
            fft_detail::ScopedPath forced(path_);
            two_d_ ? fft_2d(v, static_cast<std::size_t>(rows_), static_cast<std::size_t>(points_),
                            direction, layer_ws_)
                   : fft(v, direction, layer_ws_);
            return v;
        }
        if (two_d_) {
            std::vector<double*> rows(static_cast<std::size_t>(rows_));
            for (int r = 0; r < rows_; ++r) {
                rows[static_cast<std::size_t>(r)] = a + 2 * at(r, 0);
            }
            fft_detail::complex_fft_2d_on(path_, rows_, 2 * points_, direction, rows.data(),
                                          work_.int_work.data(), work_.table.data());
        } else {
            fft_detail::complex_fft_on(path_, 2 * points_, direction, a, work_.int_work.data(),
                                       work_.table.data());
        }
        return v;
    }

    static long double norm(const std::vector<L>& v)
    {
        long double sum = 0;
        for (const L& z : v) {
            sum += std::norm(z);
        }
        return std::sqrt(sum);
    }

    // `scale` is ||F||; by default the norm of `want`.
    void expect_close(const std::vector<L>& got, const std::vector<L>& want, const char* what,
                      long double scale = -1) const
    {
        std::vector<L> err(got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            err[i] = got[i] - want[i];
        }
        if (scale < 0) {
            scale = norm(want);
        }
        const double log2n = std::max(1.0, std::log2(static_cast<double>(size())));
        const double ratio = static_cast<double>(norm(err) / scale) /
                             (std::numeric_limits<double>::epsilon() * log2n);
        EXPECT_LE(ratio, c) << what << ", " << (two_d_ ? "2D " : "1D ") << rows_ << " x " << points_
                            << " points, direction " << sign_ << ", path "
                            << fft_detail::path_name(path_);
    }

    fft_detail::FftPath path_;
    int rows_, points_;
    bool two_d_;
    bool layer_;
    Work work_;
    FftWorkspace layer_ws_;
    int sign_ = 1;
};

// Both directions of every identity on one shape.
inline void expect_identities(fft_detail::FftPath path, int rows, int points, bool two_d)
{
    IdentityCheck check(path, rows, points, two_d);
    check.run(1);
    check.run(-1);
}

// Every 1D length and three 2D shapes of each size (square, and rows and
// columns of four points, where the narrow passes run) up to `max_doubles`
// doubles.
inline void expect_identities_up_to(fft_detail::FftPath path, int max_doubles)
{
    for (int points = 1; 2 * points <= max_doubles; points *= 2) {
        expect_identities(path, 1, points, false);
        for (int rows = 1; rows <= points; rows *= 2) {
            const int cols = points / rows;
            if (cols == 4 || rows == 4 || rows == cols || rows == 2 * cols) {
                expect_identities(path, rows, cols, true);
            }
        }
    }
}

}  // namespace latfft::test
