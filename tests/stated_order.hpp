// Every transform of the library written out a second time, plainly, from
// the operation order its header states: complex_fft and complex_fft_2d
// (the radix-4 stages after the bit-reversal permutation), fft and fft_2d of
// any length (the mixed-radix stages, or Bluestein's chirp-z transform over
// them; rows, then columns), and rfft, irfft, rfft_2d and irfft_2d.
// Long-hand loops over whole arrays, one rounded double operation per
// written operation, and no call into the library: the expected digests of
// tests/data/fft-results.txt come from here, so that a change to the
// library's order cannot move the expected bits with it.
//
// Every cosine and sine (the twiddle table, the real-input split factors and
// the chirp) is the correctly rounded value of the stated double angle,
// taken from MPFR; the angle steps start from the correctly rounded pi/4
// where the headers write atan(1). The mixed-radix factors and the chirp
// follow unit_root's octant rule (trig.hpp), written out again here over
// those cosines and sines.
//
// Sizes as in the library: complex_fft takes n doubles (n/2 points, a power
// of two), complex_fft_2d n1 rows of n2 doubles; the others count points
// (complex) or values (real). Not thread-safe: an object caches its tables.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace latfft::stated {

using C = std::complex<double>;

// cos(angle) and sin(angle), each correctly rounded to double (MPFR).
std::pair<double, double> correctly_rounded_cos_sin(double angle);

// pi/4 correctly rounded to double: 0x1.921fb54442d18p-1.
double correctly_rounded_quarter_pi();

class StatedOrder {
public:
    // With c_library_trig, the C library's cos, sin and atan(1) instead of
    // MPFR's (to tell which results depend on the C library; nothing
    // expected comes from this).
    explicit StatedOrder(bool c_library_trig = false) : c_library_trig_(c_library_trig) {}

    // complex_fft (fft.hpp) of the n doubles at a.
    void complex_fft(int n, int direction, double* a);
    // complex_fft_2d of n1 rows of n2 doubles, stored one after another at a.
    void complex_fft_2d(int n1, int n2, int direction, double* a);

    // fft and fft_2d of workspace.hpp (any size from 1).
    void fft(std::vector<C>& x, int direction);
    void fft_2d(std::vector<C>& x, std::size_t rows, std::size_t cols, int direction);

    // The transforms of real_fft.hpp; the spans' lengths as there.
    std::vector<C> rfft(const std::vector<double>& x);
    std::vector<double> irfft(const std::vector<C>& in, std::size_t n);
    std::vector<C> rfft_2d(const std::vector<double>& x, std::size_t rows, std::size_t cols);
    std::vector<double> irfft_2d(const std::vector<C>& in, std::size_t rows, std::size_t cols);

private:
    struct Chirp {
        std::size_t m = 0;
        std::vector<C> c, kernel;
    };

    std::pair<double, double> cos_sin(double angle) const;
    double quarter_pi() const;
    const std::vector<double>& twiddle_table(int nt);
    std::pair<double, double> split_entry(std::size_t n, std::size_t k);
    std::pair<double, double> split_factor(std::size_t n, std::size_t k);
    void half_fft(std::vector<double>& z, int direction);
    void half_fft_2d(std::vector<double>& z, std::size_t rows, std::size_t cols, int direction);
    const Chirp& chirp(std::size_t n);
    void convolution_transform(std::vector<C>& a, int direction);
    void bluestein(std::vector<C>& x, int direction);
    std::pair<double, double> unit_root(std::uint64_t u, std::uint64_t n) const;
    void mixed_radix(std::vector<C>& x, int direction);
    void along(C* x, std::size_t count, std::size_t stride, int direction);
    std::vector<C> split(const std::vector<double>& z, std::size_t rows, std::size_t cols);
    std::vector<double> combine(const std::vector<C>& in, std::size_t rows, std::size_t cols);

    bool c_library_trig_;
    std::map<int, std::vector<double>> twiddles_;
    std::map<std::size_t, std::vector<std::pair<double, double>>> splits_;
    std::map<std::size_t, Chirp> chirps_;
};

}  // namespace latfft::stated
