// Large shapes of the transforms along axes (nd.hpp) on every path and at
// several thread counts, against the same transforms done by hand with fft
// and fft_2d: axis batches whose lines take the vector batches, copied
// blocks and the chirp-z transform, 3D arrays, and 2D matrices whose column
// pass runs through buffers. Slow: CTest label bitlock.
#include <gtest/gtest.h>

#include "fft/fft_path_detail.hpp"
#include "nd_support.hpp"

namespace latfft::test {
namespace {

using fft_detail::FftPath;

using NdBitLock = EachPath;

// The expected bits are computed once per shape, axis and direction, outside the thread loop, so
// all three thread counts must agree with the same line-by-line result and therefore with each
// other.
TEST_P(NdBitLock, LargeAxisBatchesAreFftOfEachLine)
{
    // Constructed before any transform runs and alive until the test ends, so the lines done by
    // hand and fft_axis both run while the path is forced.
    const fft_detail::ScopedPath forced(GetParam());
    // Axis position sets the number of lines and their stride: {3, 10000, 7} along axis 1 gives 3
    // * 7 = 21 lines of 10000 points, 7 elements apart, while axis 2 gives 30000 adjacent lines of
    // 7.
    const Shape shapes[] = {{4096, 1024}, {100000, 16},  {10000, 64}, {64, 10000},
                            {32, 20000},  {3, 10000, 7}, {8192, 2, 9}};
    for (const Shape& shape : shapes) {
        const std::vector<C> input = points(count_of(shape), 61, Kind::zr);
        for (std::size_t axis = 0; axis < shape.size(); ++axis) {
            for (const int direction : {forward, backward}) {
                const std::vector<double> want =
                    doubles(lines_by_hand(input, shape, axis, direction));
                for (const int threads : {1, 4, 7}) {
                    FftWorkspace ws;
                    ws.set_threads(threads);
                    // fft_axis works in place, so each run needs a fresh copy of the input.
                    std::vector<C> x = input;
                    fft_axis(x, shape, axis, direction, ws);
                    EXPECT_TRUE(same_bits(doubles(x), want))
                        << text(shape) << ", axis " << axis << ", direction " << direction << ", "
                        << threads << " threads";
                }
            }
        }
    }
}

// The order of the axes affects rounding, so an exact match also pins the order: for {4, 2048,
// 2048}, four planes by fft_2d, then 2048 * 2048 lines of 4 points along axis 0.
TEST_P(NdBitLock, LargeArraysAreTheirStatedOrder)
{
    const fft_detail::ScopedPath forced(GetParam());
    const Shape shapes[] = {{128, 128, 128}, {16, 64, 4096}, {4, 2048, 2048}, {6, 30, 100}};
    for (const Shape& shape : shapes) {
        const std::vector<C> input = points(count_of(shape), 62, Kind::rand);
        for (const int direction : {forward, backward}) {
            const std::vector<double> want = doubles(fft_nd_by_hand(input, shape, direction));
            for (const int threads : {1, 5}) {
                FftWorkspace ws;
                ws.set_threads(threads);
                std::vector<C> x = input;
                fft_nd(x, shape, direction, ws);
                EXPECT_TRUE(same_bits(doubles(x), want))
                    << text(shape) << ", direction " << direction << ", " << threads << " threads";
            }
        }
    }
    // The spectrum keeps 256 / 2 + 1 = 129 entries on the last axis, so it holds 32 * 128 * 129
    // complex values.
    const Shape real_shape{32, 128, 256};
    const std::vector<double> real = generate(count_of(real_shape), 63, Kind::rand);
    const std::vector<C> want = rfft_nd_by_hand(real, real_shape);
    const std::vector<double> back_want = irfft_nd_by_hand(want, real_shape);
    FftWorkspace ws;
    ws.set_threads(4);
    std::vector<C> spectrum(want.size());
    rfft_nd(real, spectrum, real_shape, ws);
    EXPECT_TRUE(same_bits(doubles(spectrum), doubles(want)));
    std::vector<double> back(real.size());
    // This takes the spectrum rfft_nd just made, so a forward mismatch can fail the inverse check
    // too. The result is compared with the inverse done by hand, not with `real`, so round-trip
    // rounding doesn't matter.
    irfft_nd(spectrum, back, real_shape, ws);
    EXPECT_TRUE(same_bits(back, back_want));
}

TEST_P(NdBitLock, BufferedColumnPassIsTheStripsBits)
{
    const fft_detail::ScopedPath forced(GetParam());
    const std::pair<int, int> shapes[] = {{4096, 1024}, {2048, 2048}, {1024, 4096}, {8192, 256}};
    for (const auto& [rows, cols] : shapes) {
        const std::vector<C> input =
            points(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 64, Kind::rand);
        for (const int direction : {forward, backward}) {
            // Each row holds its complex points as pairs of doubles, hence 2 * cols: 1024 points
            // take 2048 doubles. The length functions and the raw transform below take the same
            // doubled width.
            Matrix raw(rows, 2 * cols, doubles(input));
            Work w(fft_2d_int_work_length(rows, 2 * cols),
                   fft_2d_twiddle_table_length(rows, 2 * cols));
            // The raw transform overwrites the matrix, and raw.data then serves as the expected
            // result for both thread counts.
            fft_detail::complex_fft_2d_on(GetParam(), rows, 2 * cols, direction, raw.rows.data(),
                                          w.int_work.data(), w.table.data());
            for (const int threads : {1, 6}) {
                FftWorkspace ws;
                ws.set_threads(threads);
                std::vector<C> x = input;
                fft_2d(x, static_cast<std::size_t>(rows), static_cast<std::size_t>(cols), direction,
                       ws);
                EXPECT_TRUE(same_bits(doubles(x), raw.data))
                    << rows << " x " << cols << ", direction " << direction << ", " << threads
                    << " threads";
            }
        }
    }
}

// Paths the CPU lacks are still instantiated; SetUp skips them before the test body can force
// them.
INSTANTIATE_TEST_SUITE_P(Paths, NdBitLock, ::testing::ValuesIn(fft_detail::all_paths), path_name);

}  // namespace
}  // namespace latfft::test
