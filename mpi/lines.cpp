// The local passes. Lines go to the engine's line batches under fft_axis
// (fft/lines_detail.hpp), which give each line the bits of fft, or of fft_2d
// of that line alone as a 1 x length matrix, on the workspace's threads.
// Planes go through the public fft_2d / rfft_2d / irfft_2d; with several
// threads they are cut into one run per thread, each thread with its own
// workspace (the caller's for the first run): which thread transforms a plane
// changes nothing in it.
#include "mpi/lines_detail.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "fft/lines_detail.hpp"
#include "fft/real_fft.hpp"
#include "fft/thread_pool.hpp"

namespace latfft::mpi::detail {

using C = std::complex<double>;

namespace {

// Below this many points per thread, a pass stays on the calling thread.
constexpr std::size_t points_per_thread = std::size_t{1} << 13;

// The workspace of one thread of a pass after the first.
struct Helper {
    FftWorkspace ws;
};

// The threads of the passes and their helpers, per thread that calls the
// distributed transforms; made on first use with more than one thread.
struct Team {
    std::unique_ptr<latfft::detail::ThreadPool> pool;
    std::vector<Helper> helpers;
};

Team& team(int threads)
{
    thread_local Team t;
    const auto count = static_cast<std::size_t>(threads);
    if (threads > 1 && (!t.pool || t.pool->threads() != threads)) {
        t.pool.reset();
        t.pool = std::make_unique<latfft::detail::ThreadPool>(threads);
    }
    if (t.helpers.size() < count) {
        t.helpers.resize(count);
    }
    return t;
}

// body(begin, end, ws) over [0, items) cut into runs, one per thread.
template <class Body>
void for_runs(std::size_t items, std::size_t points_per_item, FftWorkspace& ws, const Body& body)
{
    const std::size_t by_size =
        std::max<std::size_t>(1, items * points_per_item / points_per_thread);
    const std::size_t threads = std::min({static_cast<std::size_t>(ws.threads()), items, by_size});
    Team& t = team(threads > 1 ? ws.threads() : 1);
    if (threads <= 1) {
        body(std::size_t{0}, items, ws);
        return;
    }
    auto run = [&](int i) {
        const auto part = static_cast<std::size_t>(i);
        const std::size_t begin = items * part / threads;
        const std::size_t end = items * (part + 1) / threads;
        body(begin, end, part == 0 ? ws : t.helpers[part].ws);
    };
    using Run = decltype(run);
    t.pool->run(
        static_cast<int>(threads),
        [](const void* context, int i) { (*static_cast<const Run*>(context))(i); }, &run);
}

}  // namespace

void transform_rows(C* x, std::size_t lines, std::size_t length, int direction, LineKind kind,
                    FftWorkspace& ws)
{
    if (lines == 0 || length < 2) {
        return;  // a one-point transform is the identity
    }
    if (kind == LineKind::engine_2d) {
        latfft::detail::transform_lines_2d(x, length, lines, direction, ws);
    } else {
        latfft::detail::transform_lines(x, length, lines, direction, ws);
    }
}

void transform_columns(C* x, std::size_t blocks, std::size_t length, std::size_t stride,
                       int direction, FftWorkspace& ws)
{
    if (blocks == 0 || stride == 0 || length < 2) {
        return;
    }
    latfft::detail::transform_strided_lines(x, blocks, length, stride, direction, ws);
}

void transform_planes(C* x, std::size_t planes, std::size_t n1, std::size_t n2, int direction,
                      FftWorkspace& ws)
{
    const std::size_t plane = n1 * n2;
    for_runs(planes, plane, ws, [&](std::size_t begin, std::size_t end, FftWorkspace& w) {
        for (std::size_t p = begin; p < end; ++p) {
            latfft::fft_2d({x + p * plane, plane}, n1, n2, direction, w);
        }
    });
}

void rfft_planes(const double* in, C* out, std::size_t planes, std::size_t n1, std::size_t n2,
                 FftWorkspace& ws)
{
    const std::size_t real_plane = n1 * n2;
    const std::size_t plane = n1 * (n2 / 2 + 1);
    for_runs(planes, plane, ws, [&](std::size_t begin, std::size_t end, FftWorkspace& w) {
        for (std::size_t p = begin; p < end; ++p) {
            latfft::rfft_2d({in + p * real_plane, real_plane}, n1, n2, {out + p * plane, plane}, w);
        }
    });
}

void irfft_planes(const C* in, double* out, std::size_t planes, std::size_t n1, std::size_t n2,
                  FftWorkspace& ws)
{
    const std::size_t real_plane = n1 * n2;
    const std::size_t plane = n1 * (n2 / 2 + 1);
    for_runs(planes, plane, ws, [&](std::size_t begin, std::size_t end, FftWorkspace& w) {
        for (std::size_t p = begin; p < end; ++p) {
            latfft::irfft_2d({in + p * plane, plane}, n1, n2, {out + p * real_plane, real_plane},
                             w);
        }
    });
}

}  // namespace latfft::mpi::detail
