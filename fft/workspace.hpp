// A C++ interface over the FFT engine: a workspace that owns and sizes the
// work arrays, and transforms of std::span<std::complex<double>> of any size.
//
//   latfft::FftWorkspace ws;                   // one per thread
//   std::vector<std::complex<double>> x(1000);
//   latfft::fft(x, latfft::forward, ws);       // in place, unscaled
//   latfft::fft(x, latfft::backward, ws);      // x is now 1000 times the input
//
// `forward` (-1) is FFTW's FFTW_FORWARD, exp(-2 pi i jk/N); `backward` (+1)
// is exp(+2 pi i jk/N). Nothing is scaled.
//
// Powers of two. The results are those of complex_fft and complex_fft_2d,
// bit for bit: each call is one raw call on the span's storage
// (std::complex<double> is stored as its real part followed by its imaginary
// part). Up to 2^29 points per dimension.
//
// Other lengths (up to 2^28 points per dimension). A length whose every
// prime factor is at most 127 (bluestein_prime_bound) takes mixed-radix
// stages; plan.hpp states their order in full, in short:
//   factors  every 4, then a 2 if one is left, then the odd primes ascending;
//   stages   Stockham autosort: stage (radix p, l1 = the product of the
//            radices before it, ido = N / (l1 p)) takes x_m = CC(i, m, k) =
//            in[i + ido (m + p k)], and writes the butterfly's y_m to
//            CH(i, k, m) = out[i + ido (k + l1 m)], times w(m, i) for m > 0
//            and i > 0 (its conjugate for direction -1), w(m, i) =
//            unit_root((m i l1) mod N, N) of trig.hpp, the root
//            exp(+2 pi i u / N), products (yr wr - yi wi, yr wi + yi wr) and
//            for the conjugate (yr wr + yi wi, yi wr - yr wi);
//   butterflies  radix 2 and 4 written out; every odd prime from sums and
//            differences of the points j and p - j, with the constants
//            unit_root(u, p) (sines negated for direction -1).
// Any other length (4099, 65537, 1000003, 2 * 10007, ...) takes Bluestein's
// chirp-z transform, in this order (the bits are the library's, on every
// path and build). M is P, the least power of two >= 2N - 1, unless S, the
// least 2^a 3^b 5^c >= 2N - 1, has 4P > 5S (then M = S); "the transform of
// M points" is complex_fft's where M is a power of two, else the mixed-radix
// stages of M above (plan.hpp); every complex product is formed as
// (ar*br - ai*bi, ar*bi + ai*br):
//   chirp   c[k] = (wr, -wi), (wr, wi) = unit_root(u, 2N) of trig.hpp (the
//           root exp(+pi i u / N)), u = k^2 mod 2N, for k < N;
//   kernel  b[j] = conj c[j] for j < N, b[M-j] = conj c[j] for 0 < j < N,
//           0 elsewhere; K = the transform of b (M points, direction -1),
//           each part divided by M (correctly rounded; for a power of two M
//           the same as times 1/M);
//   forward a[j] = x[j] c[j] for j < N and 0 up to M; A = the transform of a
//           (direction -1); A[k] = A[k] K[k]; y = the transform of A
//           (direction +1); X[k] = y[k] c[k] for k < N.
//   backward is the conjugate of the forward transform of the conjugate
//           (conjugation only flips the sign of imaginary parts).
// A 2D transform with a dimension that is not a power of two transforms each
// row (1D, as above or by the engine), then each column (to the bits of the
// 1D transform of that column alone).
//
// Misuse is checked first and throws std::invalid_argument before any data is
// touched: a length or dimension of 0 or beyond the limits above (limits.hpp
// holds them, for every interface of the library), and a span
// whose size is not rows * cols.
//
// Memory. A workspace grows (a heap request) when a transform needs longer
// work arrays than it holds, and otherwise allocates nothing; the table it
// holds serves every smaller power-of-two transform. For other lengths it
// keeps the mixed-radix plans of the four such lengths used last, and the
// chirp tables of the four Bluestein lengths used last: a length seen again
// allocates nothing, and when a fifth comes, the one used longest ago gives
// way to it (both directions share a length's plan or tables; a copy of the
// workspace shares the plans, which never change once built). A mixed-radix
// transform of N points takes N points of scratch beside its plan (about
// 1.3 N twiddle factors), and at most depth_block_points (plan.hpp) more
// where it runs depth first; Bluestein's keeps the chirp (N points), the
// kernel (M) and M's plan (about M twiddle factors) and takes 2M points of
// scratch (and M's plan's few more),
// about 9 N in all (S is within a few per cent of 2N), or, for a power of
// two M (at most 1.25 S), the engine's table instead of the plan and M of
// scratch. It is not thread-safe: give each thread its own.
//
// Threads. set_threads(k) lets the workspace's transforms (fft, fft_2d and
// the real-input ones) use k threads: the calling one and k - 1 of the
// workspace's own, started by set_threads and ended when the workspace is
// destroyed. The results are the same bits for every k. Transforms too
// short to gain stay on the calling thread: 1D below 2^16 points, 2D below
// 2^19 points (a 512 x 1024 matrix), 2D of other sizes below 2^14 points,
// a 1D mixed-radix transform at any length, a 1D Bluestein transform whose
// M is not a power of two, and the reference path. A copy
// of a workspace has the same count and starts its own threads on first
// use, and so does a workspace in a child made by fork() (the child has none
// of the parent's threads). The raw interface of fft.hpp always runs on the
// calling thread.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fft.hpp"
#include "limits.hpp"

namespace latfft {

inline constexpr int forward = -1;
inline constexpr int backward = +1;

namespace detail {
class ThreadPool;  // thread_pool.hpp
struct MixedPlan;  // plan.hpp

// Owns a workspace's pool. A copy starts without one (threads are never
// shared between workspaces); a move takes it along. In a child made by
// fork() the pool's threads do not exist: the handle forgets a pool made
// before the fork (its memory stays, as the threads' stacks do) and starts a
// new one on the next transform, so that the child's transforms run.
class PoolHandle {
public:
    PoolHandle() = default;
    PoolHandle(const PoolHandle&) noexcept {}
    PoolHandle& operator=(const PoolHandle& other) noexcept
    {
        if (this != &other) {
            reset();  // the next transform starts a pool of its own
            forks_ = 0;
        }
        return *this;
    }
    PoolHandle(PoolHandle&& other) noexcept : pool_(other.pool_), forks_(other.forks_)
    {
        other.pool_ = nullptr;
    }
    PoolHandle& operator=(PoolHandle&& other) noexcept
    {
        std::swap(pool_, other.pool_);
        std::swap(forks_, other.forks_);
        return *this;
    }
    ~PoolHandle();

    // A pool of `threads` threads (made or remade now if needed), or null
    // for one thread.
    ThreadPool* get(int threads);

    // Ends the pool's threads, if there are any.
    void reset() noexcept;

private:
    // Whether pool_ was made in this process (not before a fork).
    bool pool_is_ours() const noexcept;

    ThreadPool* pool_ = nullptr;
    unsigned long forks_ = 0;  // the process's fork count when pool_ was made
};

// The engine's transforms on the pool's threads (all on the calling thread
// when pool is null): the results of complex_fft and complex_fft_2d.
void engine_fft(int n, int direction, double* a, int* int_work, double* twiddle_table,
                ThreadPool* pool);
// engine_fft of the points at src (apart from a, left unchanged) into a.
void engine_fft_from(int n, int direction, const double* src, double* a, int* int_work,
                     double* twiddle_table, ThreadPool* pool);
void engine_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                   double* twiddle_table, ThreadPool* pool, double* column_scratch);
// The scratch engine_fft_2d's buffered passes take for n1 rows of n2 doubles
// on `threads` threads (0: none).
std::size_t column_scratch_doubles(int n1, int n2, int threads);
}  // namespace detail

class FftWorkspace {
public:
    FftWorkspace() = default;

    // Sizes the engine's work arrays for 1D transforms of up to `points`
    // points and 2D transforms whose longer side is at most `points` (for a
    // length that is not a power of two, those of its chirp-z convolution;
    // its chirp tables are built on first use).
    void reserve(std::size_t points)
    {
        std::size_t engine = points;
        if (!engine_length(points, "reserve")) {
            engine = 1;
            while (engine < 2 * points - 1) {
                engine *= 2;
            }
        }
        const int p = static_cast<int>(engine);  // at most 2^29
        grow(fft_int_work_length(2 * p), fft_twiddle_table_length(2 * p));
    }

    // Transforms from now on use up to `count` threads (see the top of this
    // file); 1 is the default. Starts the threads now. Throws
    // std::invalid_argument for count < 1 or above max_threads (256,
    // limits.hpp) before starting any, and std::system_error if the threads
    // cannot be started (the count is then unchanged in both cases).
    void set_threads(int count);
    int threads() const noexcept { return threads_; }

    int* int_work() { return int_work_.data(); }
    double* twiddle_table() { return table_.data(); }

private:
    friend void fft(std::span<std::complex<double>>, int, FftWorkspace&);
    friend void fft_2d(std::span<std::complex<double>>, std::size_t, std::size_t, int,
                       FftWorkspace&);
    // The real-input transforms of real_fft.hpp and the any-length ones.
    friend struct RealFftAccess;
    friend struct AnyLengthAccess;
    // The transforms along axes of nd.hpp and their line passes.
    friend struct NdAccess;

    // Whether the engine takes n points as they are (a power of two up to
    // 2^29); false for any other supported length (up to 2^28). Throws
    // std::invalid_argument for n = 0 and lengths beyond those.
    static bool engine_length(std::size_t n, const char* what)
    {
        if (n != 0 && (n & (n - 1)) == 0 && n <= power_of_two_limit) {
            return true;
        }
        if (supported_length(n)) {
            return false;
        }
        throw std::invalid_argument(std::string("latfft::") + what + ": size " + std::to_string(n) +
                                    " is not supported (1 to 2^28, or a power of two up to 2^29)");
    }

    // The engine's transforms with this workspace's arrays and threads.
    void engine_fft(int n, int direction, double* a)
    {
        detail::engine_fft(n, direction, a, int_work(), twiddle_table(), pool_.get(threads_));
    }
    void engine_fft_from(int n, int direction, const double* src, double* a)
    {
        detail::engine_fft_from(n, direction, src, a, int_work(), twiddle_table(),
                                pool_.get(threads_));
    }
    void engine_fft_2d(int n1, int n2, int direction, double* const* rows)
    {
        const std::size_t scratch = detail::column_scratch_doubles(n1, n2, threads_);
        if (scratch > column_scratch_.size()) {
            column_scratch_.resize(scratch);
        }
        detail::engine_fft_2d(n1, n2, direction, rows, int_work(), twiddle_table(),
                              pool_.get(threads_), scratch > 0 ? column_scratch_.data() : nullptr);
    }

    // Longer arrays keep the table they hold (and int_work[0] with it).
    void grow(int ints, int doubles)
    {
        if (static_cast<std::size_t>(ints) > int_work_.size()) {
            int_work_.resize(static_cast<std::size_t>(ints), 0);
        }
        if (static_cast<std::size_t>(doubles) > table_.size()) {
            table_.resize(static_cast<std::size_t>(doubles));
        }
    }

    // The row table of a rows x cols matrix at `base`, rebuilt only when the
    // matrix changes.
    double* const* rows_of(double* base, std::size_t rows, std::size_t cols)
    {
        if (base != rows_base_ || rows != rows_.size() || cols != rows_cols_) {
            rows_.resize(rows);
            for (std::size_t r = 0; r < rows; ++r) {
                rows_[r] = base + 2 * r * cols;
            }
            rows_base_ = base;
            rows_cols_ = cols;
        }
        return rows_.data();
    }

    std::vector<int> int_work_ = std::vector<int>(2, 0);  // int_work[0] = 0: no table yet
    std::vector<double> table_ = std::vector<double>(1, 0.0);
    std::vector<double*> rows_;
    double* rows_base_ = nullptr;
    std::vector<double> column_scratch_;  // blocks of columns of the 2D transform
    std::size_t rows_cols_ = 0;

    // For the real-input transforms: the split table (c_k, s_k pairs) of the
    // largest length seen, which serves every shorter one, and scratch points.
    std::vector<double> split_table_;
    std::size_t split_table_n_ = 0;
    std::vector<std::complex<double>> scratch_;
    // The split factors of the last few even lengths that are not powers of
    // two (see real_fft.cpp).
    struct SplitFactors {
        std::size_t n = 0;
        std::vector<double> cs;  // (c_k, s_k) for k = 0 .. n/4
        std::uint64_t last_used = 0;
    };
    std::vector<SplitFactors> split_factors_;
    std::uint64_t split_clock_ = 0;

    // For lengths that are not powers of two: the chirp tables of the last
    // few lengths used (see any_length.cpp) and working points.
    struct ChirpTables {
        std::size_t n = 0, m = 0;  // the length, and the length of the convolution
        std::vector<std::complex<double>> chirp, kernel;
        std::shared_ptr<const detail::MixedPlan> plan;  // m's, where m is not a power of two
        std::uint64_t last_used = 0;
    };
    std::vector<ChirpTables> chirps_;
    std::uint64_t chirp_clock_ = 0;
    std::vector<std::complex<double>> convolution_, row_;
    // The mixed-radix plans of the last few lengths used. A plan never
    // changes once built (a copy of the workspace shares it); a new length
    // replaces the entry used longest ago by a plan of its own.
    struct MixedPlans {
        std::size_t n = 0;
        std::shared_ptr<const detail::MixedPlan> plan;
        std::uint64_t last_used = 0;
    };
    std::vector<MixedPlans> plans_;

    // For the transforms of nd.hpp (see nd.cpp): each thread's scratch (line
    // buffers, copies of lines and their convolutions, work arrays and row
    // tables), and irfft_nd's copy of its input.
    std::vector<double> line_buffers_;
    std::vector<std::complex<double>> lines_, nd_copy_;
    std::vector<int> line_ints_;
    std::vector<double*> line_rows_;

    int threads_ = 1;
    detail::PoolHandle pool_;
};

namespace detail {
// Transforms of any length, in any_length.cpp: a power of two goes to the
// engine unchanged, any other n (rows, cols) up to any_length_limit to its
// mixed-radix plan or the chirp-z transform (plan.hpp's rule).
void transform_points(std::complex<double>* x, std::size_t n, int direction, FftWorkspace& ws);
// The same from the n points at src (x, or apart from it and left
// unchanged) into x: the bits of copying src to x first.
void transform_points(const std::complex<double>* src, std::complex<double>* x, std::size_t n,
                      int direction, FftWorkspace& ws);
void transform_matrix(std::complex<double>* x, std::size_t rows, std::size_t cols, int direction,
                      FftWorkspace& ws);
// Each column of the rows x cols matrix at x, in place, in blocks of
// neighbouring columns (a mixed-radix plan's transformed where they lie, the
// others copied out), on the workspace's threads.
void transform_columns(std::complex<double>* x, std::size_t rows, std::size_t cols, int direction,
                       FftWorkspace& ws);
}  // namespace detail

// Transforms `data` in place (any number of points from 1).
inline void fft(std::span<std::complex<double>> data, int direction, FftWorkspace& ws)
{
    if (!FftWorkspace::engine_length(data.size(), "fft")) {
        detail::transform_points(data.data(), data.size(), direction, ws);
        return;
    }
    const int n = 2 * static_cast<int>(data.size());
    ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
    ws.engine_fft(n, direction, reinterpret_cast<double*>(data.data()));
}

// Transforms the rows x cols matrix stored row by row in `data` in place
// (element [r][c] is data[r * cols + c]; any sizes from 1).
inline void fft_2d(std::span<std::complex<double>> data, std::size_t rows, std::size_t cols,
                   int direction, FftWorkspace& ws)
{
    const bool engine_rows = FftWorkspace::engine_length(rows, "fft_2d");
    const bool engine_cols = FftWorkspace::engine_length(cols, "fft_2d");
    if (data.size() != rows * cols) {
        throw std::invalid_argument("latfft::fft_2d: the span holds " +
                                    std::to_string(data.size()) + " values, a " +
                                    std::to_string(rows) + " x " + std::to_string(cols) +
                                    " matrix needs " + std::to_string(rows * cols));
    }
    if (!engine_rows || !engine_cols) {
        detail::transform_matrix(data.data(), rows, cols, direction, ws);
        return;
    }
    const int n1 = static_cast<int>(rows);
    const int n2 = 2 * static_cast<int>(cols);
    ws.grow(fft_2d_int_work_length(n1, n2), fft_2d_twiddle_table_length(n1, n2));
    double* base = reinterpret_cast<double*>(data.data());
    ws.engine_fft_2d(n1, n2, direction, ws.rows_of(base, rows, cols));
}

}  // namespace latfft
