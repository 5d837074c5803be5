// Accuracy beside FFTW's, against FFTW in long double: the rms error of each
// relative to the rms of the exact result, on random values in [-1, 1).
// Prints two Markdown tables: the real-input transform (beside FFTW's r2c and
// our complex transform of the same data) for N = 2^4 to 2^20, and the
// complex transform at lengths that are not powers of two.
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "fft/real_fft.hpp"

namespace {

using C = std::complex<double>;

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

// The first n/2 + 1 points of the exact spectrum, from FFTW in long double.
std::vector<std::complex<long double>> exact(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<long double> in(x.begin(), x.end());
    std::vector<std::complex<long double>> out(n / 2 + 1);
    fftwl_plan p =
        fftwl_plan_dft_r2c_1d(static_cast<int>(n), in.data(),
                              reinterpret_cast<fftwl_complex*>(out.data()), FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    return out;
}

template <typename V>
double relative_rms(const V& got, const std::vector<std::complex<long double>>& want)
{
    long double err = 0, norm = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
        err += std::norm(std::complex<long double>(got[k]) - want[k]);
        norm += std::norm(want[k]);
    }
    return static_cast<double>(std::sqrt(err / norm));
}

}  // namespace

// The exact complex transform (forward), from FFTW in long double.
std::vector<std::complex<long double>> exact_complex(const std::vector<C>& x)
{
    std::vector<std::complex<long double>> in(x.begin(), x.end()), out(x.size());
    fftwl_plan p = fftwl_plan_dft_1d(
        static_cast<int>(x.size()), reinterpret_cast<fftwl_complex*>(in.data()),
        reinterpret_cast<fftwl_complex*>(out.data()), FFTW_FORWARD, FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    return out;
}

void any_length_table()
{
    std::printf("\n| N | latfft fft | FFTW (FFTW_MEASURE) |\n|---|---|---|\n");
    latfft::FftWorkspace ws;
    for (const std::size_t n : {1000U, 1080U, 1536U, 1920U, 59049U, 78125U, 100000U, 117649U,
                                248832U, 531441U, 1000000U, 4099U, 65537U, 1000003U, 20014U}) {
        const std::vector<double> v = random_values(2 * n);
        std::vector<C> x(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = {v[2 * i], v[2 * i + 1]};
        }
        const auto want = exact_complex(x);
        std::vector<C> ours = x;
        latfft::fft(ours, latfft::forward, ws);
        std::vector<C> fftw(n);
        fftw_plan p = fftw_plan_dft_1d(
            static_cast<int>(n), reinterpret_cast<fftw_complex*>(fftw.data()),
            reinterpret_cast<fftw_complex*>(fftw.data()), FFTW_FORWARD, FFTW_MEASURE);
        fftw = x;
        fftw_execute(p);
        fftw_destroy_plan(p);
        std::printf("| %zu | %.3g | %.3g |\n", n, relative_rms(ours, want),
                    relative_rms(fftw, want));
    }
}

int main()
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

        std::vector<double> in(n);
        std::vector<C> fftw(n / 2 + 1);
        fftw_plan p =
            fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(),
                                 reinterpret_cast<fftw_complex*>(fftw.data()), FFTW_MEASURE);
        in = x;
        fftw_execute(p);
        fftw_destroy_plan(p);

        std::vector<C> full(x.begin(), x.end());
        latfft::fft(full, latfft::forward, ws);

        std::printf("| %d | %.3g | %.3g | %.3g |\n", log2n, relative_rms(ours, want),
                    relative_rms(fftw, want), relative_rms(full, want));
    }
    any_length_table();
    return 0;
}
