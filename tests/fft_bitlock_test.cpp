// Every engine path gives the reference path's bits on every 1D length and
// every 2D shape up to 2^23 doubles, and satisfies the transform's identities
// at those sizes; with several threads, every path gives its single-thread
// bits. Slow: runs in the optimised build only (CTest label bitlock).
#include <complex>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fft/plan.hpp"
#include "fft/real_fft.hpp"
#include "fft_identities.hpp"
#include "fft_paths.hpp"
#include "real_fft_support.hpp"
#include "threads_support.hpp"

namespace latfft::test {
namespace {

constexpr int largest = 1 << 23;

using FftPathBitLock = EnginePath;

TEST_P(FftPathBitLock, EveryOneDimensionalLength)
{
    Work reused = work_with_table_for(largest);
    for (int n = 2; n <= largest; n *= 2) {
        expect_path_matches_reference(GetParam(), 1, n, false, reused);
    }
}

TEST_P(FftPathBitLock, EveryTwoDimensionalShape)
{
    Work reused = work_with_table_for(largest);
    for (int n1 = 1; n1 <= largest / 2; n1 *= 2) {
        for (int n2 = 2; static_cast<long long>(n1) * n2 <= largest; n2 *= 2) {
            expect_path_matches_reference(GetParam(), n1, n2, true, reused);
        }
    }
}

LATFFT_INSTANTIATE_PATHS(FftPathBitLock);

// Above 16384 doubles the paths are compared with the reference only; these
// identities check the reference on its own (every other path has its bits,
// above, and so satisfies them as it does).
TEST(FftIdentitiesBitLock, HoldOnTheReferencePathUpTo2To23Doubles)
{
    expect_identities_up_to(FftPath::reference, largest);
}

// Real-input transforms, rows x cols real values (rows == 0: 1D), on `path`
// and on the reference path: the same bits both ways.
void expect_real_path_matches_reference(FftPath path, std::size_t rows, std::size_t cols)
{
    const bool two_d = rows > 0;
    const std::size_t r = two_d ? rows : 1;
    const std::size_t values = r * cols;
    const std::size_t points = r * (cols / 2 + 1);
    FftWorkspace ws;
    const auto forward_on = [&](FftPath p, const std::vector<double>& x) {
        fft_detail::ScopedPath forced(p);
        std::vector<std::complex<double>> X(points);
        two_d ? rfft_2d(x, rows, cols, X, ws) : rfft(x, X, ws);
        return X;
    };
    const auto inverse_on = [&](FftPath p, const std::vector<std::complex<double>>& X) {
        fft_detail::ScopedPath forced(p);
        std::vector<double> x(values);
        two_d ? irfft_2d(X, rows, cols, x, ws) : irfft(X, x, ws);
        return x;
    };
    for (const Kind kind : {Kind::rand, Kind::zr}) {
        SCOPED_TRACE(::testing::Message() << (two_d ? "2D " : "1D ") << r << " x " << cols
                                          << (kind == Kind::zr ? ", -1/-0/+0/+1" : ", random"));
        const std::vector<double> x = generate(values, 0x5eed + values, kind);
        const auto want = forward_on(FftPath::reference, x);
        EXPECT_TRUE(same_bits(doubles_of(forward_on(path, x)), doubles_of(want))) << "forward";
        const std::vector<double> s = generate(2 * points, 0xbeef + values, kind);
        std::vector<std::complex<double>> S(points);
        for (std::size_t i = 0; i < points; ++i) {
            S[i] = {s[2 * i], s[2 * i + 1]};
        }
        EXPECT_TRUE(same_bits(inverse_on(path, S), inverse_on(FftPath::reference, S))) << "inverse";
    }
}

TEST_P(FftPathBitLock, RealInputEveryLengthAndManyShapes)
{
    for (std::size_t n = 1; n <= largest; n *= 2) {
        expect_real_path_matches_reference(GetParam(), 0, n);
        for (std::size_t rows = 1; rows <= n; rows *= 2) {
            const std::size_t cols = n / rows;
            if (cols == 4 || rows == 4 || rows == cols || rows == 2 * cols) {
                expect_real_path_matches_reference(GetParam(), rows, cols);
            }
        }
    }
}

// Lengths that are not powers of two, through the C++ layer: the identities
// on the reference path at large sizes (prime, smooth, and 2D) and at every
// length from 1025 to 4096 (the fast tests compare every length up to 1024
// with the direct DFT), and the reference's bits on every other path.
TEST(AnyLengthIdentitiesBitLock, HoldAtLargeSizes)
{
    for (const int n : {1000, 1920, 4099, 65537, 531441, 1000000, 1000003}) {
        IdentityCheck check(FftPath::reference, 1, n, false, true);
        check.run(forward);
        check.run(backward);
    }
    for (const auto& [rows, cols] :
         {std::pair{1080, 1920}, std::pair{1000, 1000}, std::pair{3, 65537}}) {
        IdentityCheck check(FftPath::reference, rows, cols, true, true);
        check.run(forward);
        check.run(backward);
    }
}

TEST(AnyLengthIdentitiesBitLock, HoldAtEveryLengthFrom1025To4096)
{
    for (int n = 1025; n <= 4096; ++n) {
        IdentityCheck check(FftPath::reference, 1, n, false, true);
        check.run(forward);
        check.run(backward);
    }
}

class AnyLengthBitLock : public EnginePath {};

TEST_P(AnyLengthBitLock, EveryPathGivesTheReferenceBits)
{
    for (const std::size_t n : {1000U, 1920U, 4099U, 65537U, 531441U, 1000000U, 1000003U}) {
        for (const Kind kind : {Kind::rand, Kind::zr}) {
            const std::vector<double> v = generate(2 * n, n, kind);
            std::vector<std::complex<double>> want(n), got(n);
            for (std::size_t i = 0; i < n; ++i) {
                want[i] = got[i] = {v[2 * i], v[2 * i + 1]};
            }
            {
                fft_detail::ScopedPath forced(FftPath::reference);
                FftWorkspace ws;
                fft(want, forward, ws);
            }
            fft_detail::ScopedPath forced(GetParam());
            FftWorkspace ws;
            fft(got, forward, ws);
            EXPECT_TRUE(same_bits(doubles_of(got), doubles_of(want))) << "N = " << n;
        }
    }
}

LATFFT_INSTANTIATE_PATHS(AnyLengthBitLock);

class MixedDepthFirstBitLock : public ThreadsOnPath {};

// Long mixed-radix plans run depth first (plan.hpp): the bits of the same
// plan run stage by stage, whose order the digests pin, on every path. The
// lengths take one, two and three outer stages, the first in place or not,
// and the last two stages as the closing pair or as two passes (11 x 11).
TEST_P(MixedDepthFirstBitLock, GivesTheBitsOfTheStagesOneAfterTheOther)
{
    for (const std::size_t n : {1000000U, 531441U, 2U * 531441U, 4096U * 121U}) {
        detail::MixedPlan depth, stages;
        detail::build_mixed_plan(n, depth);
        detail::build_mixed_plan(n, stages);
        ASSERT_GT(depth.depth_outer, 0U) << "N = " << n;
        stages.depth_outer = 0;
        stages.depth_blocks = 1;
        const std::vector<double> v = generate(2 * n, n + 5, Kind::rand);
        std::vector<std::complex<double>> x(n), scratch(depth.scratch_points);
        for (const int direction : {forward, backward}) {
            std::vector<double> want;
            for (const detail::MixedPlan* plan : {&stages, &depth}) {
                for (std::size_t i = 0; i < n; ++i) {
                    x[i] = {v[2 * i], v[2 * i + 1]};
                }
                detail::run_mixed_plan_on(GetParam(), *plan, direction, x.data(), scratch.data());
                if (plan == &stages) {
                    want = doubles_of(x);
                }
            }
            EXPECT_TRUE(same_bits(doubles_of(x), want))
                << "N = " << n << ", outer stages " << depth.depth_outer << ", direction "
                << direction;
        }
    }
}

LATFFT_INSTANTIATE_ALL_PATHS(MixedDepthFirstBitLock);

// Large sizes, up to 2^23 doubles, where every pass is cut into tasks: the
// 1D permutation, blocks and the stages above them; rows and column strips.
const ThreadShape large_shapes[] = {
    {0, 1 << 18},  {0, 1 << 20},  {0, 1 << 22}, {1024, 1024}, {2048, 2048},
    {64, 1 << 16}, {1 << 16, 64}, {8, 1 << 19}, {1 << 19, 8},
};

// The wide paths: the reference path always runs on the calling thread.
using ThreadsBitLock = EnginePath;

TEST_P(ThreadsBitLock, GiveTheSingleThreadBitsUpTo2To23Doubles)
{
    for (const ThreadShape s : large_shapes) {
        expect_threads_match_one(GetParam(), s, {2, 3, 4, 7, 8});
    }
}

LATFFT_INSTANTIATE_PATHS(ThreadsBitLock);

// Matrices beyond the last-level cache, whose column pass writes past the
// caches from blocks that start on a cache line (rows read in bit-reversed
// order, and rows put in order first): the reference path's bits at every
// offset of the matrix from a line, on one and four threads.
const ThreadShape streamed_shapes[] = {{2048, 2048}, {4096, 1024}, {512, 8192}};

TEST_P(ThreadsBitLock, StreamedColumnsGiveTheReferenceBitsAtEveryLineOffset)
{
    using C = std::complex<double>;
    constexpr std::size_t line_points = 4;  // 64 bytes
    for (const ThreadShape s : streamed_shapes) {
        const std::size_t points = s.rows * s.cols;
        const std::vector<double> input = generate(2 * points, 0x57 + points, Kind::rand);
        std::vector<C> buffer(points + 2 * line_points);
        const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
        C* line = buffer.data() + (line_points - address / sizeof(C) % line_points) % line_points;
        for (const int direction : {forward, backward}) {
            std::vector<double> want;
            {
                const fft_detail::ScopedPath forced(FftPath::reference);
                FftWorkspace ws;
                want = transform_with(ws, s, direction, input);
            }
            const fft_detail::ScopedPath forced(GetParam());
            for (const int threads : {1, 4}) {
                FftWorkspace ws;
                ws.set_threads(threads);
                for (std::size_t offset = 0; offset < line_points; ++offset) {
                    SCOPED_TRACE(::testing::Message()
                                 << s.rows << " x " << s.cols << ", direction " << direction << ", "
                                 << threads << " threads, " << offset << " points past a line");
                    const std::span<C> z(line + offset, points);
                    std::memcpy(reinterpret_cast<double*>(z.data()), input.data(),
                                input.size() * sizeof(double));
                    fft_2d(z, s.rows, s.cols, direction, ws);
                    std::vector<double> got(2 * points);
                    std::memcpy(got.data(), reinterpret_cast<const double*>(z.data()),
                                got.size() * sizeof(double));
                    EXPECT_TRUE(same_bits(got, want));
                }
            }
        }
    }
}

}  // namespace
}  // namespace latfft::test
