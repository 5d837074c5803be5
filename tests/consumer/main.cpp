// Uses each installed library once; exits 0 when all give the known values.
#include <latfft/alloc/alloc.hpp>
#include <latfft/fft/fft.hpp>
#include <latfft/fft/real_fft.hpp>
#include <latfft/fft/workspace.hpp>
#include <latfft/lattice/lattice.hpp>
#include <latfft/version.hpp>

#include <complex>
#include <cstdio>
#include <vector>

int main()
{
    // The raw engine with caller-sized work arrays: an impulse at point 1.
    constexpr int n = 16;
    double** m = latfft::create_double_matrix(1, n);
    int* int_work = latfft::create_int_vector(latfft::fft_int_work_length(n));
    double* table = latfft::create_double_vector(latfft::fft_twiddle_table_length(n));
    for (int k = 0; k < n; ++k) {
        m[0][k] = k == 2 ? 1.0 : 0.0;
    }
    int_work[0] = 0;
    latfft::complex_fft(n, 1, m[0], int_work, table);
    const bool raw_ok = m[0][4] == 0.0 && m[0][5] == 1.0;  // point 2 is i
    latfft::release_double_vector(table);
    latfft::release_int_vector(int_work);
    latfft::release_double_matrix(m);

    // The C++ layer.
    latfft::FftWorkspace ws;
    std::vector<std::complex<double>> x(8, 1.0);
    latfft::fft(x, latfft::forward, ws);
    const bool span_ok = x[0] == std::complex<double>(8.0, 0.0);

    // The real-input transform: a constant has only a mean.
    std::vector<double> r(8, 0.5);
    std::vector<std::complex<double>> spectrum(5);
    latfft::rfft(r, spectrum, ws);
    const bool real_ok = spectrum[0] == std::complex<double>(4.0, 0.0) && spectrum[1] == 0.0;

    // The lattice model.
    const bool lattice_ok = latfft::band_energy(0.0, 0.0) == 12.0;

    std::printf("latfft %s consumer: raw %d, span %d, real %d, lattice %d\n",
                latfft::version_string, raw_ok, span_ok, real_ok, lattice_ok);
    return raw_ok && span_ok && real_ok && lattice_ok ? 0 : 1;
}
