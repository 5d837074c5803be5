// Accuracy beside FFTW's and GSL's, against FFTW in long double: the rms
// error of each relative to the rms of the exact result, on random values in
// [-1, 1). Prints Markdown tables:
//   - the real-input transform (beside FFTW's r2c and our complex transform
//     of the same data) for N = 2^4 to 2^20;
//   - the complex transform at lengths that are not powers of two, 1D and
//     2D, beside FFTW_MEASURE's and GSL's mixed radix (gsl_mixed.hpp; not
//     run where GSL takes long);
//   - rfft and irfft at even lengths that are not powers of two, beside
//     FFTW_MEASURE's r2c and c2r (irfft's input: the exact spectrum rounded
//     to double, its reference FFTW's long-double c2r of that input).
// `ours/FFTW` is our error over FFTW's. With an argument (`pow2`, `any`,
// `real`) only that table is printed. FFTW is planned as the benchmarks plan
// it (fftw_planning.hpp), from their wisdom file when LATFFT_FFTW_WISDOM
// names one.
#include <fftw3.h>
#include <gsl/gsl_errno.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fft/real_fft.hpp"
#include "fftw_planning.hpp"
#include "gsl_mixed.hpp"

namespace {

using C = std::complex<double>;
using LC = std::complex<long double>;

std::vector<double> random_values(std::size_t n)
{
    std::uint64_t s = 99;
    std::vector<double> v(n);
    for (double& x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        x = static_cast<double>(s >> 11) * 0x1p-53 * 2.0 - 1.0;
    }
    return v;
}

std::vector<C> random_points(std::size_t n)
{
    const std::vector<double> v = random_values(2 * n);
    std::vector<C> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = {v[2 * i], v[2 * i + 1]};
    }
    return x;
}

// The first n/2 + 1 points of the exact spectrum, from FFTW in long double.
std::vector<LC> exact(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<long double> in(x.begin(), x.end());
    std::vector<LC> out(n / 2 + 1);
    fftwl_plan p =
        fftwl_plan_dft_r2c_1d(static_cast<int>(n), in.data(),
                              reinterpret_cast<fftwl_complex*>(out.data()), FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    return out;
}

// The exact n real values whose half spectrum is `in`, times n (c2r).
std::vector<long double> exact_inverse(const std::vector<C>& in, std::size_t n)
{
    std::vector<LC> spectrum(in.begin(), in.end());
    std::vector<long double> out(n);
    fftwl_plan p = fftwl_plan_dft_c2r_1d(static_cast<int>(n),
                                         reinterpret_cast<fftwl_complex*>(spectrum.data()),
                                         out.data(), FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    return out;
}

// The exact complex transform (forward) of rows x cols points, from FFTW in
// long double.
std::vector<LC> exact_complex(const std::vector<C>& x, std::size_t rows, std::size_t cols)
{
    std::vector<LC> in(x.begin(), x.end()), out(x.size());
    auto* i = reinterpret_cast<fftwl_complex*>(in.data());
    auto* o = reinterpret_cast<fftwl_complex*>(out.data());
    const int r = static_cast<int>(rows), c = static_cast<int>(cols);
    fftwl_plan p = rows == 1 ? fftwl_plan_dft_1d(c, i, o, FFTW_FORWARD, FFTW_ESTIMATE)
                             : fftwl_plan_dft_2d(r, c, i, o, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    return out;
}

template <typename V, typename W>
double relative_rms(const V& got, const W& want)
{
    long double err = 0, norm = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
        err += std::norm(LC(got[k]) - LC(want[k]));
        norm += std::norm(LC(want[k]));
    }
    return static_cast<double>(std::sqrt(err / norm));
}

// FFTW_MEASURE's transform of `x` (rows x cols points), in place.
std::vector<C> fftw_complex_of(const std::vector<C>& x, std::size_t rows, std::size_t cols)
{
    std::vector<C> y(x.size());
    auto* d = reinterpret_cast<fftw_complex*>(y.data());
    const int r = static_cast<int>(rows), c = static_cast<int>(cols);
    const latfft::bench::TimedPlan p = latfft::bench::timed_plan(
        [&](unsigned f) {
            return rows == 1 ? fftw_plan_dft_1d(c, d, d, FFTW_FORWARD, f)
                             : fftw_plan_dft_2d(r, c, d, d, FFTW_FORWARD, f);
        },
        FFTW_MEASURE);
    y = x;
    fftw_execute(p.plan);
    fftw_destroy_plan(p.plan);
    return y;
}

// GSL's mixed-radix transform of `x` (gsl_mixed.hpp).
std::vector<C> gsl_complex_of(const std::vector<C>& x, std::size_t rows, std::size_t cols)
{
    std::vector<C> y = x;
    latfft::bench::GslMixedRadix(rows, cols).forward(reinterpret_cast<double*>(y.data()));
    return y;
}

// FFTW_MEASURE's r2c of `x`: the n/2 + 1 points.
std::vector<C> fftw_r2c_of(const std::vector<double>& x)
{
    std::vector<double> in(x.size());
    std::vector<C> out(x.size() / 2 + 1);
    auto* o = reinterpret_cast<fftw_complex*>(out.data());
    const latfft::bench::TimedPlan p = latfft::bench::timed_plan(
        [&](unsigned f) {
            return fftw_plan_dft_r2c_1d(static_cast<int>(x.size()), in.data(), o, f);
        },
        FFTW_MEASURE);
    in = x;
    fftw_execute(p.plan);
    fftw_destroy_plan(p.plan);
    return out;
}

// FFTW_MEASURE's c2r of the half spectrum `in` to n values.
std::vector<double> fftw_c2r_of(const std::vector<C>& in, std::size_t n)
{
    std::vector<C> half(in.size());
    std::vector<double> out(n);
    auto* h = reinterpret_cast<fftw_complex*>(half.data());
    const latfft::bench::TimedPlan p = latfft::bench::timed_plan(
        [&](unsigned f) { return fftw_plan_dft_c2r_1d(static_cast<int>(n), h, out.data(), f); },
        FFTW_MEASURE);
    half = in;  // planning and the transform overwrite it
    fftw_execute(p.plan);
    fftw_destroy_plan(p.plan);
    return out;
}

void power_of_two_table()
{
    std::printf("| log2 N | latfft rfft | FFTW r2c (FFTW_MEASURE) | latfft complex fft |\n");
    std::printf("|---|---|---|---|\n");
    latfft::FftWorkspace ws;
    for (int log2n = 4; log2n <= 20; ++log2n) {
        const std::size_t n = std::size_t{1} << log2n;
        const std::vector<double> x = random_values(n);
        const auto want = exact(x);

        std::vector<C> ours(n / 2 + 1);
        latfft::rfft(x, ours, ws);

        const std::vector<C> fftw = fftw_r2c_of(x);

        std::vector<C> full(x.begin(), x.end());
        latfft::fft(full, latfft::forward, ws);

        std::printf("| %d | %.3g | %.3g | %.3g |\n", log2n, relative_rms(ours, want),
                    relative_rms(fftw, want), relative_rms(full, want));
    }
}

struct Size {
    const char* name;
    std::size_t rows, cols;
};

void any_length_table()
{
    std::printf("| size | latfft fft | FFTW (FFTW_MEASURE) | GSL mixed radix | ours/FFTW |\n"
                "|---|---|---|---|---|\n");
    latfft::FftWorkspace ws;
    const Size sizes[] = {
        {"1000", 1, 1000},           {"1080", 1, 1080},       {"1536", 1, 1536},
        {"1920", 1, 1920},           {"3^10", 1, 59049},      {"5^7", 1, 78125},
        {"7^6", 1, 117649},          {"10^5", 1, 100000},     {"10^6", 1, 1000000},
        {"2^10 x 3^5", 1, 248832},   {"3^12", 1, 531441},     {"1000 x 1000", 1000, 1000},
        {"1920 x 1080", 1080, 1920}, {"4099", 1, 4099},       {"65537", 1, 65537},
        {"1000003", 1, 1000003},     {"2 x 10007", 1, 20014},
    };
    for (const Size& s : sizes) {
        const std::vector<C> x = random_points(s.rows * s.cols);
        const auto want = exact_complex(x, s.rows, s.cols);
        std::vector<C> ours = x;
        s.rows == 1 ? latfft::fft(ours, latfft::forward, ws)
                    : latfft::fft_2d(ours, s.rows, s.cols, latfft::forward, ws);
        const double e_ours = relative_rms(ours, want);
        const double e_fftw = relative_rms(fftw_complex_of(x, s.rows, s.cols), want);
        std::printf("| %s | %.3g | %.3g | ", s.name, e_ours, e_fftw);
        if (latfft::bench::gsl_takes_long(s.rows, s.cols)) {
            std::printf("-");
        } else {
            std::printf("%.3g", relative_rms(gsl_complex_of(x, s.rows, s.cols), want));
        }
        std::printf(" | %.2f |\n", e_ours / e_fftw);
    }
}

void even_length_table()
{
    std::printf("| N | latfft rfft | FFTW r2c | ours/FFTW | latfft irfft | FFTW c2r | ours/FFTW |\n"
                "|---|---|---|---|---|---|---|\n");
    latfft::FftWorkspace ws;
    for (const std::size_t n : {1000U, 1920U, 1000000U}) {
        const std::vector<double> x = random_values(n);
        const auto want = exact(x);
        std::vector<C> ours(n / 2 + 1);
        latfft::rfft(x, ours, ws);

        const double e_rfft = relative_rms(ours, want), e_r2c = relative_rms(fftw_r2c_of(x), want);

        // The inverse of the exact spectrum rounded to double.
        const std::vector<C> spectrum(want.begin(), want.end());
        const std::vector<long double> back = exact_inverse(spectrum, n);
        std::vector<double> ours_back(n);
        latfft::irfft(spectrum, ours_back, ws);
        const double e_irfft = relative_rms(ours_back, back),
                     e_c2r = relative_rms(fftw_c2r_of(spectrum, n), back);
        std::printf("| %zu | %.3g | %.3g | %.2f | %.3g | %.3g | %.2f |\n", n, e_rfft, e_r2c,
                    e_rfft / e_r2c, e_irfft, e_c2r, e_irfft / e_c2r);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    gsl_set_error_handler_off();
    const latfft::bench::FftwWisdom wisdom;
    const std::string only = argc > 1 ? argv[1] : "";
    if (!only.empty() && only != "pow2" && only != "any" && only != "real") {
        (void)std::fputs("usage: accuracy [pow2 | any | real]\n", stderr);
        return 2;
    }
    const char* gap = "";
    if (only.empty() || only == "pow2") {
        power_of_two_table();
        gap = "\n";
    }
    if (only.empty() || only == "any") {
        std::printf("%s", gap);
        any_length_table();
        gap = "\n";
    }
    if (only.empty() || only == "real") {
        std::printf("%s", gap);
        even_length_table();
    }
    return wisdom.save() ? 0 : 1;
}
