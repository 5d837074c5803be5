// In-place complex FFT of power-of-two size, one- and two-dimensional.
//
// Data layout. An interleaved complex array of n doubles holds n/2 complex
// points; point k is (a[2k], a[2k+1]). Every length passed to these functions
// counts doubles, never points. A two-dimensional array is a row table: n1
// pointers to rows of n2 doubles (n2/2 points) each. Rows may lie anywhere but
// must not overlap; the transform exchanges row contents and never writes the
// pointers.
//
// What is computed. With x the input and X the output (both in natural order,
// X written over x):
//   direction >= 0:  X[k] = sum_j x[j] exp(+2 pi i j k / N)
//   direction <  0:  X[k] = sum_j x[j] exp(-2 pi i j k / N)
// and in two dimensions the same over both indices, with the same sign in
// both. Nothing is scaled: +1 followed by -1 returns N (or n1 * n2/2) times
// the input. direction = -1 is FFTW's FFTW_FORWARD.
//
// Factors. The twiddle table of nt doubles holds cos and sin of j * delta,
// delta = p / (nt/2) with p the double nearest pi/4, for the even j up to
// nt/2, each correctly rounded (fft/trig.hpp): the table, and so every
// result, has the same bits whatever the C library or the CPU.
//
// Order of operations. Both transforms run the power-of-two plan of each of
// their lengths: the bit-reversal permutation, radix-4 stages, then one
// radix-4 or radix-2 stage, with the sign of the direction applied by the
// policy each transform names (the one-dimensional transform conjugates the
// data, the two-dimensional one the factors). fft/power_of_two_plan.hpp is
// the one place that states this rule; fft/radix4_detail.hpp states each
// butterfly's operations.
//
// Work arrays. The caller owns two work arrays and passes the same pair to
// every call that shares them:
//   int_work       int_work[0] is the size, in doubles, of the twiddle table
//                  currently held in twiddle_table (0: none). Set it to 0
//                  before the first call, and to 0 again to force a rebuild.
//                  int_work[1] is written but never read; the rest is scratch.
//   twiddle_table  built on demand. A transform rebuilds it only when it
//                  needs a larger table than the one held; a table built for
//                  a large transform serves every smaller one, 1D or 2D.
// Between calls the caller changes nothing else in either array. The lengths
// below are the minimum for a transform of the given size; arrays sized for
// the largest transform a caller will run serve all smaller ones.
//
// Obligations of the caller, none of which is checked: N, n1 and n2/2 are
// powers of two (n >= 2, n1 >= 1, n2 >= 2), and every array is at least as
// long as stated here.
//
// Threads. The engine keeps no state of its own and allocates nothing; all
// state is in the caller's arrays. Calls on different data and different
// int_work arrays may run at the same time. A twiddle_table may be shared
// only among calls that cannot rebuild it (each call's size is at most the
// size the table was built for); int_work is never shared between threads.
#pragma once

namespace latfft {

// Transforms the n doubles of `a` in place.
void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table);

// Transforms the n1 x (n2/2) points of the row table `a` in place.
void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table);

namespace fft_detail {
// Largest power of two m with m * m <= x, for x >= 1.
constexpr int floor_sqrt_pow2(long long x)
{
    int m = 1;
    while (4LL * m * m <= x) {
        m *= 2;
    }
    return m;
}

// Work-array lengths for transforms whose longer dimension has `points` points.
constexpr int int_work_length_for_points(long long points)
{
    return points <= 2 ? 2 : 2 + floor_sqrt_pow2(points);
}
constexpr int twiddle_table_length_for_points(long long points)
{
    return points >= 8 ? static_cast<int>(points / 2) : 0;
}
}  // namespace fft_detail

// Minimum length of int_work, in ints, for complex_fft of n doubles.
constexpr int fft_int_work_length(int n) { return fft_detail::int_work_length_for_points(n / 2); }

// Minimum length of twiddle_table, in doubles, for complex_fft of n doubles
// (0 for n <= 8: such transforms use no twiddle factor).
constexpr int fft_twiddle_table_length(int n)
{
    return fft_detail::twiddle_table_length_for_points(n / 2);
}

// The same for complex_fft_2d of n1 rows of n2 doubles: the longer of the two
// transform lengths, max(n1, n2/2) points, decides.
constexpr int fft_2d_int_work_length(int n1, int n2)
{
    return fft_detail::int_work_length_for_points(n1 > n2 / 2 ? n1 : n2 / 2);
}
constexpr int fft_2d_twiddle_table_length(int n1, int n2)
{
    return fft_detail::twiddle_table_length_for_points(n1 > n2 / 2 ? n1 : n2 / 2);
}

}  // namespace latfft
