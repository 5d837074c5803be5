// Chooses the widest code path the running CPU supports, once, and routes the
// public entry points to it.
#include <atomic>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"

namespace latfft {
namespace fft_detail {

#if LATFFT_HAVE_X86_PATHS
// Defined in the translation units compiled for each instruction set.
namespace sse2 {
void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table);
void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table);
}  // namespace sse2
namespace avx2 {
void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table);
void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table);
}  // namespace avx2
namespace avx512 {
void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table);
void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table);
}  // namespace avx512
#endif

namespace {

FftPath best_available()
{
    FftPath best = FftPath::reference;
    for (const FftPath p : all_paths) {
        if (path_available(p)) {
            best = p;
        }
    }
    return best;
}

std::atomic<FftPath>& current()
{
    static std::atomic<FftPath> path{best_available()};
    return path;
}

}  // namespace

const char* path_name(FftPath path)
{
    switch (path) {
    case FftPath::reference: return "reference";
    case FftPath::sse2: return "sse2";
    case FftPath::avx2: return "avx2";
    case FftPath::avx512: return "avx512";
    }
    return "unknown";
}

bool path_available(FftPath path)
{
    switch (path) {
    case FftPath::reference: return true;
#if LATFFT_HAVE_X86_PATHS
    case FftPath::sse2: return __builtin_cpu_supports("sse2");
    case FftPath::avx2: return __builtin_cpu_supports("avx2");
    case FftPath::avx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
#else
    default: return false;
#endif
    }
    return false;
}

FftPath active_path() { return current().load(std::memory_order_relaxed); }

void force_path(FftPath path) { current().store(path, std::memory_order_relaxed); }

void complex_fft_on(FftPath path, int n, int direction, double* a, int* int_work,
                    double* twiddle_table)
{
    switch (path) {
#if LATFFT_HAVE_X86_PATHS
    case FftPath::sse2: return sse2::complex_fft(n, direction, a, int_work, twiddle_table);
    case FftPath::avx2: return avx2::complex_fft(n, direction, a, int_work, twiddle_table);
    case FftPath::avx512: return avx512::complex_fft(n, direction, a, int_work, twiddle_table);
#endif
    default: return reference_complex_fft(n, direction, a, int_work, twiddle_table);
    }
}

void complex_fft_2d_on(FftPath path, int n1, int n2, int direction, double* const* a, int* int_work,
                       double* twiddle_table)
{
    switch (path) {
#if LATFFT_HAVE_X86_PATHS
    case FftPath::sse2: return sse2::complex_fft_2d(n1, n2, direction, a, int_work, twiddle_table);
    case FftPath::avx2: return avx2::complex_fft_2d(n1, n2, direction, a, int_work, twiddle_table);
    case FftPath::avx512:
        return avx512::complex_fft_2d(n1, n2, direction, a, int_work, twiddle_table);
#endif
    default: return reference_complex_fft_2d(n1, n2, direction, a, int_work, twiddle_table);
    }
}

}  // namespace fft_detail

void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    fft_detail::complex_fft_on(fft_detail::active_path(), n, direction, a, int_work, twiddle_table);
}

void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table)
{
    fft_detail::complex_fft_2d_on(fft_detail::active_path(), n1, n2, direction, a, int_work,
                                  twiddle_table);
}

}  // namespace latfft
