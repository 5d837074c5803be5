// The sse2 path of the engine. Compiled for that instruction set and entered
// only when the running CPU supports it.
#include "fft/x86_vectors_detail.hpp"

// After the vector types it is instantiated with.
#include "fft/wide_engine_detail.hpp"

namespace latfft::fft_detail::sse2 {

void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    wide_complex_fft<V2, V2>(n, direction, a, int_work, twiddle_table);
}

void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table)
{
    wide_complex_fft_2d<V2, V2>(n1, n2, direction, a, int_work, twiddle_table);
}

}  // namespace latfft::fft_detail::sse2
