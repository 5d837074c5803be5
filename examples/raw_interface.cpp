// The raw interface: interleaved doubles and work arrays the caller owns.
#include <latfft/fft/fft.hpp>

#include <cstdio>
#include <vector>

int main()
{
    constexpr int n = 2 * 1024;  // 1024 points; lengths count doubles
    std::vector<double> a(n, 0.0);
    a[2] = 1.0;                                                 // an impulse at point 1
    std::vector<int> int_work(latfft::fft_int_work_length(n));  // int_work[0] == 0: no table yet
    std::vector<double> table(latfft::fft_twiddle_table_length(n));
    latfft::complex_fft(n, -1, a.data(), int_work.data(), table.data());  // FFTW's forward sign
    latfft::complex_fft(n, +1, a.data(), int_work.data(), table.data());  // back, unscaled
    std::printf("point 1 after both transforms: (%.3f, %.3f)\n", a[2],
                a[3]);  // 1024 times the input
}
