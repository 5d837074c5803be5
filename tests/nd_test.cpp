// Transforms along axes and of every axis (nd.hpp): each line of fft_axis
// against fft of that line copied out, on every path and thread count; the
// stated order of fft_nd, rfft_nd and irfft_nd done by hand with the 1D and
// 2D transforms (bits); accuracy against a separable long-double DFT; misuse.
#include "fft/nd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "fft/fft_path_detail.hpp"
#include "fft/lines_detail.hpp"
#include "fft/real_fft.hpp"
#include "nd_support.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

using fft_detail::FftPath;

// Shapes with lengths 1, primes, powers of two and lines shorter than a
// vector, on every axis.
const Shape axis_shapes[] = {
    {1},
    {7},
    {64},
    {1, 5},
    {5, 1},
    {2, 3},
    {16, 8},
    {3, 64},
    {64, 3},
    {8, 1, 16},
    {4, 6, 2},
    {2, 2, 2, 2},
    {13, 4, 9},
    {32, 17, 2},
    {1, 1, 1, 1, 1, 1, 1, 3},
    {128, 2, 33},
    {3, 256, 5},
    {2, 1024, 3},
    {1000, 6},
    {5, 2, 2, 3, 2, 1, 2, 2},
    // Past the size where the threads start: vector batches of strided and
    // contiguous lines, copied blocks and chirp-z lines on several threads.
    {64, 512},
    {9, 40, 50},
    {2, 8192, 2},
    {3, 17, 1024},
    {4096, 9},
    // Mixed-radix strided lines in blocks large enough to run depth first
    // (first radix 8, with a block of 32 lines and one of 8; first radix 3).
    {1000, 40},
    {6561, 3},
    // Strided lines of each short power of two in tiles of up to 32 lines:
    // whole tiles, a tile of fewer groups and lines past the last vector
    // (121 = 3 x 32 + 3 x 8 + 1). Lines of 2 and 4 points take their one
    // stage over the buffers; the others the first stage as the tile is
    // read and the last as it is written, radix-2 for 8, 32 and 128.
    {2, 121},
    {4, 121},
    {8, 121},
    {32, 121},
    {64, 121},
    {128, 121},
    {16, 3, 121},
    // Contiguous lines of at least 8 points, 8 at a time and the rest; of
    // 16 points two at a time and the one left; of 64 points four or two at
    // a time and the rest (1, 2 or 3).
    {43, 64},
    {21, 16},
    {23, 16},
    {258, 64},
    {13, 512},
    {10, 8},
};

using NdPath = EachPath;

TEST_P(NdPath, EveryLineOfFftAxisIsFftOfThatLine)
{
    const fft_detail::ScopedPath forced(GetParam());
    for (const Shape& shape : axis_shapes) {
        for (std::size_t axis = 0; axis < shape.size(); ++axis) {
            for (const Kind kind : {Kind::rand, Kind::zr}) {
                const std::vector<C> input = points(count_of(shape), 11 + axis, kind);
                for (const int direction : {forward, backward}) {
                    SCOPED_TRACE(::testing::Message() << "shape " << text(shape) << ", axis "
                                                      << axis << ", direction " << direction);
                    const std::vector<double> want =
                        doubles(lines_by_hand(input, shape, axis, direction));
                    for (int threads = 1; threads <= 8; ++threads) {
                        FftWorkspace ws;
                        ws.set_threads(threads);
                        std::vector<C> x = input;
                        fft_axis(x, shape, axis, direction, ws);
                        EXPECT_TRUE(same_bits(doubles(x), want)) << threads << " threads";
                        // From the input into another array: the same bits,
                        // the input left as it was.
                        const std::vector<C> in = input;
                        std::vector<C> out(in.size(), C(7.0, 7.0));
                        fft_axis(in, out, shape, axis, direction, ws);
                        EXPECT_TRUE(same_bits(doubles(out), want)) << threads << " threads, out";
                        EXPECT_TRUE(same_bits(doubles(in), doubles(input)));
                    }
                }
            }
        }
    }
}

// Contiguous lines from one array into another too large to be read back
// from the caches (4 MiB and more), whose results may go out past them: at
// each point of a cache line's four where the output starts, lines of 16
// and 64 points with one and three lines past the last whole group, in both
// directions, on one thread and on three.
TEST_P(NdPath, ContiguousLinesIntoALargeOutputAreTheirFftAtEveryStartInACacheLine)
{
    const fft_detail::ScopedPath forced(GetParam());
    const Shape shapes[] = {{16401, 16}, {4099, 64}};
    for (const Shape& shape : shapes) {
        const std::size_t count = count_of(shape);
        const std::vector<C> input = points(count, 9, Kind::rand);
        std::vector<C> storage(count + 8);
        const auto at = reinterpret_cast<std::uintptr_t>(storage.data());
        const std::size_t first = (64 - at % 64) % 64 / sizeof(C);  // on a cache line's start
        for (const int direction : {forward, backward}) {
            const std::vector<double> want = doubles(lines_by_hand(input, shape, 1, direction));
            for (std::size_t start = first; start < first + 4; ++start) {
                for (const int threads : {1, 3}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "shape " << text(shape) << ", direction " << direction
                                 << ", start " << start - first << ", " << threads << " threads");
                    FftWorkspace ws;
                    ws.set_threads(threads);
                    const std::span<C> out(storage.data() + start, count);
                    fft_axis(input, out, shape, 1, direction, ws);
                    EXPECT_TRUE(same_bits(doubles(std::vector<C>(out.begin(), out.end())), want));
                }
            }
        }
    }
}

// Strided lines of an array that starts at each point of a cache line's
// four: the lines before the first on a vector's start go as a batch of
// their own, the others in tiles from there; on one thread and on three.
TEST_P(NdPath, StridedLinesAreTheirFftAtEveryStartInACacheLine)
{
    const fft_detail::ScopedPath forced(GetParam());
    const Shape shapes[] = {{64, 520}, {16, 2, 600}};
    for (const Shape& shape : shapes) {
        const std::size_t count = count_of(shape);
        const std::vector<C> input = points(count, 5, Kind::rand);
        const std::vector<double> want = doubles(lines_by_hand(input, shape, 0, forward));
        std::vector<C> storage(count + 8);
        const auto at = reinterpret_cast<std::uintptr_t>(storage.data());
        const std::size_t first = (64 - at % 64) % 64 / sizeof(C);  // on a cache line's start
        for (std::size_t start = first; start < first + 4; ++start) {
            for (const int threads : {1, 3}) {
                SCOPED_TRACE(::testing::Message()
                             << "shape " << text(shape) << ", start " << start - first << ", "
                             << threads << " threads");
                FftWorkspace ws;
                ws.set_threads(threads);
                const std::span<C> x(storage.data() + start, count);
                std::copy(input.begin(), input.end(), x.begin());
                fft_axis(x, shape, 0, forward, ws);
                EXPECT_TRUE(same_bits(doubles(std::vector<C>(x.begin(), x.end())), want));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, NdPath, ::testing::ValuesIn(fft_detail::all_paths), path_name);

// --- fft_nd and the real transforms against their stated order ----------------

const Shape nd_shapes[] = {
    {8},        {12},        {4, 8},        {3, 5},
    {16, 1},    {2, 4, 8},   {3, 5, 7},     {8, 8, 8},
    {1, 16, 4}, {6, 1, 9},   {4, 2, 3, 8},  {2, 3, 2, 3, 2, 2},
    {64, 64},   {32, 16, 8}, {5, 128, 256}, {2, 2, 2, 2, 2, 2, 2, 2},
};

TEST(FftNd, IsItsStatedOrderOnEveryPath)
{
    for (const FftPath path : fft_detail::all_paths) {
        if (!fft_detail::path_available(path)) {
            continue;
        }
        const fft_detail::ScopedPath forced(path);
        for (const Shape& shape : nd_shapes) {
            const std::vector<C> input = points(count_of(shape), 5, Kind::zr);
            for (const int direction : {forward, backward}) {
                SCOPED_TRACE(::testing::Message() << fft_detail::path_name(path) << ", shape "
                                                  << text(shape) << ", direction " << direction);
                const std::vector<double> want = doubles(fft_nd_by_hand(input, shape, direction));
                for (const int threads : {1, 3, 8}) {
                    FftWorkspace ws;
                    ws.set_threads(threads);
                    std::vector<C> x = input;
                    fft_nd(x, shape, direction, ws);
                    EXPECT_TRUE(same_bits(doubles(x), want)) << threads << " threads";
                }
            }
        }
    }
}

TEST(FftNd, OfTwoDimensionsIsFft2d)
{
    FftWorkspace ws;
    for (const Shape& shape : {Shape{64, 32}, Shape{7, 16}, Shape{1, 9}, Shape{256, 512}}) {
        const std::vector<C> input = points(count_of(shape), 9, Kind::rand);
        for (const int direction : {forward, backward}) {
            std::vector<C> x = input, y = input;
            fft_nd(x, shape, direction, ws);
            fft_2d(y, shape[0], shape[1], direction, ws);
            EXPECT_TRUE(same_bits(doubles(x), doubles(y))) << text(shape);
        }
    }
}

TEST(RealNd, RfftNdAndIrfftNdAreTheirStatedOrder)
{
    const Shape shapes[] = {{16},      {9},        {8, 16},     {5, 6},        {3, 7},
                            {4, 4, 8}, {3, 5, 6},  {2, 8, 1},   {2, 3, 4, 16}, {1, 2, 1, 2, 1, 9},
                            {6, 9, 2}, {2, 1, 5},  {16, 8, 32}, {12},          {1000},
                            {7, 30},   {3, 4, 10}, {2, 9, 1920}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE("shape " + text(shape));
        const std::vector<double> real = generate(count_of(shape), 21, Kind::zr);
        const std::vector<C> spectrum = points(count_of(half_of(shape)), 22, Kind::rand);
        const std::vector<C> want_spectrum = rfft_nd_by_hand(real, shape);
        const std::vector<double> want_real = irfft_nd_by_hand(spectrum, shape);
        for (const int threads : {1, 4}) {
            FftWorkspace ws;
            ws.set_threads(threads);
            std::vector<C> out(spectrum.size());
            rfft_nd(real, out, shape, ws);
            EXPECT_TRUE(same_bits(doubles(out), doubles(want_spectrum))) << threads << " threads";
            std::vector<double> back(real.size());
            const std::vector<C> in = spectrum;
            irfft_nd(in, back, shape, ws);
            EXPECT_TRUE(same_bits(back, want_real)) << threads << " threads";
            EXPECT_TRUE(same_bits(doubles(in), doubles(spectrum))) << "irfft_nd keeps its input";
        }
    }
}

// --- Accuracy -------------------------------------------------------------------

constexpr double eps = std::numeric_limits<double>::epsilon();

using L = std::complex<long double>;

// The defining sum along every axis in turn, in long double.
std::vector<L> separable_dft(std::vector<L> x, const Shape& shape, int direction)
{
    const long double two_pi = 2.0L * std::numbers::pi_v<long double>;
    for (std::size_t axis = 0; axis < shape.size(); ++axis) {
        const auto [outer, n, stride] = lines_along(shape, axis);
        std::vector<L> line(n);
        for (std::size_t o = 0; o < outer; ++o) {
            for (std::size_t i = 0; i < stride; ++i) {
                L* base = x.data() + o * n * stride + i;
                for (std::size_t k = 0; k < n; ++k) {
                    L sum = 0;
                    for (std::size_t j = 0; j < n; ++j) {
                        const long double t = two_pi * static_cast<long double>((j * k) % n) /
                                              static_cast<long double>(n);
                        sum += base[j * stride] *
                               L(std::cos(t), direction < 0 ? -std::sin(t) : std::sin(t));
                    }
                    line[k] = sum;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    base[k * stride] = line[k];
                }
            }
        }
    }
    return x;
}

TEST(FftNd, AgreesWithASeparableLongDoubleDft)
{
    // ||X - X_exact||_2 <= c * eps * log2(N) * ||X_exact||_2, N the number of
    // points; Bluestein's lengths run transforms about twice as long, twice.
    constexpr double c = 4.0;
    for (const Shape& shape : {Shape{8, 16, 4}, Shape{3, 5, 7}, Shape{2, 9, 16, 4}}) {
        const std::vector<C> input = points(count_of(shape), 31, Kind::rand);
        for (const int direction : {forward, backward}) {
            std::vector<C> x = input;
            FftWorkspace ws;
            fft_nd(x, shape, direction, ws);
            const std::vector<L> exact =
                separable_dft(std::vector<L>(input.begin(), input.end()), shape, direction);
            long double err = 0, norm = 0;
            for (std::size_t k = 0; k < x.size(); ++k) {
                err += std::norm(L(x[k]) - exact[k]);
                norm += std::norm(exact[k]);
            }
            const double points_total = static_cast<double>(x.size());
            EXPECT_LE(static_cast<double>(std::sqrt(err)),
                      c * eps * std::log2(points_total) * static_cast<double>(std::sqrt(norm)))
                << text(shape) << ", direction " << direction;
        }
    }
}

// --- The line batches of the distributed transforms ----------------------------------

TEST(Lines, TwoDimensionalPolicyIsWhatFft2dDoesToEachLine)
{
    // fft_2d of a power-of-two matrix equals its rows, then its columns
    // copied out, each transformed by transform_lines_2d.
    for (const FftPath path : fft_detail::all_paths) {
        if (!fft_detail::path_available(path)) {
            continue;
        }
        const fft_detail::ScopedPath forced(path);
        for (const auto& [rows, cols] :
             {std::pair<std::size_t, std::size_t>{8, 16}, {64, 4}, {2, 2}, {32, 256}, {1, 8}}) {
            const std::vector<C> input = points(rows * cols, 41, Kind::zr);
            for (const int direction : {forward, backward}) {
                FftWorkspace ws;
                std::vector<C> want = input;
                fft_2d(want, rows, cols, direction, ws);
                std::vector<C> got = input;
                detail::transform_lines_2d(got.data(), cols, rows, direction, ws);
                std::vector<C> t(rows * cols);
                for (std::size_t r = 0; r < rows; ++r) {
                    for (std::size_t c = 0; c < cols; ++c) {
                        t[c * rows + r] = got[r * cols + c];
                    }
                }
                detail::transform_lines_2d(t.data(), rows, cols, direction, ws);
                for (std::size_t r = 0; r < rows; ++r) {
                    for (std::size_t c = 0; c < cols; ++c) {
                        got[r * cols + c] = t[c * rows + r];
                    }
                }
                EXPECT_TRUE(same_bits(doubles(got), doubles(want)))
                    << fft_detail::path_name(path) << " " << rows << " x " << cols << ", direction "
                    << direction;
            }
        }
    }
}

// --- The 2D column pass through buffers -------------------------------------------

TEST(Fft2dColumns, ThroughTheWorkspacesBuffersAreTheRawCallsBits)
{
    // The workspace hands the engine scratch for its column pass; the raw
    // call has none and takes the columns in strips and the rows in place.
    // Short rows go through the buffers too (up to 256 points, in whole
    // groups of lanes).
    const std::pair<int, int> shapes[] = {{8, 16},    {16, 4},    {4, 2},     {256, 512},
                                          {2048, 64}, {4096, 8},  {8192, 16}, {2, 2048},
                                          {64, 256},  {512, 128}, {4, 64},    {32, 8}};
    for (const FftPath path : fft_detail::all_paths) {
        if (!fft_detail::path_available(path)) {
            continue;
        }
        const fft_detail::ScopedPath forced(path);
        for (const auto& [rows, cols] : shapes) {
            const std::vector<C> input = points(
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 51, Kind::zr);
            for (const int direction : {forward, backward}) {
                Matrix raw(rows, 2 * cols, doubles(input));
                Work w(fft_2d_int_work_length(rows, 2 * cols),
                       fft_2d_twiddle_table_length(rows, 2 * cols));
                fft_detail::complex_fft_2d_on(path, rows, 2 * cols, direction, raw.rows.data(),
                                              w.int_work.data(), w.table.data());
                for (const int threads : {1, 2, 5, 8}) {
                    FftWorkspace ws;
                    ws.set_threads(threads);
                    std::vector<C> x = input;
                    fft_2d(x, static_cast<std::size_t>(rows), static_cast<std::size_t>(cols),
                           direction, ws);
                    EXPECT_TRUE(same_bits(doubles(x), raw.data))
                        << fft_detail::path_name(path) << " " << rows << " x " << cols
                        << ", direction " << direction << ", " << threads << " threads";
                }
            }
        }
    }
}

// --- Misuse ---------------------------------------------------------------------

TEST(NdMisuse, IsRefusedBeforeAnyDataIsTouched)
{
    constexpr std::size_t big = std::size_t{1} << 40;
    struct Case {
        const char* what;
        Shape shape;
        std::size_t span;  // complex points (fft_axis, fft_nd) or real values
        std::size_t axis;
    };
    const Case cases[] = {
        {"rank 0", {}, 1, 0},
        {"rank 9", Shape(9, 1), 1, 0},
        {"a 0", {4, 0, 2}, 0, 0},
        {"too long", {(std::size_t{1} << 28) + 1}, 16, 0},
        {"product overflows", {big, big, 2}, 16, 0},
        {"span too short", {4, 8}, 31, 0},
        {"span too long", {4, 8}, 33, 1},
        {"axis out of range", {4, 8}, 32, 2},
    };
    FftWorkspace ws;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<C> x(c.span, C(1.0, 2.0));
        const std::vector<C> before = x;
        const bool axis_only = std::string(c.what) == "axis out of range";
        EXPECT_THROW(fft_axis(x, c.shape, c.axis, forward, ws), std::invalid_argument);
        if (!axis_only) {
            EXPECT_THROW(fft_nd(x, c.shape, forward, ws), std::invalid_argument);
            std::vector<double> real(c.span, 1.0);
            std::vector<C> spectrum(c.span, C(1.0, 2.0));
            EXPECT_THROW(rfft_nd(real, spectrum, c.shape, ws), std::invalid_argument);
            EXPECT_THROW(irfft_nd(spectrum, real, c.shape, ws), std::invalid_argument);
            EXPECT_TRUE(same_bits(real, std::vector<double>(c.span, 1.0)));
        }
        EXPECT_TRUE(same_bits(doubles(x), doubles(before)));
    }
    // fft_axis into another array: either span of the wrong size, and
    // spans that overlap without being the same.
    {
        const Shape s2{4, 8};
        std::vector<C> a(40, C(1.0, 2.0)), b(32, C(3.0, 4.0));
        const std::vector<C> a_before = a, b_before = b;
        const std::span<C> all(a);
        EXPECT_THROW(
            fft_axis(std::span<const C>(all.first(31)), std::span<C>(b), s2, 0, forward, ws),
            std::invalid_argument);
        EXPECT_THROW(fft_axis(std::span<const C>(b), all.first(33), s2, 0, forward, ws),
                     std::invalid_argument);
        EXPECT_THROW(
            fft_axis(std::span<const C>(all.first(32)), all.subspan(8), s2, 1, forward, ws),
            std::invalid_argument);
        EXPECT_THROW(fft_axis(std::span<const C>(b), all.first(32), s2, 2, forward, ws),
                     std::invalid_argument);
        EXPECT_TRUE(same_bits(doubles(a), doubles(a_before)));
        EXPECT_TRUE(same_bits(doubles(b), doubles(b_before)));
        // The same span in and out is the transform in place.
        std::vector<C> c = b, d = b;
        fft_axis(std::span<const C>(c), std::span<C>(c), s2, 0, forward, ws);
        fft_axis(d, s2, 0, forward, ws);
        EXPECT_TRUE(same_bits(doubles(c), doubles(d)));
    }
    // The real transforms: a complex side of the wrong size, and overlap.
    const Shape shape{4, 6};
    std::vector<double> real(24, 1.0);
    std::vector<C> spectrum(4 * 4);
    EXPECT_NO_THROW(rfft_nd(real, spectrum, shape, ws));
    std::vector<C> wrong(4 * 3);
    EXPECT_THROW(rfft_nd(real, wrong, shape, ws), std::invalid_argument);
    EXPECT_THROW(irfft_nd(wrong, real, shape, ws), std::invalid_argument);
    std::vector<C> shared(24);
    const std::span<double> as_real(reinterpret_cast<double*>(shared.data()), 24);
    EXPECT_THROW(rfft_nd(as_real, std::span<C>(shared).subspan(0, 16), shape, ws),
                 std::invalid_argument);
    EXPECT_THROW(irfft_nd(std::span<const C>(shared).subspan(0, 16), as_real, shape, ws),
                 std::invalid_argument);
}

}  // namespace
}  // namespace latfft::test
