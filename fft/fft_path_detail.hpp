// Code paths of the FFT engine. Every path computes the same operations on
// the same inputs and gives bit-identical results (and the same int_work[0]
// and [1]; the scratch part of int_work may differ); they differ in how many
// butterflies run at once and in the order of independent butterflies.
//
// complex_fft and complex_fft_2d use the widest path the CPU supports. Tests
// and benchmarks may force one path for the whole process; nothing else
// should call force_path.
#pragma once

#include "fft/parallel_detail.hpp"

namespace latfft::fft_detail {

enum class FftPath {
    reference,  // the straightforward scalar engine, in the stated order
    sse2,       // 2 points per vector
    avx,        // 4 points per vector (AVX; no AVX2 instruction)
    avx512,     // 8 points per vector (AVX for the narrow first stages)
};

inline constexpr FftPath all_paths[] = {FftPath::reference, FftPath::sse2, FftPath::avx,
                                        FftPath::avx512};

const char* path_name(FftPath path);

// Compiled into this build and supported by the running CPU.
bool path_available(FftPath path);

// The path the entry points use now.
FftPath active_path();

// Makes every later call use `path`; it must be available.
void force_path(FftPath path);

// The entry points of one path, on the threads of `runner` where it has
// more than one (the reference path always runs on the calling thread).
// With column_scratch (column_scratch_doubles(n1, n2, threads) doubles, threads
// those of `runner` or 1), the wide paths' 2D column pass copies blocks of
// neighbouring columns into it and transforms them there (the same bits).
void complex_fft_on(FftPath path, int n, int direction, double* a, int* int_work,
                    double* twiddle_table, TaskRunner* runner = nullptr);
// complex_fft_on of the n/2 points at src into a (src is a, or n doubles
// apart from it, left unchanged): the bits of copying src to a first, with
// the copy left to the transform's first pass where it can read src.
void complex_fft_from_on(FftPath path, int n, int direction, const double* src, double* a,
                         int* int_work, double* twiddle_table, TaskRunner* runner = nullptr);
void complex_fft_2d_on(FftPath path, int n1, int n2, int direction, double* const* a, int* int_work,
                       double* twiddle_table, TaskRunner* runner = nullptr,
                       double* column_scratch = nullptr);

// Matrices of more rows than this take the column pass in strips, without
// scratch; rows of up to buffered_rows_max_points points go through the
// scratch too.
inline constexpr int buffered_columns_max_rows = 1 << 12;
inline constexpr int buffered_rows_max_points = 1 << 12;

// The scratch of the buffered passes of n1 rows of n2 doubles: 8 lanes of
// buffered_columns_max_rows points per thread (several blocks of columns, or
// a short row), and room to align it to 64 bytes; 0 where the passes take
// none.
constexpr long long column_scratch_doubles(int n1, int n2, int threads)
{
    static_cast<void>(n2);
    return n1 > buffered_columns_max_rows ? 0 : 16LL * buffered_columns_max_rows * threads + 8;
}

// Forces a path for the lifetime of the object, then restores the previous one.
class ScopedPath {
public:
    explicit ScopedPath(FftPath path) : previous_(active_path()) { force_path(path); }
    ~ScopedPath() { force_path(previous_); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    FftPath previous_;
};

// The reference path.
void reference_complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table);
void reference_complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                              double* twiddle_table);

}  // namespace latfft::fft_detail
