// The distributed transforms against the single-machine ones, bit for bit:
// each rank builds the whole input, transforms its slab, and rank 0 gathers
// the slabs and compares them with the transform of the whole array. Run by
// CTest under mpiexec at several rank counts; the Misuse tests are run one at
// a time with a timeout, to show that no rank hangs.
#include <mpi.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fft/fft_path_detail.hpp"
#include "fft/nd.hpp"
#include "fft/real_fft.hpp"
#include "fft/workspace.hpp"
#include "mpi/fft_mpi.hpp"

namespace {

using C = std::complex<double>;
using latfft::FftWorkspace;
using latfft::fft_detail::FftPath;
using latfft::mpi::Layout;

int world_rank()
{
    // MPI_COMM_WORLD can be asked only between MPI_Init and MPI_Finalize; main calls this after
    // the first, and the tests run before the second.
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}

int world_size()
{
    int s = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}

// Hexadecimal floating point shows each bit of the significand and the sign of a zero, so two
// doubles that differ in the last bit print differently.
std::string hex(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

// Inputs: random doubles in [-1, 1), or values from {-1, -0, +0, +1}, which
// make the signs of zeros in the results depend on every operation.
enum class Values { random, signed_zeros };

// Scrambles the bits of z without keeping any state: the same argument gives the same result on
// every rank. The arithmetic is unsigned, so overflow wraps and is well defined.
std::uint64_t mix(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Value i depends only on the seed, i and the kind. Each rank can therefore build the identical
// whole array by itself, with no broadcast, and rank 0 can compute the reference from its own
// copy.
std::vector<double> real_values(std::size_t n, std::uint64_t seed, Values kind)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t r = mix(seed * 0x100000001b3ULL + i);
        if (kind == Values::signed_zeros) {
            constexpr double choices[4] = {-1.0, -0.0, 0.0, 1.0};
            // The top two bits give an index from 0 to 3, so the four choices are about equally
            // frequent.
            v[i] = choices[r >> 62];
        } else {
            // The shift leaves 53 bits, which a double holds exactly; times 2^-52 that lies in [0,
            // 2). For r = 2^63 it is 2^52 * 2^-52 - 1 = 0, and the largest r gives 1 - 2^-52,
            // still below 1.
            v[i] = static_cast<double>(r >> 11) * 0x1p-52 - 1.0;
        }
    }
    return v;
}

std::vector<C> complex_values(std::size_t n, std::uint64_t seed, Values kind)
{
    // Point i takes draws 2i and 2i + 1, so n points need 2n doubles from the generator.
    const std::vector<double> d = real_values(2 * n, seed, kind);
    std::vector<C> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = {d[2 * i], d[2 * i + 1]};
    }
    return v;
}

// Compares bit patterns instead of values: +0 and -0 count as different, and a NaN equals a NaN
// with the same bits. T must consist of doubles only, here double itself or std::complex<double>,
// which is laid out as re, im.
template <class T>
::testing::AssertionResult same_bits(const std::vector<T>& got, const std::vector<T>& want)
{
    static_assert(sizeof(T) % sizeof(double) == 0);
    const std::size_t parts = sizeof(T) / sizeof(double);
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure()
               << "sizes differ: " << got.size() << " vs " << want.size();
    }
    std::vector<double> g(got.size() * parts), w(want.size() * parts);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes. A rank without rows compares such empty vectors in expect_refused and
    // check_real.
    if (!g.empty()) {
        std::memcpy(g.data(), got.data(), g.size() * sizeof(double));
        std::memcpy(w.data(), want.data(), w.size() * sizeof(double));
    }
    int reported = 0;
    auto failure = ::testing::AssertionFailure();
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(g[i]) != std::bit_cast<std::uint64_t>(w[i])) {
            // The counter goes up at each difference, but only the first six are printed, so the
            // summary below still gives the full number.
            if (reported++ < 6) {
                // For real values `parts` is 1, so the point number is the index itself and the
                // label is always " re".
                failure << "\n  point " << i / parts << (i % parts == 0 ? " re" : " im") << ": got "
                        << hex(g[i]) << ", want " << hex(w[i]);
            }
        }
    }
    if (reported == 0) {
        return ::testing::AssertionSuccess();
    }
    return failure << "\n  " << reported << " of " << g.size() << " doubles differ";
}

// ---- distributions

// This rank's rows (planes) of a whole n0 x rest array.
template <class T>
std::vector<T> slab(const std::vector<T>& whole, std::size_t n0, std::size_t rest)
{
    const auto rows = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);
    // Rows are contiguous in the whole array. With 5 rows of 7 on two ranks, rank 0 copies
    // elements 0 to 20 and rank 1, starting at row 3, elements 21 to 34. A rank with no rows
    // returns an empty vector.
    const auto begin = whole.begin() + static_cast<std::ptrdiff_t>(rows.first * rest);
    return {begin, begin + static_cast<std::ptrdiff_t>(rows.count * rest)};
}

// The whole n0 x n1 x m array in the transposed layout: this rank's part of
// the n1 x n0 x m array whose [j][i][k] is whole[i][j][k].
template <class T>
std::vector<T> transposed_slab(const std::vector<T>& whole, std::size_t n0, std::size_t n1,
                               std::size_t m)
{
    // In this layout the second dimension is shared out among the ranks and the first one is
    // complete on each of them.
    const auto cols = latfft::mpi::local_rows(n1, MPI_COMM_WORLD);
    std::vector<T> out(cols.count * n0 * m);
    for (std::size_t j = 0; j < cols.count; ++j) {
        for (std::size_t i = 0; i < n0; ++i) {
            for (std::size_t k = 0; k < m; ++k) {
                // The local j stands for the global column cols.first + j. For n0 = 2, n1 = 3, m =
                // 1 on one rank, whole[1] (i = 0, j = 1) goes to out[2].
                out[(j * n0 + i) * m + k] = whole[(i * n1 + cols.first + j) * m + k];
            }
        }
    }
    return out;
}

// The ranks' parts, in rank order, on rank 0 (empty elsewhere).
template <class T>
std::vector<T> gather(const T* part, std::size_t count)
{
    // Everything is sent as MPI_DOUBLE, so counts and displacements are in doubles, two per
    // complex point.
    constexpr int doubles = sizeof(T) / sizeof(double);
    // MPI_Gatherv takes int counts, so a part, and the total on rank 0, must stay below 2^31
    // doubles. A count of zero is valid and occurs when there are more ranks than rows.
    const int mine = static_cast<int>(count) * doubles;
    std::vector<int> counts(static_cast<std::size_t>(world_size()));
    // Both gathers are collective: each rank has to call this function, in the same order as the
    // others, even though only rank 0 uses the result. On the other ranks `counts` keeps its
    // zeros, and so the total there is 0.
    MPI_Gather(&mine, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::vector<int> displs(counts.size(), 0);
    int total = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
        // Running sum of the counts: parts of 18, 12 and 12 doubles start at 0, 18 and 30, which
        // puts them in rank order without gaps.
        displs[r] = total;
        total += counts[r];
    }
    std::vector<T> whole(world_rank() == 0 ? static_cast<std::size_t>(total / doubles) : 0);
    MPI_Gatherv(part, mine, MPI_DOUBLE, whole.data(), counts.data(), displs.data(), MPI_DOUBLE, 0,
                MPI_COMM_WORLD);
    return whole;
}

// Undoes transposed_slab on the gathered n1 x n0 x m array.
template <class T>
std::vector<T> untranspose(const std::vector<T>& t, std::size_t n0, std::size_t n1, std::size_t m)
{
    // Rank order is also the order of the first index, so the gathered array is the complete
    // [j][i][k] array; swapping i and j back gives the order of the single-machine result.
    std::vector<T> out(t.size());
    for (std::size_t i = 0; i < n0; ++i) {
        for (std::size_t j = 0; j < n1; ++j) {
            for (std::size_t k = 0; k < m; ++k) {
                out[(i * n1 + j) * m + k] = t[(j * n0 + i) * m + k];
            }
        }
    }
    return out;
}

// ---- the single-machine transforms of the whole array

std::vector<C> whole_fft_3d(std::vector<C> x, std::size_t n0, std::size_t n1, std::size_t n2,
                            int direction)
{
    // x was taken by value, so the transform in place leaves the caller's array alone. The local
    // workspace keeps the reference independent of the one used for the distributed call.
    FftWorkspace ws;
    const std::size_t shape[] = {n0, n1, n2};
    latfft::fft_nd(x, shape, direction, ws);
    return x;
}

std::vector<C> whole_rfft_3d(const std::vector<double>& x, std::size_t n0, std::size_t n1,
                             std::size_t n2)
{
    FftWorkspace ws;
    // A real transform stores only n2 / 2 + 1 points of the last dimension: 9 for n2 = 16 and 4
    // for n2 = 7.
    std::vector<C> out(n0 * n1 * (n2 / 2 + 1));
    const std::size_t shape[] = {n0, n1, n2};
    latfft::rfft_nd(x, out, shape, ws);
    return out;
}

std::vector<double> whole_irfft_3d(const std::vector<C>& x, std::size_t n0, std::size_t n1,
                                   std::size_t n2)
{
    FftWorkspace ws;
    // n2 has to be passed in the shape, since the half spectrum does not determine it: 4 points
    // may come from n2 = 6 or n2 = 7.
    std::vector<double> out(n0 * n1 * n2);
    const std::size_t shape[] = {n0, n1, n2};
    latfft::irfft_nd(x, out, shape, ws);
    return out;
}

// ---- the cases

struct Shape {
    std::size_t n0, n1, n2;  // n2 = 1 for 2D
};

// Used by the trace messages, so that a failure names its shape.
std::ostream& operator<<(std::ostream& os, const Shape& s)
{
    return os << s.n0 << " x " << s.n1 << " x " << s.n2;
}

// Primes, powers of two and both; fewer rows than ranks; one point wide;
// square ones (transposed in place on one rank), with tiles cut at the edge.
constexpr Shape shapes_2d[] = {{1, 1, 1},   {1, 8, 1},   {8, 1, 1},  {2, 2, 1},   {3, 5, 1},
                               {5, 3, 1},   {7, 13, 1},  {8, 16, 1}, {16, 8, 1},  {4, 64, 1},
                               {12, 16, 1}, {16, 12, 1}, {31, 8, 1}, {64, 32, 1}, {6, 17, 1},
                               {16, 16, 1}, {21, 21, 1}, {32, 32, 1}};
// Some shapes have n1 = 1 or n2 = 1, where one of the three passes has lines of a single point,
// and some have odd sizes beside powers of two.
constexpr Shape shapes_3d[] = {{1, 4, 4}, {4, 8, 16},  {5, 3, 7}, {2, 16, 8}, {8, 2, 2},
                               {7, 8, 6}, {9, 5, 4},   {3, 4, 1}, {4, 1, 3},  {16, 4, 8},
                               {6, 6, 5}, {11, 11, 2}, {8, 8, 1}};
// The last dimension is both even and odd here, down to n2 = 1, because the last point of the half
// spectrum is a special one only for even n2.
constexpr Shape shapes_real[] = {{4, 8, 16}, {5, 3, 7}, {6, 4, 10}, {3, 5, 1}, {1, 4, 6},
                                 {9, 2, 5},  {8, 8, 8}, {2, 7, 2},  {7, 7, 4}};

constexpr Layout layouts[] = {Layout::same, Layout::transposed};
constexpr int directions[] = {latfft::forward, latfft::backward};
constexpr Values kinds[] = {Values::random, Values::signed_zeros};

// Derived from the shape alone, so the ranks agree on it. The salt gives the 2D, 3D, real,
// spectrum and line checks different inputs for the same shape.
std::uint64_t seed_of(const Shape& s, int salt)
{
    return (s.n0 * 1000003 + s.n1) * 1000003 + s.n2 + static_cast<std::uint64_t>(salt);
}

// Runs on every rank at once with equal arguments, because the transform and the gather are
// collective; the comparison alone is left to rank 0. The workspace comes from the caller so that
// its buffers and threads carry over from one case to the next.
void check_2d(const Shape& s, Layout layout, int direction, Values kind, FftWorkspace& ws)
{
    SCOPED_TRACE(::testing::Message() << "2D " << s.n0 << " x " << s.n1 << ", direction "
                                      << direction << (layout == Layout::same ? "" : ", transposed")
                                      << (kind == Values::random ? "" : ", signed zeros"));
    const std::vector<C> whole = complex_values(s.n0 * s.n1, seed_of(s, 1), kind);
    std::vector<C> local = slab(whole, s.n0, s.n1);
    // Comes after slab, so the input stays at the front of the buffer. The transposed output may
    // need more room: 5 x 3 on two ranks gives rank 0 3 * 3 = 9 points in but 2 * 5 = 10 out.
    local.resize(latfft::mpi::local_size_2d(s.n0, s.n1, MPI_COMM_WORLD, layout));
    latfft::mpi::fft_2d(MPI_COMM_WORLD, s.n0, s.n1, local, direction, ws, layout);
    // The part that holds output, which can be shorter than the buffer: in the 5 x 3 example rank
    // 1 brings 2 * 3 = 6 points and ends with 1 * 5 = 5.
    const std::size_t out_count = layout == Layout::same
                                      ? latfft::mpi::local_rows(s.n0, MPI_COMM_WORLD).count * s.n1
                                      : latfft::mpi::local_rows(s.n1, MPI_COMM_WORLD).count * s.n0;
    // Stays outside the rank 0 branch, since rank 0 would otherwise wait for parts that are never
    // sent.
    std::vector<C> got = gather(local.data(), out_count);
    if (world_rank() == 0) {
        if (layout == Layout::transposed) {
            got = untranspose(got, s.n0, s.n1, 1);
        }
        std::vector<C> want = whole;
        // A workspace of its own, so nothing left in `ws` by the distributed call can reach the
        // reference.
        FftWorkspace single;
        latfft::fft_2d(want, s.n0, s.n1, direction, single);
        EXPECT_TRUE(same_bits(got, want));
    }
}

void check_3d(const Shape& s, Layout layout, int direction, Values kind, FftWorkspace& ws)
{
    SCOPED_TRACE(::testing::Message() << "3D " << s << ", direction " << direction
                                      << (layout == Layout::same ? "" : ", transposed")
                                      << (kind == Values::random ? "" : ", signed zeros"));
    // A slab in 3D is a run of whole n1 x n2 planes, so slab treats a plane as one long row.
    const std::size_t plane = s.n1 * s.n2;
    const std::vector<C> whole = complex_values(s.n0 * plane, seed_of(s, 2), kind);
    std::vector<C> local = slab(whole, s.n0, plane);
    local.resize(latfft::mpi::local_size_3d(s.n0, s.n1, s.n2, MPI_COMM_WORLD, layout));
    latfft::mpi::fft_3d(MPI_COMM_WORLD, s.n0, s.n1, s.n2, local, direction, ws, layout);
    // Transposed, each local j holds n0 lines of n2 points; n2 stays the innermost dimension in
    // both layouts.
    const std::size_t out_count =
        layout == Layout::same ? latfft::mpi::local_rows(s.n0, MPI_COMM_WORLD).count * plane
                               : latfft::mpi::local_rows(s.n1, MPI_COMM_WORLD).count * s.n0 * s.n2;
    std::vector<C> got = gather(local.data(), out_count);
    if (world_rank() == 0) {
        if (layout == Layout::transposed) {
            got = untranspose(got, s.n0, s.n1, s.n2);
        }
        EXPECT_TRUE(same_bits(got, whole_fft_3d(whole, s.n0, s.n1, s.n2, direction)));
    }
}

// There is no direction here: rfft_3d is the forward transform and irfft_3d the backward one. Each
// gets an input of its own, so an error in one cannot be hidden by the other.
void check_real(const Shape& s, Layout layout, Values kind, FftWorkspace& ws)
{
    SCOPED_TRACE(::testing::Message()
                 << "real 3D " << s << (layout == Layout::same ? "" : ", transposed")
                 << (kind == Values::random ? "" : ", signed zeros"));
    const std::size_t h = s.n2 / 2 + 1;
    const auto rows = latfft::mpi::local_rows(s.n0, MPI_COMM_WORLD);
    const auto cols = latfft::mpi::local_rows(s.n1, MPI_COMM_WORLD);
    const bool same = layout == Layout::same;
    // The layout applies to the half spectrum only. The real array is shared out by n0 in both
    // layouts.
    const std::size_t half_count = same ? rows.count * s.n1 * h : cols.count * s.n0 * h;

    // rfft_3d of real values.
    const std::vector<double> real = real_values(s.n0 * s.n1 * s.n2, seed_of(s, 3), kind);
    const std::vector<double> real_local = slab(real, s.n0, s.n1 * s.n2);
    std::vector<C> half(half_count);
    latfft::mpi::rfft_3d(MPI_COMM_WORLD, s.n0, s.n1, s.n2, real_local, half, ws, layout);
    std::vector<C> got = gather(half.data(), half.size());
    if (world_rank() == 0) {
        if (!same) {
            // The innermost length is h, not n2, because the gathered array is the half spectrum.
            got = untranspose(got, s.n0, s.n1, h);
        }
        EXPECT_TRUE(same_bits(got, whole_rfft_3d(real, s.n0, s.n1, s.n2))) << "rfft_3d";
    }

    // irfft_3d of any points (not only a Hermitian spectrum), left unchanged.
    const std::vector<C> spectrum = complex_values(s.n0 * s.n1 * h, seed_of(s, 4), kind);
    // The input must already be in the requested layout, so the transposed case cuts it by n1 and
    // swaps the first two indices.
    const std::vector<C> in =
        same ? slab(spectrum, s.n0, s.n1 * h) : transposed_slab(spectrum, s.n0, s.n1, h);
    std::vector<double> out(rows.count * s.n1 * s.n2);
    latfft::mpi::irfft_3d(MPI_COMM_WORLD, s.n0, s.n1, s.n2, in, out, ws, layout);
    // The expected input is cut again from `spectrum`, which the transform never sees, and each
    // rank checks its own part.
    EXPECT_TRUE(same_bits(in, same ? slab(spectrum, s.n0, s.n1 * h)
                                   : transposed_slab(spectrum, s.n0, s.n1, h)))
        << "irfft_3d changed its input";
    // No untranspose here, as the real output comes back by rows of n0 in both layouts.
    const std::vector<double> got_real = gather(out.data(), out.size());
    if (world_rank() == 0) {
        EXPECT_TRUE(same_bits(got_real, whole_irfft_3d(spectrum, s.n0, s.n1, s.n2))) << "irfft_3d";
    }
}

// ---- the split

TEST(LocalRows, EvenAsPossibleFirstRanksTakeOneMore)
{
    const auto ranks = static_cast<std::size_t>(world_size());
    const auto rank = static_cast<std::size_t>(world_rank());
    for (const std::size_t n0 : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{8},
                                 std::size_t{13}, std::size_t{1000001}}) {
        const auto mine = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);
        // 13 rows on 4 ranks: 13 / 4 = 3 with remainder 1, so the counts are 4, 3, 3, 3. With 5
        // rows on 8 ranks the first five have one row and the others none.
        EXPECT_EQ(mine.count, n0 / ranks + (rank < n0 % ranks ? 1 : 0)) << n0;
        // Contiguous and in rank order: the next rank starts where this one ends.
        unsigned long long bounds[2] = {mine.first, mine.first + mine.count};
        // Two entries per rank: all[2r] is where rank r starts and all[2r - 1] is where rank r - 1
        // ends. With the checks on both ends, the ranges cover 0 to n0 with no gap or overlap.
        std::vector<unsigned long long> all(2 * ranks);
        MPI_Allgather(bounds, 2, MPI_UNSIGNED_LONG_LONG, all.data(), 2, MPI_UNSIGNED_LONG_LONG,
                      MPI_COMM_WORLD);
        EXPECT_EQ(all[0], 0U);
        EXPECT_EQ(all[2 * ranks - 1], n0);
        for (std::size_t r = 1; r < ranks; ++r) {
            EXPECT_EQ(all[2 * r], all[2 * r - 1]) << n0 << ", rank " << r;
        }
    }
}

// What the 2D lines rely on: the engine's 2D transform is a row pass and a
// column pass in which every line gets the operations of fft_2d of that line
// alone as a 1 x length matrix.
TEST(LinePolicy, Engine2dIsItsLinesAsOneRowMatrices)
{
    // Nothing in the rest of the body is collective, so rank 0 can run it while the others skip.
    if (world_rank() != 0) {
        GTEST_SKIP() << "a single-machine check, run on rank 0";
    }
    FftWorkspace ws;
    for (const Shape s : {Shape{8, 16, 1}, Shape{32, 4, 1}, Shape{2, 64, 1}, Shape{64, 64, 1}}) {
        for (const int direction : directions) {
            for (const Values kind : kinds) {
                SCOPED_TRACE(::testing::Message() << s << ", direction " << direction);
                const std::vector<C> x = complex_values(s.n0 * s.n1, seed_of(s, 5), kind);
                std::vector<C> want = x;
                latfft::fft_2d(want, s.n0, s.n1, direction, ws);
                std::vector<C> got = x;
                for (std::size_t i = 0; i < s.n0; ++i) {
                    // The row pass comes first. Columns first would be the same transform in exact
                    // arithmetic but would round differently, and the bits would not match.
                    latfft::fft_2d(std::span(got).subspan(i * s.n1, s.n1), 1, s.n1, direction, ws);
                }
                // The points of a column lie n1 apart, so they are copied to a contiguous buffer,
                // transformed as one row of n0 points and copied back.
                std::vector<C> column(s.n0);
                for (std::size_t j = 0; j < s.n1; ++j) {
                    for (std::size_t i = 0; i < s.n0; ++i) {
                        column[i] = got[i * s.n1 + j];
                    }
                    latfft::fft_2d(column, 1, s.n0, direction, ws);
                    for (std::size_t i = 0; i < s.n0; ++i) {
                        got[i * s.n1 + j] = column[i];
                    }
                }
                EXPECT_TRUE(same_bits(got, want));
            }
        }
    }
}

// ---- the bits, on every path

class Distributed : public ::testing::TestWithParam<FftPath> {
protected:
    // A skip in SetUp keeps the test body from running. The ranks must agree on it, because the
    // body makes collective calls that all of them have to join.
    void SetUp() override
    {
        if (!latfft::fft_detail::path_available(GetParam())) {
            GTEST_SKIP() << "the " << latfft::fft_detail::path_name(GetParam())
                         << " path is not available on this CPU";
        }
    }
};

TEST_P(Distributed, Fft2dHasTheSingleMachineBits)
{
    // Needs a name so that it lasts to the end of the test: the path then holds for the
    // distributed calls and for rank 0's reference alike.
    const latfft::fft_detail::ScopedPath path(GetParam());
    // One workspace serves all cases, so each shape also meets whatever the previous one left in
    // it.
    FftWorkspace ws;
    // All ranks go through these loops in the same order, which is what pairs up their collective
    // calls.
    for (const Shape& s : shapes_2d) {
        for (const Layout layout : layouts) {
            for (const int direction : directions) {
                for (const Values kind : kinds) {
                    check_2d(s, layout, direction, kind, ws);
                }
            }
        }
    }
}

TEST_P(Distributed, Fft3dHasTheSingleMachineBits)
{
    const latfft::fft_detail::ScopedPath path(GetParam());
    FftWorkspace ws;
    for (const Shape& s : shapes_3d) {
        for (const Layout layout : layouts) {
            for (const int direction : directions) {
                for (const Values kind : kinds) {
                    check_3d(s, layout, direction, kind, ws);
                }
            }
        }
    }
}

// Two nested loops fewer than one might look for: check_real covers both directions itself, and
// the reference runs on the same forced path.
TEST_P(Distributed, RealTransformsHaveTheSingleMachineBits)
{
    const latfft::fft_detail::ScopedPath path(GetParam());
    FftWorkspace ws;
    for (const Shape& s : shapes_real) {
        for (const Layout layout : layouts) {
            for (const Values kind : kinds) {
                check_real(s, layout, kind, ws);
            }
        }
    }
}

// Gives each instance the name of its path instead of a number, so a path can be picked with a
// test filter.
std::string path_test_name(const ::testing::TestParamInfo<FftPath>& path)
{
    return latfft::fft_detail::path_name(path.param);
}

INSTANTIATE_TEST_SUITE_P(Paths, Distributed, ::testing::ValuesIn(latfft::fft_detail::all_paths),
                         path_test_name);

// Linux lists one directory entry per live thread of the process here, the main thread included.
std::size_t threads_in_process()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

// Threads per rank, with shapes large enough for the passes to be cut into
// one run per thread on a few ranks; the same bits as one thread.
TEST(DistributedThreads, SameBitsWithThreadsPerRank)
{
    FftWorkspace ws;
    ws.set_threads(3);
    // Counted after set_threads, so the threads which that call starts are already included and
    // only later ones show up as an increase.
    const std::size_t before = threads_in_process();
    for (const Shape& s : {Shape{256, 192, 1}, Shape{96, 160, 1}, Shape{128, 128, 1}}) {
        for (const Layout layout : layouts) {
            check_2d(s, layout, latfft::forward, Values::random, ws);
            check_2d(s, layout, latfft::backward, Values::signed_zeros, ws);
        }
    }
    // The last dimension is even in two shapes and odd (27) in one, so check_real takes both forms
    // of the half spectrum with threads too.
    for (const Shape& s : {Shape{32, 32, 24}, Shape{24, 20, 27}, Shape{16, 64, 64}}) {
        for (const Layout layout : layouts) {
            check_3d(s, layout, latfft::forward, Values::random, ws);
            check_real(s, layout, Values::random, ws);
        }
    }
    // On two ranks the plane pass of 16 x 64 x 64 is long enough to be cut
    // (on one rank the transforms are the single-machine ones, whose threads
    // are the workspace's own, started by set_threads).
    if (world_size() == 2) {
        // Three threads are the calling one and two more, hence at least two above the earlier
        // count. The check relies on them still being alive after their passes.
        EXPECT_GE(threads_in_process(), before + 2) << "the passes ran on one thread";
    }
}

// A transform after a transform of another shape reuses the buffers.
TEST(Distributed, ShapesOneAfterAnother)
{
    FftWorkspace ws;
    // The arrays have 512, 15, 512 and 90 points, so the sizes go down, up and down again, with
    // layout, direction and kind of transform changing between them.
    check_3d({16, 4, 8}, Layout::same, latfft::forward, Values::random, ws);
    check_2d({5, 3, 1}, Layout::transposed, latfft::backward, Values::random, ws);
    check_3d({4, 8, 16}, Layout::transposed, latfft::forward, Values::random, ws);
    check_real({9, 2, 5}, Layout::same, Values::random, ws);
}

// ---- misuse: every rank throws, none hangs, and no data was touched

// Runs `call` on every rank and expects std::invalid_argument everywhere
// (checked on every rank and then agreed on, so that a rank that did not
// throw fails the test on rank 0 too).
template <class F>
void expect_invalid_everywhere(F call, const char* fragment)
{
    // Stays 0 when the call returns normally. Only std::invalid_argument is caught, so an
    // exception of another type leaves this function and fails the test in its own way.
    int threw = 0;
    try {
        call();
    } catch (const std::invalid_argument& e) {
        threw = 1;
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
    int all = 0;
    // The minimum is 1 only if each rank threw. Ranks that threw and ranks that did not both get
    // here, so the reduction completes whenever the call itself came back on all of them.
    MPI_Allreduce(&threw, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    EXPECT_EQ(threw, 1) << "rank " << world_rank() << " did not throw";
    EXPECT_EQ(all, 1) << "some rank did not throw";
}

// The ranks can still transform together afterwards.
void expect_still_works()
{
    // A refused call must not leave messages or a half-finished collective behind; a following
    // transform on the same communicator would hang or give wrong bits if it did.
    FftWorkspace ws;
    check_2d({7, 13, 1}, Layout::same, latfft::forward, Values::random, ws);
}

// The defaults describe a valid call. Each test changes one field, on some or all ranks, so the
// exception can only come from that change.
struct Misuse2d {
    std::size_t n0 = 12, n1 = 10;
    int direction = latfft::forward;
    Layout layout = Layout::same;
    // Points added to or taken from this rank's span, relative to its slab of the 12 x 10 array.
    std::ptrdiff_t span_change = 0;
};

void expect_refused(const Misuse2d& call, const char* fragment)
{
    FftWorkspace ws;
    // The data is always the 12 x 10 slab, whatever sizes the call states, so this rank's span is
    // unaffected by a wrong n0 or n1.
    const std::vector<C> whole = complex_values(12 * 10, 99, Values::random);
    std::vector<C> local = slab(whole, 12, 10);
    local.resize(
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(local.size()) + call.span_change));
    const std::vector<C> before = local;
    expect_invalid_everywhere(
        [&] {
            latfft::mpi::fft_2d(MPI_COMM_WORLD, call.n0, call.n1, local, call.direction, ws,
                                call.layout);
        },
        fragment);
    // Compared on each rank, not just on rank 0: the ranks whose own arguments were fine must not
    // have started either.
    EXPECT_TRUE(same_bits(local, before)) << "the data was touched";
    expect_still_works();
}

// With a single rank this is rank 0 itself, so tests that change something on the last rank still
// change it there.
bool last_rank() { return world_rank() == world_size() - 1; }

TEST(Misuse, RanksDisagreeOnASize)
{
    Misuse2d call;
    call.n0 = last_rank() && world_size() > 1 ? 13 : 12;
    if (world_size() == 1) {
        call.n1 = 0;  // alone, a rank can only disagree with the supported sizes
        expect_refused(call, "n1 = 0");
        return;
    }
    // The same text is expected on every rank, including those that passed the correct 12.
    expect_refused(call, "disagree on n0");
}

TEST(Misuse, RanksDisagreeOnTheDirection)
{
    // world_size is the same everywhere, so either all ranks skip or none does, and no rank waits
    // for another.
    if (world_size() == 1) {
        GTEST_SKIP() << "needs two ranks";
    }
    Misuse2d call;
    call.direction = last_rank() ? latfft::backward : latfft::forward;
    expect_refused(call, "disagree on direction");
}

TEST(Misuse, RanksDisagreeOnTheLayout)
{
    if (world_size() == 1) {
        GTEST_SKIP() << "needs two ranks";
    }
    Misuse2d call;
    // Here rank 0 is the odd one out, where the size and direction tests use the last rank.
    call.layout = world_rank() == 0 ? Layout::transposed : Layout::same;
    expect_refused(call, "disagree on layout");
}

TEST(Misuse, OneRanksSpanHasTheWrongLength)
{
    Misuse2d call;
    // One extra point on one rank. The others have spans of the right length and are still
    // expected to throw, which they can do only after hearing of the mistake.
    call.span_change = last_rank() ? 1 : 0;
    expect_refused(call, "length");
}

TEST(Misuse, UnsupportedSizeOnEveryRank)
{
    Misuse2d call;
    call.n0 = 0;
    expect_refused(call, "n0 = 0");
}

TEST(Misuse, RanksCallDifferentTransforms)
{
    if (world_size() == 1) {
        GTEST_SKIP() << "needs two ranks";
    }
    FftWorkspace ws;
    // 6 x 4 x 2 and 6 x 8 both have 6 rows of 8 points, so the slabs are equally large and the
    // amount of data does not tell the two calls apart.
    std::vector<C> local(latfft::mpi::local_size_3d(6, 4, 2, MPI_COMM_WORLD));
    expect_invalid_everywhere(
        [&] {
            if (last_rank()) {
                latfft::mpi::fft_3d(MPI_COMM_WORLD, 6, 4, 2, local, latfft::forward, ws);
            } else {
                // A separate buffer, since these ranks make the 2D call; `local` is used on the
                // last rank only.
                std::vector<C> plane(latfft::mpi::local_size_2d(6, 8, MPI_COMM_WORLD));
                latfft::mpi::fft_2d(MPI_COMM_WORLD, 6, 8, plane, latfft::forward, ws);
            }
        },
        "disagree on the function");
    expect_still_works();
}

TEST(Misuse, RealArraysOverlapOnOneRank)
{
    FftWorkspace ws;
    // h = 4, so a line takes 6 doubles as real values and 8 as half spectrum. With 16 rows the
    // last rank has at least one on up to 16 ranks, and so has something to overlap.
    const std::size_t n0 = 16, n1 = 4, n2 = 6, h = n2 / 2 + 1;
    const auto rows = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);
    // Room for both; the last rank's spectrum starts inside its real values.
    std::vector<double> storage(rows.count * n1 * (n2 + 2 * h) + 2);
    // In doubles. The last rank's spectrum begins 2 doubles, one complex point, into the real
    // values; on the other ranks it begins right after them.
    const std::size_t offset = last_rank() ? 2 : rows.count * n1 * n2;
    const std::span<double> real(storage.data(), rows.count * n1 * n2);
    const std::span<C> half(reinterpret_cast<C*>(storage.data() + offset), rows.count * n1 * h);
    expect_invalid_everywhere(
        [&] { latfft::mpi::rfft_3d(MPI_COMM_WORLD, n0, n1, n2, real, half, ws); }, "overlap");
    expect_still_works();
}

// An MPI error (here, no communicator) comes back as MpiError with MPI's
// text, once the world's handler returns errors instead of aborting.
TEST(Misuse, MpiErrorsBecomeExceptions)
{
    // The default handler of MPI_COMM_WORLD aborts the whole job, and then there would be no
    // exception to catch.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    FftWorkspace ws;
    std::vector<C> local(4);
    try {
        latfft::mpi::fft_2d(MPI_COMM_NULL, 2, 2, local, latfft::forward, ws);
        ADD_FAILURE() << "no exception";
    } catch (const latfft::mpi::MpiError& e) {
        EXPECT_NE(e.code(), MPI_SUCCESS);
        std::array<char, MPI_MAX_ERROR_STRING> text{};
        int length = 0;
        MPI_Error_string(e.code(), text.data(), &length);
        // The message must contain the text MPI gives for this very code. `length` excludes the
        // terminating null, so the string is built from exactly the characters written.
        EXPECT_NE(std::string(e.what()).find(std::string(text.data(), length)), std::string::npos)
            << e.what();
    }
    // Put back for the tests that follow, where an unexpected MPI error should end the job instead
    // of becoming a return code.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_ARE_FATAL);
    expect_still_works();
}

// Failures of other ranks go to stderr with the rank; rank 0 prints the
// usual report.
class RankFailures : public ::testing::EmptyTestEventListener {
public:
    explicit RankFailures(int rank) : rank_(rank) {}
    // Called for each reported assertion result, successes included, hence the filter.
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.failed()) {
            std::fprintf(stderr, "[rank %d] %s:%d: %s\n", rank_, result.file_name(),
                         result.line_number(), result.summary());
        }
    }

private:
    int rank_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before world_rank and before any test, since all of them use MPI_COMM_WORLD.
    MPI_Init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rank = world_rank();
    if (rank != 0) {
        auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
        // Release hands the printer over to the caller, who must delete it. Append does the
        // opposite: GoogleTest then owns the new listener and deletes it.
        delete listeners.Release(listeners.default_result_printer());
        listeners.Append(new RankFailures(rank));
    }
    // Each rank runs the whole program, so all must have the same filter and test order; a test
    // run on some ranks only would block in its first collective call.
    const int result = RUN_ALL_TESTS();
    // The workspaces are local to the tests and are gone by now, so no destructor of theirs runs
    // after MPI has shut down.
    MPI_Finalize();
    // Each process returns its own result, so a failure seen only on one rank still gives that
    // process a nonzero exit code.
    return result;
}
