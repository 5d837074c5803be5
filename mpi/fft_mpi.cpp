// The distributed transforms: local line passes with the single-machine
// transforms, and transposes between the two slab distributions with one
// MPI_Alltoallv each. The order of the line operations is the one
// fft_mpi.hpp states; nothing here does arithmetic on the points.
#include "mpi/fft_mpi.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fft/nd.hpp"
#include "fft/real_fft.hpp"
#include "mpi/lines_detail.hpp"

namespace latfft::mpi {

using C = std::complex<double>;

namespace {

[[noreturn]] void throw_mpi(const char* function, const char* call, int code)
{
    std::array<char, MPI_MAX_ERROR_STRING> text{};
    int length = 0;
    if (MPI_Error_string(code, text.data(), &length) != MPI_SUCCESS) {
        length = 0;
    }
    throw MpiError(std::string("latfft::mpi::") + function + ": " + call +
                       " failed: " + std::string(text.data(), static_cast<std::size_t>(length)),
                   code);
}

void check_code(int code, const char* function, const char* call)
{
    if (code != MPI_SUCCESS) {
        throw_mpi(function, call, code);
    }
}

Rows share(std::size_t n, std::size_t ranks, std::size_t rank)
{
    const std::size_t base = n / ranks;
    const std::size_t extra = n % ranks;
    return {rank * base + std::min(rank, extra), base + (rank < extra ? 1 : 0)};
}

// A duplicate of the caller's communicator that returns errors instead of
// aborting, so that they become exceptions; freed when the call ends. The
// caller's communicator and its error handler are left as they are.
class Comm {
public:
    Comm(MPI_Comm user, const char* function) : function_(function)
    {
        check_code(MPI_Comm_dup(user, &comm_), function, "MPI_Comm_dup");
        const int code = MPI_Comm_set_errhandler(comm_, MPI_ERRORS_RETURN);
        int rank_value = 0;
        int size_value = 1;
        if (code == MPI_SUCCESS) {
            check_code(MPI_Comm_rank(comm_, &rank_value), function, "MPI_Comm_rank");
            check_code(MPI_Comm_size(comm_, &size_value), function, "MPI_Comm_size");
        } else {
            MPI_Comm_free(&comm_);
            throw_mpi(function, "MPI_Comm_set_errhandler", code);
        }
        rank_ = static_cast<std::size_t>(rank_value);
        ranks_ = static_cast<std::size_t>(size_value);
    }
    ~Comm() { MPI_Comm_free(&comm_); }
    Comm(const Comm&) = delete;
    Comm& operator=(const Comm&) = delete;

    MPI_Comm get() const { return comm_; }
    std::size_t rank() const { return rank_; }
    std::size_t ranks() const { return ranks_; }
    const char* function() const { return function_; }
    void check(int code, const char* call) const { check_code(code, function_, call); }

private:
    MPI_Comm comm_ = MPI_COMM_NULL;
    std::size_t rank_ = 0, ranks_ = 1;
    const char* function_;
};

// The send and receive buffers of the exchanges and a working array, per
// calling thread; they only grow.
struct Scratch {
    std::vector<C> send, receive, work, lines;
};

C* grown(std::vector<C>& v, std::size_t points)
{
    if (v.size() < points) {
        v.resize(points);
    }
    return v.data();
}

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// ---- the collective parameter check

enum class Op : long long { fft_2d = 1, fft_3d, rfft_3d, irfft_3d };

constexpr std::size_t engine_limit = std::size_t{1} << 29;  // powers of two
constexpr std::size_t any_limit = std::size_t{1} << 28;     // other lengths

bool power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Empty when n points can be transformed (real values when `real`).
std::string size_problem(const char* name, std::size_t n, bool real)
{
    const std::size_t pow2_limit = real ? 2 * engine_limit : engine_limit;
    if ((power_of_two(n) && n <= pow2_limit) || (n != 0 && n <= any_limit)) {
        return {};
    }
    return std::string(name) + " = " + std::to_string(n) +
           " is not supported (1 to 2^28, or a power of two up to 2^" + (real ? "30" : "29") + ")";
}

struct Call {
    Op op;
    std::size_t n0, n1, n2;  // n2 = 1 in 2D
    int direction;
    Layout layout;
};

long long clamp(std::size_t n)
{
    return n > static_cast<std::size_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(n);
}

// Whether a * b * c fits a std::size_t (and then stores it in `product`).
bool product_fits(std::size_t a, std::size_t b, std::size_t c, std::size_t& product)
{
    if (a != 0 && b > SIZE_MAX / a) {
        return false;
    }
    const std::size_t ab = a * b;
    if (ab != 0 && c > SIZE_MAX / ab) {
        return false;
    }
    product = ab * c;
    return true;
}

// Checks the call on every rank with one allreduce: the parameters must
// agree, be supported, and every rank's span(s) must have the length
// `wanted` (a local problem is described in `span_problem`). Throws
// std::invalid_argument on every rank if any of that fails on any rank.
void check_call(const Comm& comm, const Call& call, std::size_t n2_real,
                const std::string& span_problem)
{
    // What the ranks must agree on, then each negated: one MPI_MAX gives
    // both the largest and the smallest value of each.
    const std::array<long long, 6> mine = {static_cast<long long>(call.op),
                                           clamp(call.n0),
                                           clamp(call.n1),
                                           clamp(n2_real),
                                           call.direction < 0 ? -1 : 1,
                                           static_cast<long long>(call.layout)};
    constexpr std::size_t k = mine.size();
    std::array<long long, 2 * k + 2> v{};
    for (std::size_t i = 0; i < k; ++i) {
        v[i] = mine[i];
        v[k + i] = -mine[i];
    }
    const bool bad_span = !span_problem.empty();
    const auto rank = static_cast<long long>(comm.rank());
    v[2 * k] = bad_span ? 1 : 0;                  // whether any rank's span is wrong
    v[2 * k + 1] = bad_span ? -rank : LLONG_MIN;  // minus the first such rank
    comm.check(MPI_Allreduce(MPI_IN_PLACE, v.data(), static_cast<int>(v.size()), MPI_LONG_LONG,
                             MPI_MAX, comm.get()),
               "MPI_Allreduce");

    const std::string prefix = std::string("latfft::mpi::") + comm.function() + ": ";
    static constexpr std::array<const char*, k> names = {"the function", "n0",        "n1",
                                                         "n2",           "direction", "layout"};
    for (std::size_t i = 0; i < k; ++i) {
        if (v[i] != -v[k + i]) {
            throw std::invalid_argument(prefix + "the ranks disagree on " + names[i] +
                                        " (this rank: " + std::to_string(mine[i]) + ", values " +
                                        std::to_string(-v[k + i]) + " to " + std::to_string(v[i]) +
                                        ")");
        }
    }
    // The sizes agree, so every rank finds the same problem here.
    const bool real = call.op == Op::rfft_3d || call.op == Op::irfft_3d;
    const bool three_d = call.op != Op::fft_2d;
    std::string problem = size_problem("n0", call.n0, false);
    if (problem.empty()) {
        problem = size_problem("n1", call.n1, false);
    }
    if (problem.empty() && three_d) {
        problem = size_problem("n2", n2_real, real);
    }
    std::size_t total = 0;
    if (problem.empty() && !product_fits(call.n0, call.n1, call.n2, total)) {
        problem = "n0 * n1 * n2 overflows";
    }
    if (problem.empty()) {
        // The exchanges count in ints, in units of n2 points (one point in
        // 2D); the largest slab of either distribution is the one of rank 0.
        const std::size_t ranks = comm.ranks();
        const std::size_t rows0 = (call.n0 + ranks - 1) / ranks;
        const std::size_t rows1 = (call.n1 + ranks - 1) / ranks;
        if (rows0 > static_cast<std::size_t>(INT_MAX) / call.n1 ||
            rows1 > static_cast<std::size_t>(INT_MAX) / call.n0) {
            problem = "a slab of " + std::to_string(std::max(rows0 * call.n1, rows1 * call.n0)) +
                      " units is too large for one exchange (at most 2^31 - 1; use more ranks)";
        }
    }
    if (!problem.empty()) {
        throw std::invalid_argument(prefix + problem);
    }
    if (v[2 * k] != 0) {
        throw std::invalid_argument(
            prefix + (bad_span ? span_problem
                               : "the arrays of rank " + std::to_string(-v[2 * k + 1]) +
                                     " are refused: wrong length or overlapping (its own "
                                     "exception says which)"));
    }
}

std::string length_problem(const char* what, std::size_t have, std::size_t want)
{
    if (have == want) {
        return {};
    }
    return std::string(what) + " has the wrong length on this rank: it holds " +
           std::to_string(have) + " values, " + std::to_string(want) + " needed";
}

// a * b * c, saturating instead of overflowing (a saturated size is refused
// by the size check before it matters).
std::size_t saturated(std::size_t a, std::size_t b, std::size_t c)
{
    std::size_t p = 0;
    return product_fits(a, b, c, p) ? p : SIZE_MAX;
}

// ---- transposes

// The n x n x m array at x becomes its transpose in place ([i][j][k] and
// [j][i][k] swap): one pass over the points. Single points (m = 1) go tile
// by tile through two small buffers, so that neither tile is read at the
// large stride of the other; runs of m > 1 points are swapped as they are.
void transpose_square_in_place(C* x, std::size_t n, std::size_t m)
{
    constexpr std::size_t tile = 4;
    if (m > 1) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                std::swap_ranges(x + (i * n + j) * m, x + (i * n + j + 1) * m, x + (j * n + i) * m);
            }
        }
        return;
    }
    // Whole tiles, each pair of them through two buffers (fixed bounds, so
    // that the copies unroll), then the points of the edge rows and columns.
    const std::size_t whole = n - n % tile;
    std::array<std::array<C, tile>, tile> a{}, b{};
    for (std::size_t i0 = 0; i0 < whole; i0 += tile) {
        for (std::size_t j0 = i0; j0 < whole; j0 += tile) {
            for (std::size_t i = 0; i < tile; ++i) {
                for (std::size_t j = 0; j < tile; ++j) {
                    a[i][j] = x[(i0 + i) * n + j0 + j];
                }
            }
            for (std::size_t j = 0; j < tile; ++j) {
                for (std::size_t i = 0; i < tile; ++i) {
                    b[j][i] = x[(j0 + j) * n + i0 + i];
                }
            }
            for (std::size_t i = 0; i < tile; ++i) {
                for (std::size_t j = 0; j < tile; ++j) {
                    x[(i0 + i) * n + j0 + j] = b[j][i];
                }
            }
            for (std::size_t j = 0; j < tile; ++j) {
                for (std::size_t i = 0; i < tile; ++i) {
                    x[(j0 + j) * n + i0 + i] = a[i][j];
                }
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = std::max(whole, i + 1); j < n; ++j) {
            std::swap(x[i * n + j], x[j * n + i]);
        }
    }
}

// The blocks of an exchange that turns the a x b x m array distributed
// along a into the b x a x m array distributed along b, in units of m points:
// to rank q go my rows' columns that q owns (in the order row, column), and
// from q come its rows' columns that I own. The rank's own block is not
// exchanged (its counts are 0): it goes straight into the receive buffer.
struct Blocks {
    std::vector<int> send_counts, send_displs, receive_counts, receive_displs;

    Blocks(const Comm& comm, std::size_t a, std::size_t b)
        : send_counts(comm.ranks()), send_displs(comm.ranks()), receive_counts(comm.ranks()),
          receive_displs(comm.ranks())
    {
        const Rows mine_a = share(a, comm.ranks(), comm.rank());
        const Rows mine_b = share(b, comm.ranks(), comm.rank());
        for (std::size_t q = 0; q < comm.ranks(); ++q) {
            const Rows qa = share(a, comm.ranks(), q);
            const Rows qb = share(b, comm.ranks(), q);
            send_counts[q] = static_cast<int>(mine_a.count * qb.count);
            send_displs[q] = static_cast<int>(mine_a.count * qb.first);
            receive_counts[q] = static_cast<int>(qa.count * mine_b.count);
            receive_displs[q] = static_cast<int>(qa.first * mine_b.count);
        }
        send_counts[comm.rank()] = 0;
        receive_counts[comm.rank()] = 0;
    }

    // Where the block for rank q goes: the send buffer, or for this rank
    // the receive buffer.
    C* out(const Comm& comm, std::size_t q, C* send, C* receive, std::size_t m) const
    {
        return q == comm.rank() ? receive + static_cast<std::size_t>(receive_displs[q]) * m
                                : send + static_cast<std::size_t>(send_displs[q]) * m;
    }
};

// The exchange itself: one MPI_Alltoallv in units of m points.
void exchange(const Comm& comm, const Blocks& blocks, const C* send, C* receive, std::size_t m)
{
    if (comm.ranks() == 1) {
        return;
    }
    MPI_Datatype unit = MPI_DATATYPE_NULL;
    comm.check(MPI_Type_contiguous(static_cast<int>(2 * m), MPI_DOUBLE, &unit),
               "MPI_Type_contiguous");
    int code = MPI_Type_commit(&unit);
    if (code == MPI_SUCCESS) {
        code = MPI_Alltoallv(send, blocks.send_counts.data(), blocks.send_displs.data(), unit,
                             receive, blocks.receive_counts.data(), blocks.receive_displs.data(),
                             unit, comm.get());
    }
    MPI_Type_free(&unit);
    comm.check(code, "MPI_Alltoallv");
}

// The received blocks (from rank p: its rows i, for each of my columns j, in
// the order i, j) into the b x a x m layout at dst.
void unpack(const Comm& comm, const Blocks& blocks, const C* receive, C* dst, std::size_t a,
            std::size_t b, std::size_t m)
{
    const Rows mine_b = share(b, comm.ranks(), comm.rank());
    constexpr std::size_t tile = 8;
    for (std::size_t p = 0; p < comm.ranks(); ++p) {
        const Rows pa = share(a, comm.ranks(), p);
        const C* in = receive + static_cast<std::size_t>(blocks.receive_displs[p]) * m;
        for (std::size_t i0 = 0; i0 < pa.count; i0 += tile) {
            const std::size_t i1 = std::min(pa.count, i0 + tile);
            for (std::size_t j = 0; j < mine_b.count; ++j) {
                for (std::size_t i = i0; i < i1; ++i) {
                    std::copy_n(in + (i * mine_b.count + j) * m, m,
                                dst + (j * a + pa.first + i) * m);
                }
            }
        }
    }
}

// Packs the a x b x m slab at src for the exchange of `blocks`, exchanges,
// and returns the receive buffer.
C* pack_and_exchange(const Comm& comm, const Blocks& blocks, const C* src, std::size_t a,
                     std::size_t b, std::size_t m)
{
    const std::size_t ranks = comm.ranks();
    const Rows mine_a = share(a, ranks, comm.rank());
    const Rows mine_b = share(b, ranks, comm.rank());
    Scratch& s = scratch();
    C* send = grown(s.send, mine_a.count * b * m);
    C* receive = grown(s.receive, mine_b.count * a * m);
    for (std::size_t q = 0; q < ranks; ++q) {
        const Rows qb = share(b, ranks, q);
        C* out = blocks.out(comm, q, send, receive, m);
        const std::size_t run = qb.count * m;
        for (std::size_t i = 0; i < mine_a.count; ++i) {
            std::copy_n(src + (i * b + qb.first) * m, run, out + i * run);
        }
    }
    exchange(comm, blocks, send, receive, m);
    return receive;
}

// The a x b x m array distributed along a (this rank holding rows
// share(a).count x b x m at src) becomes the b x a x m array distributed along
// b (share(b).count x a x m at dst): dst[j][i][k] = src[i][j][k]. src and dst
// may be the same array, sized for both.
void transpose(const Comm& comm, const C* src, C* dst, std::size_t a, std::size_t b, std::size_t m)
{
    if (comm.ranks() == 1 && a == b && src == dst) {
        transpose_square_in_place(dst, a, m);
        return;
    }
    const Blocks blocks(comm, a, b);
    const C* receive = pack_and_exchange(comm, blocks, src, a, b, m);
    unpack(comm, blocks, receive, dst, a, b, m);
}

// The 2D column pass between the two exchanges of Layout::same, without a
// pass of its own over memory: my columns of the n0 x n1 array arrive
// (`to_columns` blocks at `receive`), a few at a time are gathered into
// contiguous lines, transformed there, and written straight into the blocks
// of the exchange `to_rows` (the send buffer, and this rank's own block in
// `back_receive`).
void fused_columns(const Comm& comm, const Blocks& to_columns, const C* receive, std::size_t n0,
                   std::size_t n1, int direction, detail::LineKind kind, FftWorkspace& ws,
                   const Blocks& to_rows, C* send, C* back_receive)
{
    const std::size_t ranks = comm.ranks();
    const Rows mine1 = share(n1, ranks, comm.rank());
    // Enough lines at a time for the line batches to fill their vectors, few
    // enough to stay in L2.
    const std::size_t group =
        std::max<std::size_t>(8, std::min<std::size_t>(64, (std::size_t{1} << 15) / n0));
    C* lines = grown(scratch().lines, group * n0);
    for (std::size_t j0 = 0; j0 < mine1.count; j0 += group) {
        const std::size_t width = std::min(group, mine1.count - j0);
        for (std::size_t p = 0; p < ranks; ++p) {
            const Rows p0 = share(n0, ranks, p);
            const C* in = receive + to_columns.receive_displs[p];
            for (std::size_t i = 0; i < p0.count; ++i) {
                const C* row = in + i * mine1.count + j0;
                for (std::size_t c = 0; c < width; ++c) {
                    lines[c * n0 + p0.first + i] = row[c];
                }
            }
        }
        detail::transform_rows(lines, width, n0, direction, kind, ws);
        // The exchange back turns my n1-rows (columns) into n0-rows: rank p
        // gets, of each of my columns, its rows' points.
        for (std::size_t p = 0; p < ranks; ++p) {
            const Rows p0 = share(n0, ranks, p);
            C* out = to_rows.out(comm, p, send, back_receive, 1);
            for (std::size_t c = 0; c < width; ++c) {
                std::copy_n(lines + c * n0 + p0.first, p0.count, out + (j0 + c) * p0.count);
            }
        }
    }
}

}  // namespace

Rows local_rows(std::size_t n0, MPI_Comm comm)
{
    int rank = 0;
    int size = 1;
    check_code(MPI_Comm_rank(comm, &rank), "local_rows", "MPI_Comm_rank");
    check_code(MPI_Comm_size(comm, &size), "local_rows", "MPI_Comm_size");
    return share(n0, static_cast<std::size_t>(size), static_cast<std::size_t>(rank));
}

std::size_t local_size_3d(std::size_t n0, std::size_t n1, std::size_t n2, MPI_Comm comm,
                          Layout layout)
{
    const std::size_t in = saturated(local_rows(n0, comm).count, n1, n2);
    if (layout == Layout::same) {
        return in;
    }
    return std::max(in, saturated(local_rows(n1, comm).count, n0, n2));
}

std::size_t local_size_2d(std::size_t n0, std::size_t n1, MPI_Comm comm, Layout layout)
{
    return local_size_3d(n0, n1, 1, comm, layout);
}

void fft_2d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::span<C> local, int direction,
            FftWorkspace& ws, Layout layout)
{
    const Comm dup(comm, "fft_2d");
    const Rows rows0 = share(n0, dup.ranks(), dup.rank());
    const Rows rows1 = share(n1, dup.ranks(), dup.rank());
    std::size_t want = saturated(rows0.count, n1, 1);
    if (layout == Layout::transposed) {
        want = std::max(want, saturated(rows1.count, n0, 1));
    }
    check_call(dup, {Op::fft_2d, n0, n1, 1, direction, layout}, 1,
               length_problem("the span", local.size(), want));

    if (dup.ranks() == 1) {
        // The same passes without an exchange; the transposed layout is then
        // one local transpose (in place when n0 = n1).
        latfft::fft_2d(local.first(n0 * n1), n0, n1, direction, ws);
        if (layout == Layout::transposed) {
            transpose(dup, local.data(), local.data(), n0, n1, 1);
        }
        return;
    }
    const detail::LineKind kind = power_of_two(n0) && power_of_two(n1) ? detail::LineKind::engine_2d
                                                                       : detail::LineKind::one_d;
    detail::transform_rows(local.data(), rows0.count, n1, direction, kind, ws);
    if (layout == Layout::transposed) {
        // The columns as rows of the transposed array, in `local`.
        transpose(dup, local.data(), local.data(), n0, n1, 1);
        detail::transform_rows(local.data(), rows1.count, n0, direction, kind, ws);
        return;
    }
    const Blocks to_columns(dup, n0, n1);
    const C* receive = pack_and_exchange(dup, to_columns, local.data(), n0, n1, 1);
    // The columns go straight into the exchange back; its receive buffer is
    // the working array (the forward one is still being read).
    const Blocks to_rows(dup, n1, n0);
    C* send = grown(scratch().send, rows1.count * n0);
    C* back_receive = grown(scratch().work, rows0.count * n1);
    fused_columns(dup, to_columns, receive, n0, n1, direction, kind, ws, to_rows, send,
                  back_receive);
    exchange(dup, to_rows, send, back_receive, 1);
    unpack(dup, to_rows, back_receive, local.data(), n1, n0, 1);
}

void fft_3d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::size_t n2, std::span<C> local,
            int direction, FftWorkspace& ws, Layout layout)
{
    const Comm dup(comm, "fft_3d");
    const Rows rows0 = share(n0, dup.ranks(), dup.rank());
    const Rows rows1 = share(n1, dup.ranks(), dup.rank());
    std::size_t want = saturated(rows0.count, n1, n2);
    if (layout == Layout::transposed) {
        want = std::max(want, saturated(rows1.count, n0, n2));
    }
    check_call(dup, {Op::fft_3d, n0, n1, n2, direction, layout}, n2,
               length_problem("the span", local.size(), want));

    if (dup.ranks() == 1) {
        const std::array<std::size_t, 3> shape = {n0, n1, n2};
        latfft::fft_nd(local.first(n0 * n1 * n2), shape, direction, ws);  // no exchange
        if (layout == Layout::transposed) {
            transpose(dup, local.data(), local.data(), n0, n1, n2);
        }
        return;
    }
    detail::transform_planes(local.data(), rows0.count, n1, n2, direction, ws);
    if (n0 == 1 && layout == Layout::same) {
        return;
    }
    const bool same = layout == Layout::same;
    C* lines = same ? grown(scratch().work, rows1.count * n0 * n2) : local.data();
    transpose(dup, local.data(), lines, n0, n1, n2);
    detail::transform_columns(lines, rows1.count, n0, n2, direction, ws);
    if (same) {
        transpose(dup, lines, local.data(), n1, n0, n2);
    }
}

namespace {
bool overlap(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return a_bytes != 0 && b_bytes != 0 && x < y + b_bytes && y < x + a_bytes;
}

// The local problem with a real array and a half-spectrum array, if any.
std::string real_spans_problem(std::span<const double> real, std::size_t real_want,
                               std::span<const C> half, std::size_t half_want)
{
    std::string problem = length_problem("the real array", real.size(), real_want);
    if (problem.empty()) {
        problem = length_problem("the complex array", half.size(), half_want);
    }
    if (problem.empty() &&
        overlap(real.data(), real.size_bytes(), half.data(), half.size_bytes())) {
        problem = "the real and the complex arrays overlap on this rank";
    }
    return problem;
}
}  // namespace

void rfft_3d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::size_t n2,
             std::span<const double> in, std::span<C> out, FftWorkspace& ws, Layout layout)
{
    const Comm dup(comm, "rfft_3d");
    const std::size_t h = n2 / 2 + 1;
    const Rows rows0 = share(n0, dup.ranks(), dup.rank());
    const Rows rows1 = share(n1, dup.ranks(), dup.rank());
    const std::size_t out_want =
        layout == Layout::same ? saturated(rows0.count, n1, h) : saturated(rows1.count, n0, h);
    check_call(dup, {Op::rfft_3d, n0, n1, h, forward, layout}, n2,
               real_spans_problem(in, saturated(rows0.count, n1, n2), out, out_want));

    const std::size_t plane = n1 * h;
    const bool same = layout == Layout::same;
    // The planes go to `out` when it keeps their distribution.
    if (same && dup.ranks() == 1) {
        const std::array<std::size_t, 3> shape = {n0, n1, n2};
        latfft::rfft_nd(in, out, shape, ws);
        return;
    }
    C* planes = same ? out.data() : grown(scratch().work, rows0.count * plane);
    detail::rfft_planes(in.data(), planes, rows0.count, n1, n2, ws);
    if (same && n0 == 1) {
        return;
    }
    C* lines = same ? grown(scratch().work, rows1.count * n0 * h) : out.data();
    transpose(dup, planes, lines, n0, n1, h);
    detail::transform_columns(lines, rows1.count, n0, h, forward, ws);
    if (same) {
        transpose(dup, lines, out.data(), n1, n0, h);
    }
}

void irfft_3d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::size_t n2, std::span<const C> in,
              std::span<double> out, FftWorkspace& ws, Layout layout)
{
    const Comm dup(comm, "irfft_3d");
    const std::size_t h = n2 / 2 + 1;
    const Rows rows0 = share(n0, dup.ranks(), dup.rank());
    const Rows rows1 = share(n1, dup.ranks(), dup.rank());
    const bool same = layout == Layout::same;
    const std::size_t in_want =
        same ? saturated(rows0.count, n1, h) : saturated(rows1.count, n0, h);
    check_call(dup, {Op::irfft_3d, n0, n1, h, backward, layout}, n2,
               real_spans_problem(out, saturated(rows0.count, n1, n2), in, in_want));

    if (same && dup.ranks() == 1) {
        const std::array<std::size_t, 3> shape = {n0, n1, n2};
        latfft::irfft_nd(in, out, shape, ws);
        return;
    }
    const std::size_t plane = n1 * h;
    const C* planes = in.data();
    if (n0 > 1 || !same) {
        // The lines along the first dimension, then the planes, in a working
        // array sized for both distributions.
        C* work = grown(scratch().work, std::max(rows0.count * plane, rows1.count * n0 * h));
        if (same) {
            transpose(dup, in.data(), work, n0, n1, h);
        } else {
            std::copy_n(in.data(), in.size(), work);
        }
        detail::transform_columns(work, rows1.count, n0, h, backward, ws);
        transpose(dup, work, work, n1, n0, h);
        planes = work;
    }
    detail::irfft_planes(planes, out.data(), rows0.count, n1, n2, ws);
}

}  // namespace latfft::mpi
