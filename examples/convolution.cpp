// Circular convolution of two signals through the FFT: transform both,
// multiply point by point, transform back and divide by N. The result is
// compared with the convolution summed directly.
#include <latfft/fft/workspace.hpp>
#include <latfft/version.hpp>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

int main()
{
    constexpr std::size_t n = 16;
    std::vector<std::complex<double>> signal(n), kernel(n);
    for (std::size_t k = 0; k < n; ++k) {
        signal[k] = std::sin(0.5 * static_cast<double>(k));  // a sampled sine
    }
    kernel[0] = 0.5;  // a smoothing kernel: 0.5, 0.25 on either side
    kernel[1] = 0.25;
    kernel[n - 1] = 0.25;

    latfft::FftWorkspace ws;  // owns the work arrays; reuse it for every call
    std::vector<std::complex<double>> product = signal, k_hat = kernel;
    latfft::fft(product, latfft::forward, ws);
    latfft::fft(k_hat, latfft::forward, ws);
    for (std::size_t k = 0; k < n; ++k) {
        product[k] *= k_hat[k];
    }
    latfft::fft(product, latfft::backward, ws);  // unscaled: divide by n below

    std::printf("latfft %s: circular convolution of %zu points\n", latfft::version_string, n);
    std::printf("  k   signal    smoothed   direct sum\n");
    double worst = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> direct = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            direct += signal[j] * kernel[(k + n - j) % n];
        }
        const std::complex<double> smoothed = product[k] / static_cast<double>(n);
        worst = std::max(worst, std::abs(smoothed - direct));
        std::printf("%3zu %9.5f %10.5f %10.5f\n", k, signal[k].real(), smoothed.real(),
                    direct.real());
    }
    std::printf("largest difference from the direct sum: %.1e\n", worst);
    return worst < 1e-12 ? 0 : 1;
}
