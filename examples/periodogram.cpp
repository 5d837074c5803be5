// A periodogram (the power spectrum) of a real signal: two sines sampled
// 1024 times, through the real-input transform, which returns the 513
// non-redundant points. The two strongest bins are the sines' frequencies,
// and the total power equals the signal's energy (Parseval).
#include <latfft/fft/real_fft.hpp>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

int main()
{
    constexpr std::size_t n = 1024;  // samples, one second at 1024 Hz
    std::vector<double> signal(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double t = static_cast<double>(j) / n;
        signal[j] = std::sin(2 * std::numbers::pi * 50 * t)            // 50 Hz, amplitude 1
                    + 0.5 * std::sin(2 * std::numbers::pi * 120 * t);  // 120 Hz, amplitude 0.5
    }

    latfft::FftWorkspace ws;
    std::vector<std::complex<double>> spectrum(n / 2 + 1);
    latfft::rfft(signal, spectrum, ws);

    // One-sided power: bins 1 .. n/2 - 1 stand for themselves and their mirror.
    std::vector<double> power(n / 2 + 1);
    double total = 0;
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double weight = (k == 0 || k == n / 2) ? 1.0 : 2.0;
        power[k] = weight * std::norm(spectrum[k]) / (n * n);
        total += power[k];
    }
    std::size_t first = 0, second = 0;
    for (std::size_t k = 1; k <= n / 2; ++k) {
        if (power[k] > power[first]) {
            second = first;
            first = k;
        } else if (power[k] > power[second]) {
            second = k;
        }
    }
    double energy = 0;
    for (const double x : signal) {
        energy += x * x / n;
    }
    std::printf("strongest bins: %zu Hz (power %.4f), %zu Hz (power %.4f)\n", first, power[first],
                second, power[second]);
    std::printf("total power %.6f, mean square of the signal %.6f\n", total, energy);
    return 0;
}
