// The line passes. Each line goes through the public single-machine
// transform for it (latfft::fft, or latfft::fft_2d of a 1 x length matrix),
// so its operations are exactly those; lines along a strided axis are first
// copied, a few at a time, into contiguous working points. With several
// threads the lines are cut into one run per thread, each thread with its own
// workspace (the caller's for the first run): which thread transforms a line
// changes nothing in it.
#include "mpi/lines_detail.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "fft/real_fft.hpp"
#include "fft/thread_pool.hpp"

namespace latfft::mpi::detail {

using C = std::complex<double>;

namespace {

// Strided lines are copied this many at a time: four points fill a cache
// line, and eight lines of up to 2^13 points stay within L2.
constexpr std::size_t lines_per_copy = 8;

// Below this many points per thread, a pass stays on the calling thread.
constexpr std::size_t points_per_thread = std::size_t{1} << 13;

// What one thread of a pass uses besides the points.
struct Helper {
    FftWorkspace ws;        // for the threads after the first
    std::vector<C> copies;  // lines_per_copy lines of a strided pass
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

// body(begin, end, ws, helper) over [0, items) cut into runs, one per thread.
template <class Body>
void for_runs(std::size_t items, std::size_t points_per_item, FftWorkspace& ws, const Body& body)
{
    const std::size_t by_size =
        std::max<std::size_t>(1, items * points_per_item / points_per_thread);
    const std::size_t threads = std::min({static_cast<std::size_t>(ws.threads()), items, by_size});
    Team& t = team(threads > 1 ? ws.threads() : 1);
    if (threads <= 1) {
        body(std::size_t{0}, items, ws, t.helpers[0]);
        return;
    }
    auto run = [&](int i) {
        const auto part = static_cast<std::size_t>(i);
        const std::size_t begin = items * part / threads;
        const std::size_t end = items * (part + 1) / threads;
        Helper& h = t.helpers[part];
        body(begin, end, part == 0 ? ws : h.ws, h);
    };
    using Run = decltype(run);
    t.pool->run(
        static_cast<int>(threads),
        [](const void* context, int i) { (*static_cast<const Run*>(context))(i); }, &run);
}

void transform_line(C* line, std::size_t length, int direction, LineKind kind, FftWorkspace& ws)
{
    const std::span<C> points(line, length);
    if (kind == LineKind::engine_2d) {
        latfft::fft_2d(points, 1, length, direction, ws);
    } else {
        latfft::fft(points, direction, ws);
    }
}

}  // namespace

void transform_rows(C* x, std::size_t lines, std::size_t length, int direction, LineKind kind,
                    FftWorkspace& ws)
{
    if (length < 2) {
        return;  // a one-point transform is the identity
    }
    for_runs(lines, length, ws,
             [&](std::size_t begin, std::size_t end, FftWorkspace& w, Helper& /*unused*/) {
                 for (std::size_t l = begin; l < end; ++l) {
                     transform_line(x + l * length, length, direction, kind, w);
                 }
             });
}

void transform_columns(C* x, std::size_t blocks, std::size_t length, std::size_t stride,
                       int direction, FftWorkspace& ws)
{
    if (length < 2) {
        return;
    }
    // Items are groups of up to lines_per_copy neighbouring columns of one block.
    const std::size_t groups_per_block = (stride + lines_per_copy - 1) / lines_per_copy;
    for_runs(blocks * groups_per_block, lines_per_copy * length, ws,
             [&](std::size_t begin, std::size_t end, FftWorkspace& w, Helper& h) {
                 if (h.copies.size() < lines_per_copy * length) {
                     h.copies.resize(lines_per_copy * length);
                 }
                 C* copies = h.copies.data();
                 for (std::size_t g = begin; g < end; ++g) {
                     C* block = x + (g / groups_per_block) * length * stride;
                     const std::size_t c0 = (g % groups_per_block) * lines_per_copy;
                     const std::size_t width = std::min(lines_per_copy, stride - c0);
                     for (std::size_t i = 0; i < length; ++i) {
                         const C* row = block + i * stride + c0;
                         for (std::size_t c = 0; c < width; ++c) {
                             copies[c * length + i] = row[c];
                         }
                     }
                     for (std::size_t c = 0; c < width; ++c) {
                         transform_line(copies + c * length, length, direction, LineKind::one_d, w);
                     }
                     for (std::size_t i = 0; i < length; ++i) {
                         C* row = block + i * stride + c0;
                         for (std::size_t c = 0; c < width; ++c) {
                             row[c] = copies[c * length + i];
                         }
                     }
                 }
             });
}

void transform_planes(C* x, std::size_t planes, std::size_t n1, std::size_t n2, int direction,
                      FftWorkspace& ws)
{
    const std::size_t plane = n1 * n2;
    for_runs(planes, plane, ws,
             [&](std::size_t begin, std::size_t end, FftWorkspace& w, Helper& /*unused*/) {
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
    for_runs(planes, plane, ws,
             [&](std::size_t begin, std::size_t end, FftWorkspace& w, Helper& /*unused*/) {
                 for (std::size_t p = begin; p < end; ++p) {
                     latfft::rfft_2d({in + p * real_plane, real_plane}, n1, n2,
                                     {out + p * plane, plane}, w);
                 }
             });
}

void irfft_planes(const C* in, double* out, std::size_t planes, std::size_t n1, std::size_t n2,
                  FftWorkspace& ws)
{
    const std::size_t real_plane = n1 * n2;
    const std::size_t plane = n1 * (n2 / 2 + 1);
    for_runs(planes, plane, ws,
             [&](std::size_t begin, std::size_t end, FftWorkspace& w, Helper& /*unused*/) {
                 for (std::size_t p = begin; p < end; ++p) {
                     latfft::irfft_2d({in + p * plane, plane}, n1, n2,
                                      {out + p * real_plane, real_plane}, w);
                 }
             });
}

}  // namespace latfft::mpi::detail
