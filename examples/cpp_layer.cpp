// The C++ layer: spans of std::complex<double> of any length, and a
// workspace that owns the work arrays and tables.
#include <latfft/fft/workspace.hpp>

#include <complex>
#include <cstdio>
#include <vector>

int main()
{
    latfft::FftWorkspace ws;                              // one per thread; reuse it for every call
    std::vector<std::complex<double>> signal(1000, 1.0);  // any length
    latfft::fft(signal, latfft::forward, ws);  // 1D, in place: a constant sums into point 0

    constexpr std::size_t rows = 60, cols = 128;
    std::vector<std::complex<double>> image(rows * cols);  // element [r][c] is image[r * cols + c]
    image[0] = 1.0;
    latfft::fft_2d(image, rows, cols, latfft::backward, ws);  // an impulse spreads to all ones

    std::printf("signal[0] = %g, image[rows * cols - 1] = %g\n", signal[0].real(),
                image.back().real());
}
