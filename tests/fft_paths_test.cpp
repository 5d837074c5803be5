// Every engine path gives the reference path's bits, on the sizes that run
// quickly under any build (the bitlock label covers the large ones).
#include "fft_paths.hpp"

namespace latfft::test {
namespace {

using FftPathBits = EnginePath;

TEST_P(FftPathBits, OneDimensionalUpTo65536Doubles)
{
    Work reused = work_with_table_for(1 << 16);
    for (int n = 2; n <= 1 << 16; n *= 2) {
        expect_path_matches_reference(GetParam(), 1, n, false, reused);
    }
}

TEST_P(FftPathBits, TwoDimensionalUpTo16384Doubles)
{
    Work reused = work_with_table_for(1 << 14);
    for (int n1 = 1; n1 <= 1 << 13; n1 *= 2) {
        for (int n2 = 2; n1 * n2 <= 1 << 14; n2 *= 2) {
            expect_path_matches_reference(GetParam(), n1, n2, true, reused);
        }
    }
}

// 128 rows of up to 256 points, whose columns go through two passes over a
// block on the wide paths, and the next longer rows, which take the column
// strips: past the sizes of the test above.
TEST_P(FftPathBits, TwoDimensionalColumnBlocksOf128Rows)
{
    Work reused = work_with_table_for(1 << 10);
    for (const int n2 : {256, 512, 1024}) {
        expect_path_matches_reference(GetParam(), 128, n2, true, reused);
    }
}

TEST_P(FftPathBits, SpecialValuesPropagateAsInTheReference)
{
    // NaN, infinities, subnormals and signed zeros, scattered. Everything but
    // the sign and payload of NaN results must agree to the bit.
    for (const int n : {64, 1024, 8192}) {
        std::vector<double> input = generate(static_cast<std::size_t>(n), 9, Kind::rand);
        for (std::size_t i = 0; i < input.size(); i += 37) {
            input[i] = special_values[(i / 37) % std::size(special_values)];
        }
        for (const int direction : {1, -1}) {
            Work w1(fft_int_work_length(n), fft_twiddle_table_length(n));
            const Work fresh = w1;
            Work w2 = w1;
            const PathRun want = run_on(FftPath::reference, 1, n, false, direction, input, w1);
            const PathRun got = run_on(GetParam(), 1, n, false, direction, input, w2);
            EXPECT_TRUE(same_bits(got.data, want.data, true))
                << "n = " << n << ", direction " << direction;
            for (const int rows : {16, 32}) {
                Work w3 = fresh, w4 = fresh;
                const PathRun want2 =
                    run_on(FftPath::reference, rows, n / rows, true, direction, input, w3);
                const PathRun got2 = run_on(GetParam(), rows, n / rows, true, direction, input, w4);
                EXPECT_TRUE(same_bits(got2.data, want2.data, true)) << rows << " x " << n / rows;
            }
        }
    }
}

LATFFT_INSTANTIATE_PATHS(FftPathBits);

TEST(FftPathDispatch, TheDefaultIsTheWidestAvailablePath)
{
    FftPath widest = FftPath::reference;
    for (const FftPath p : fft_detail::all_paths) {
        if (fft_detail::path_available(p)) {
            widest = p;
        }
    }
    EXPECT_EQ(fft_detail::active_path(), widest);
    EXPECT_TRUE(fft_detail::path_available(FftPath::reference));
    {
        fft_detail::ScopedPath forced(FftPath::reference);
        EXPECT_EQ(fft_detail::active_path(), FftPath::reference);
    }
    EXPECT_EQ(fft_detail::active_path(), widest);
}

}  // namespace
}  // namespace latfft::test
