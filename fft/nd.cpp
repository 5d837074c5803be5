// Transforms along axes and of every axis (nd.hpp): the shape is checked
// whole first, then the array is cut into lines (or planes over the last two
// axes) that the 1D and 2D transforms take in the order nd.hpp states.
#include "fft/nd.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "fft/any_length_detail.hpp"
#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/lines_batch_detail.hpp"
#include "fft/lines_detail.hpp"
#include "fft/parallel_detail.hpp"
#include "fft/plan.hpp"
#include "fft/real_fft.hpp"
#include "fft/thread_pool.hpp"

namespace latfft {

using C = std::complex<double>;

// The workspace's private parts, for the functions of this file only.
struct NdAccess {
    static bool engine_length(std::size_t n, const char* what)
    {
        return FftWorkspace::engine_length(n, what);
    }
    template <typename T>
    static T* grown(std::vector<T>& v, std::size_t size)
    {
        if (v.size() < size) {
            v.resize(size);
        }
        return v.data();
    }
    static C* copy(FftWorkspace& ws, std::size_t points) { return grown(ws.nd_copy_, points); }
    static double* buffers(FftWorkspace& ws, std::size_t doubles)
    {
        return grown(ws.line_buffers_, doubles);
    }
    static C* lines(FftWorkspace& ws, std::size_t points) { return grown(ws.lines_, points); }
    static int* ints(FftWorkspace& ws, std::size_t count) { return grown(ws.line_ints_, count); }
    static double** rows(FftWorkspace& ws, std::size_t count)
    {
        return grown(ws.line_rows_, count);
    }

    // The workspace's threads (null for one).
    static fft_detail::TaskRunner* runner(FftWorkspace& ws) { return ws.pool_.get(ws.threads_); }

    // Grows the engine's work arrays for transforms of `points` points, 1D
    // and 2D up to that side, and builds the twiddle table for them, so that
    // the transforms of a pass only read it.
    static void reserve(FftWorkspace& ws, std::size_t points)
    {
        const int n = 2 * static_cast<int>(points);
        ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
        fft_detail::ensure_twiddles(n, ws.int_work(), ws.twiddle_table());
    }
};

namespace {

constexpr std::size_t max_real_last = real_power_of_two_limit;  // limits.hpp

bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::string shape_text(std::span<const std::size_t> shape)
{
    std::string s = "(";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (k > 0) {
            s += ", ";
        }
        s += std::to_string(shape[k]);
    }
    return s + ")";
}

[[noreturn]] void refuse(const char* what, const std::string& why)
{
    throw std::invalid_argument(std::string("latfft::") + what + ": " + why);
}

// The number of elements of `shape`, after checking the rank and every
// dimension; the last dimension of a real array (real_last) may be a power
// of two up to 2^30.
std::size_t checked_count(std::span<const std::size_t> shape, const char* what, bool real_last)
{
    if (shape.empty() || shape.size() > max_rank) {
        refuse(what, "rank " + std::to_string(shape.size()) + " is not supported (1 to " +
                         std::to_string(max_rank) + ")");
    }
    std::size_t count = 1;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const std::size_t n = shape[k];
        const bool last = k + 1 == shape.size();
        if (!(real_last && last && is_power_of_two(n) && n <= max_real_last)) {
            if (n == 0) {
                refuse(what, "dimension " + std::to_string(k) + " of shape " + shape_text(shape) +
                                 " is 0");
            }
            NdAccess::engine_length(n, what);  // throws beyond the limits
        }
        if (count > std::numeric_limits<std::size_t>::max() / n) {
            refuse(what,
                   "shape " + shape_text(shape) + " has more elements than std::size_t holds");
        }
        count *= n;
    }
    return count;
}

void check_size(std::size_t got, std::size_t want, const char* what, const char* which,
                std::span<const std::size_t> shape)
{
    if (got != want) {
        refuse(what, std::string("the ") + which + " holds " + std::to_string(got) +
                         " values, shape " + shape_text(shape) + " needs " + std::to_string(want));
    }
}

template <typename A, typename B>
void check_disjoint(std::span<A> a, std::span<B> b, const char* what)
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a.data());
    const auto b0 = reinterpret_cast<std::uintptr_t>(b.data());
    if (a0 < b0 + b.size_bytes() && b0 < a0 + a.size_bytes()) {
        refuse(what, "the input and output overlap");
    }
}

// The product of shape[from .. to).
std::size_t product(std::span<const std::size_t> shape, std::size_t from, std::size_t to)
{
    std::size_t p = 1;
    for (std::size_t k = from; k < to; ++k) {
        p *= shape[k];
    }
    return p;
}

// fft_axis of a checked shape.
void axis_pass(C* x, std::span<const std::size_t> shape, std::size_t axis, int direction,
               FftWorkspace& ws)
{
    detail::transform_strided_lines(x, product(shape, 0, axis), shape[axis],
                                    product(shape, axis + 1, shape.size()), direction, ws);
}

// The complex shape of a real array's spectrum: the last dimension n/2 + 1.
struct HalfShape {
    std::size_t dims[max_rank];
    std::size_t rank;
    std::span<const std::size_t> span() const { return {dims, rank}; }
};

HalfShape half_shape(std::span<const std::size_t> shape)
{
    HalfShape h{};
    h.rank = shape.size();
    std::copy(shape.begin(), shape.end(), h.dims);
    h.dims[h.rank - 1] = shape.back() / 2 + 1;
    return h;
}

}  // namespace

namespace {

using fft_detail::FftPath;
using fft_detail::LineBatch;
using fft_detail::LineSigns;

// A line pass cuts the lines into units (a few neighbouring lines each),
// and the units into one run per thread; each thread has its own scratch (a
// slot), and every line gets the operations of its own transform, so the
// bits do not depend on the cut.
//
// Lines of up to lane_points_max / lanes points go through the engine's
// batches (W lines per vector, simd/lines.hpp) in a buffer of at most 512
// KiB, half a core's L2 on the machines measured, so that every stage of a
// batch runs in L2; contiguous lines only up to the path's
// contiguous_line_points (lines_batch_detail.hpp), beyond which the 1D engine
// in place, line after line, does better.
// Lines of a mixed-radix plan go a block at a time, a line in each vector
// lane: strided blocks where they lie (the stages go between the array and a
// scratch of the block), contiguous ones transposed into a scratch and back.
// Other lines are copied out in blocks of neighbouring lines (each row of
// the array read once per block) for the 1D engine or the chirp-z transform.
constexpr std::size_t lane_points_max = std::size_t{1} << 15;
constexpr std::size_t copied_lines_max = 8;
// A block of mixed-radix strided lines: up to 32 lines (a 512-byte run of
// each row of the array), of at most 2^19 points each. Measured (avx512
// path, one core, the columns of 1000 x 1000 and 10000 x 64): blocks of 8
// and 16 lines took 1.5 and 1.2 times the time of 32 (1.3 and 1.2 at
// 10000 x 64), 64 lines about the same.
constexpr std::size_t mixed_block_lines = 32;
constexpr std::size_t mixed_block_points = std::size_t{1} << 19;
// Contiguous mixed-radix lines go a vector's lanes of them at once up to
// this many points in a block (its two halves of scratch 256 KiB). Measured
// (avx512 path, one core, 1000 and 2000 lines): 0.81 of one line at a time's
// time at 1000 points; 1.15 at 1920 points, where the single line's stages
// run in L1 and the block's in L2.
constexpr std::size_t mixed_rows_points = std::size_t{1} << 13;
// Passes of fewer points stay on the calling thread.
constexpr std::size_t parallel_min_points = std::size_t{1} << 14;
// A pass on several threads hands its units out in about this many runs per
// thread.
constexpr std::size_t runs_per_thread = 8;
// On several threads, a batch of strided lines takes at most this many
// groups of lanes (on one, up to 64: as many as the batch buffer holds).
// Measured (avx512 path, 4 threads, the axis-0 pass of 256^3, lines 1 MiB
// apart, on a shared machine): batches of 16 groups (2 KiB of each row) took
// 1.1 to 1.45 times the time of 8 in most runs; on one thread the two were
// alike.
constexpr std::size_t parallel_batch_groups = 8;

// Contiguous lines on one thread go this many at a time.
constexpr std::size_t contiguous_batch_lines = 1024;

// Out of place, batches whose kernels can write past the caches do so for
// outputs of at least this many bytes, four times a core's L2 on the
// machines measured: such an output does not stay in the caches for its
// next reader, and ordinary stores first read its old contents in
// (LineBatch::stream).
constexpr std::size_t stream_min_bytes = std::size_t{1} << 22;

bool engine_power_of_two(std::size_t n) { return is_power_of_two(n) && n <= power_of_two_limit; }

// Lines (o, i) for o < outer, i < stride, of n points: line (o, i) starts at
// x + o * n * stride + i, its points `stride` apart. They are read from the
// same places at src (src == x: in place) and written at x.
struct LinePass {
    const C* src;
    C* x;
    std::size_t outer, n, stride;
    int direction;
    LineSigns signs;
    FftPath path;
    bool pow2, kernel;
    bool stream;                   // LineBatch::stream
    std::size_t block;             // lines per unit
    std::size_t blocks_per_outer;  // for stride > 1
    // Strided batches: the lines of each outer index before the first whose
    // points start a vector's width of memory, a unit of their own (the
    // first), so that the other units' tiles load and store whole vectors
    // within cache lines (lead_lines).
    std::size_t lead;
    std::size_t units;
    detail::LinePlan plan;       // lengths that are not powers of two
    std::size_t scratch_points;  // each slot's, after its copies of lines
    double* table;
    const int* rev;
    // The slots: buffer_doubles, ints_per and points_per each.
    double* buffers;
    std::size_t buffer_doubles;
    int* ints;
    std::size_t ints_per;
    C* points;
    std::size_t points_per;
};

struct Slot {
    void* buffer;
    int* int_work;
    C* lines;        // copies of a block of lines
    C* convolution;  // the mixed-radix plan's or the chirp-z transform's scratch
};

Slot slot_of(const LinePass& p, std::size_t i)
{
    C* points = p.points + i * p.points_per;
    const std::size_t copies = p.points_per - p.scratch_points;
    return {p.buffers + i * p.buffer_doubles, p.ints + i * p.ints_per, points, points + copies};
}

// One line at `line`, contiguous, on the calling thread.
void line_fft(const LinePass& p, C* line, const Slot& s)
{
    auto* a = reinterpret_cast<double*>(line);
    const int doubles = 2 * static_cast<int>(p.n);
    if (!p.pow2) {
        detail::line_plan_on(p.plan, p.path, line, p.direction, s.convolution, s.int_work, p.table);
    } else if (p.signs == LineSigns::one_d) {
        fft_detail::complex_fft_on(p.path, doubles, p.direction, a, s.int_work, p.table);
    } else {
        fft_detail::complex_fft_2d_on(p.path, 1, doubles, p.direction, &a, s.int_work, p.table);
    }
}

void run_unit(const LinePass& p, std::size_t u, const Slot& s)
{
    std::size_t offset = 0, count = 0, point_stride = 1, line_stride = 1;
    if (p.stride == 1) {
        const std::size_t k0 = u * p.block;
        count = std::min(p.block, p.outer - k0);
        offset = k0 * p.n;
        line_stride = p.n;
    } else {
        const std::size_t o = u / p.blocks_per_outer;
        const std::size_t k = u % p.blocks_per_outer;
        const std::size_t i0 = p.lead == 0 ? k * p.block : k == 0 ? 0 : p.lead + (k - 1) * p.block;
        count = p.lead > 0 && k == 0 ? p.lead : std::min(p.block, p.stride - i0);
        offset = o * p.n * p.stride + i0;
        point_stride = p.stride;
    }
    C* base = p.x + offset;
    const C* from = p.src + offset;
    if (p.kernel) {
        const LineBatch batch{static_cast<int>(p.n),
                              p.direction,
                              p.signs,
                              reinterpret_cast<const double*>(from),
                              reinterpret_cast<double*>(base),
                              static_cast<std::ptrdiff_t>(2 * point_stride),
                              static_cast<std::ptrdiff_t>(2 * line_stride),
                              static_cast<int>(count),
                              s.buffer,
                              p.rev,
                              p.table,
                              p.stream};
        fft_detail::line_batch_on(p.path, batch);
    } else if (p.stride == 1 && p.plan.mixed != nullptr && count == p.block && count > 1) {
        // The block's lines in the vector lanes, one in each.
        if (from != base) {
            std::copy_n(from, count * p.n, base);
        }
        detail::run_mixed_plan_rows_on(p.path, *p.plan.mixed, p.direction, base, p.n, s.convolution,
                                       count);
    } else if (p.stride == 1) {
        for (std::size_t k = 0; k < count; ++k) {
            if (from != base) {
                std::copy_n(from + k * p.n, p.n, base + k * p.n);
            }
            line_fft(p, base + k * p.n, s);
        }
    } else if (p.plan.mixed != nullptr) {
        // The block where it lies, its lines in the vector lanes: the stages
        // go between the array and the scratch.
        detail::run_mixed_plan_lines_on(p.path, *p.plan.mixed, p.direction, from, base, p.stride,
                                        s.convolution, count);
    } else {
        for (std::size_t j = 0; j < p.n; ++j) {
            const C* row = from + j * p.stride;
            for (std::size_t k = 0; k < count; ++k) {
                s.lines[k * p.n + j] = row[k];
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            line_fft(p, s.lines + k * p.n, s);
        }
        for (std::size_t j = 0; j < p.n; ++j) {
            C* row = base + j * p.stride;
            for (std::size_t k = 0; k < count; ++k) {
                row[k] = s.lines[k * p.n + j];
            }
        }
    }
}

// A few long lines: one at a time, each on all the workspace's threads.
void long_lines(C* x, std::size_t outer, std::size_t n, std::size_t stride, int direction,
                LineSigns signs, FftWorkspace& ws)
{
    C* line = stride == 1 ? nullptr : NdAccess::lines(ws, n);
    for (std::size_t o = 0; o < outer; ++o) {
        for (std::size_t i = 0; i < stride; ++i) {
            C* base = x + o * n * stride + i;
            if (stride > 1) {
                for (std::size_t j = 0; j < n; ++j) {
                    line[j] = base[j * stride];
                }
            }
            C* at = stride == 1 ? base : line;
            if (signs == LineSigns::one_d) {
                fft(std::span<C>(at, n), direction, ws);
            } else {
                fft_2d(std::span<C>(at, n), 1, n, direction, ws);
            }
            if (stride > 1) {
                for (std::size_t j = 0; j < n; ++j) {
                    base[j * stride] = line[j];
                }
            }
        }
    }
}

// The lines before the first of x's whose points start a vector of `lanes`
// doubles in memory, where every row of strided lines (stride points apart)
// lies alike: an array of a std::vector or numpy of some size starts 16
// bytes past a cache line, and there the tiles of simd/lines.hpp took 1.1
// to 1.2 times as long (64 x 10000 along the first axis, avx512 path, one
// core). None where a block would hold no line after them.
std::size_t lead_lines(const C* x, std::size_t stride, std::size_t lanes, std::size_t block)
{
    const std::size_t vector_bytes = lanes * sizeof(double);
    const auto at = reinterpret_cast<std::uintptr_t>(x);
    if (at % sizeof(C) != 0 || stride * sizeof(C) % vector_bytes != 0) {
        return 0;
    }
    const std::size_t lead = (vector_bytes - at % vector_bytes) % vector_bytes / sizeof(C);
    return lead + block <= stride ? lead : 0;
}

void line_pass(const C* src, C* x, std::size_t outer, std::size_t n, std::size_t stride,
               int direction, LineSigns signs, FftWorkspace& ws)
{
    if (n == 1) {
        if (src != x) {
            std::copy_n(src, outer * stride, x);
        }
        return;  // the one-point transform is the identity
    }
    LinePass p{};
    p.src = src;
    p.x = x;
    p.outer = outer;
    p.n = n;
    p.stride = stride;
    p.direction = direction;
    p.pow2 = engine_power_of_two(n);
    p.signs = p.pow2 ? signs : LineSigns::one_d;
    p.path = fft_detail::active_path();
    const auto lanes = static_cast<std::size_t>(fft_detail::line_lanes(p.path));
    fft_detail::TaskRunner* runner = NdAccess::runner(ws);
    const std::size_t threads = runner != nullptr ? static_cast<std::size_t>(runner->threads()) : 1;
    // The paired kernel of 64-point lines takes fft's sign policy only.
    const auto contiguous_max = static_cast<std::size_t>(
        p.signs == LineSigns::one_d ? fft_detail::contiguous_line_points(p.path)
                                    : fft_detail::lane_contiguous_points_max);
    p.kernel = p.pow2 && (stride > 1 ? n * lanes <= lane_points_max : n <= contiguous_max);
    p.stream = src != x && outer * n * stride * sizeof(C) >= stream_min_bytes;
    const bool mixed = !p.pow2 && detail::takes_mixed_radix(n);
    const bool parallel = threads > 1 && outer * stride * n >= parallel_min_points;
    if (p.kernel) {
        // Strided lines: as many neighbouring groups of lanes as a batch's
        // buffer holds (at least two). Contiguous lines: on one thread,
        // batches of contiguous_batch_lines, whose set-up (the plan and the
        // factors of the four-line kernels) is paid once per batch.
        const std::size_t groups = static_cast<std::size_t>(fft_detail::line_buffer_points) / n;
        const std::size_t most = parallel ? parallel_batch_groups : 64;
        p.block = stride > 1 ? lanes * std::clamp<std::size_t>(groups, 2, most)
                  : parallel ? 4 * lanes
                             : contiguous_batch_lines;
    } else if (stride > 1 && mixed) {
        // Mixed-radix lines run a block at once where they lie, a line in
        // each vector lane: a block fills the lanes, however long the lines,
        // and takes more while its scratch stays small, but not so many that
        // threads go without a block.
        const std::size_t most = parallel ? (stride + threads - 1) / threads : stride;
        const std::size_t wide = std::min({mixed_block_points / n, mixed_block_lines, most});
        p.block = std::max(lanes, wide / lanes * lanes);
    } else if (stride > 1) {
        p.block = std::clamp<std::size_t>(lane_points_max / n, 1, copied_lines_max);
    } else if (mixed && n * lanes <= mixed_rows_points && (!parallel || outer >= threads * lanes)) {
        // Contiguous mixed-radix lines, a vector's lanes of them at once
        // while the block is small, unless that leaves threads idle.
        p.block = lanes;
    } else {
        p.block = 1;
    }
    p.lead = p.kernel && stride > 1 ? lead_lines(x, stride, lanes, p.block) : 0;
    p.blocks_per_outer =
        stride > 1 ? (p.lead > 0 ? 1 : 0) + (stride - p.lead + p.block - 1) / p.block : 1;
    p.units = stride > 1 ? outer * p.blocks_per_outer : (outer + p.block - 1) / p.block;
    if (!p.kernel && parallel && p.units < threads) {
        if (src != x) {
            std::copy_n(src, outer * n * stride, x);
        }
        long_lines(x, outer, n, stride, direction, p.signs, ws);
        return;
    }
    // A slot for every thread that may take a run.
    const std::size_t parts = parallel ? threads : 1;

    std::size_t engine_points = n;
    if (p.pow2) {
        NdAccess::reserve(ws, n);
    } else {
        p.plan = detail::line_plan(n, ws);
        engine_points = p.plan.engine_points;
    }
    p.table = ws.twiddle_table();
    p.buffer_doubles = p.kernel ? fft_detail::line_buffer_doubles(static_cast<int>(n)) : 0;
    p.ints_per = static_cast<std::size_t>(fft_int_work_length(2 * static_cast<int>(engine_points)));
    // Each slot's points: the copies of a block of lines where they are
    // copied out, then the scratch of the plan, which takes a mixed-radix
    // block at a time.
    const bool mixed_block = p.plan.mixed != nullptr && (stride > 1 || p.block > 1);
    p.scratch_points = mixed_block ? 2 * p.block * n : p.plan.scratch_points;
    const bool copies = !p.kernel && stride > 1 && p.plan.mixed == nullptr;
    p.points_per = (copies ? p.block * n : 0) + p.scratch_points;
    const std::size_t rev = p.kernel ? n : 0;
    int* ints = NdAccess::ints(ws, rev + parts * p.ints_per);
    if (p.kernel) {
        fft_detail::fill_bit_reversal(static_cast<int>(n), ints);
        p.rev = ints;
    }
    p.ints = ints + rev;
    constexpr std::size_t align = fft_detail::line_buffer_alignment / sizeof(double);
    double* buffers = NdAccess::buffers(ws, parts * p.buffer_doubles + align);
    const auto address = reinterpret_cast<std::uintptr_t>(buffers);
    p.buffers = buffers + (align - address / sizeof(double) % align) % align;
    p.points = NdAccess::lines(ws, parts * p.points_per);
    for (std::size_t i = 0; i < parts; ++i) {
        // The table's size travels with each copy of the work array.
        p.ints[i * p.ints_per] = ws.int_work()[0];
        p.ints[i * p.ints_per + 1] = ws.int_work()[1];
    }
    // The units go in runs, several per thread, to the threads as they come
    // free, each thread with its own slot: a thread that is slowed (another
    // program on its core, a slower share of the memory) then takes fewer
    // runs instead of holding up the pass.
    const std::size_t runs = parallel ? std::min(p.units, runs_per_thread * parts) : 1;
    fft_detail::for_each_task_on_threads(
        parallel ? runner : nullptr, static_cast<int>(runs), [&](int i, int thread) {
            const Slot s = slot_of(p, static_cast<std::size_t>(thread));
            const auto run = static_cast<std::size_t>(i);
            const std::size_t u0 = p.units * run / runs, u1 = p.units * (run + 1) / runs;
            for (std::size_t u = u0; u < u1; ++u) {
                run_unit(p, u, s);
            }
        });
}

// Planes of fewer doubles than this gain from threads within each plane
// (the engine's 2D threshold), so they are shared out whole instead.
constexpr std::size_t plane_threads_min_doubles = std::size_t{1} << 20;

// fft_2d of each of the `planes` rows x cols planes at x. On one thread, or
// for planes large enough for the engine's own threads, plane after plane;
// else the planes are shared among the threads, each with its own work
// arrays, row table and column scratch (powers of two), or as fft_2d takes
// them (other lengths: every row as fft, then every column) in two line
// passes over all the planes.
void plane_pass(C* x, std::size_t planes, std::size_t rows, std::size_t cols, int direction,
                FftWorkspace& ws)
{
    fft_detail::TaskRunner* runner = NdAccess::runner(ws);
    const std::size_t threads = runner != nullptr ? static_cast<std::size_t>(runner->threads()) : 1;
    const std::size_t plane = rows * cols;
    if (threads < 2 || planes < 2 || 2 * plane >= plane_threads_min_doubles ||
        planes * plane < parallel_min_points) {
        for (std::size_t p = 0; p < planes; ++p) {
            fft_2d(std::span<C>(x + p * plane, plane), rows, cols, direction, ws);
        }
        return;
    }
    if (!engine_power_of_two(rows) || !engine_power_of_two(cols)) {
        line_pass(x, x, planes * rows, cols, 1, direction, LineSigns::one_d, ws);
        line_pass(x, x, planes, rows, cols, direction, LineSigns::one_d, ws);
        return;
    }
    const int n1 = static_cast<int>(rows), n2 = 2 * static_cast<int>(cols);
    NdAccess::reserve(ws, std::max(rows, cols));
    // The planes go to the threads one at a time as they come free; each
    // thread has its slot of work arrays, row table and scratch.
    const std::size_t parts = threads;
    const auto ints_per = static_cast<std::size_t>(fft_2d_int_work_length(n1, n2));
    const auto scratch_per =
        static_cast<std::size_t>(fft_detail::column_scratch_doubles(n1, n2, 1));
    int* ints = NdAccess::ints(ws, parts * ints_per);
    double** tables = NdAccess::rows(ws, parts * rows);
    double* scratch = NdAccess::buffers(ws, parts * scratch_per);
    for (std::size_t i = 0; i < parts; ++i) {
        ints[i * ints_per] = ws.int_work()[0];
        ints[i * ints_per + 1] = ws.int_work()[1];
    }
    const fft_detail::FftPath path = fft_detail::active_path();
    double* table = ws.twiddle_table();
    fft_detail::for_each_task_on_threads(runner, static_cast<int>(planes), [&](int p, int thread) {
        const auto part = static_cast<std::size_t>(thread);
        double** row_table = tables + part * rows;
        auto* base = reinterpret_cast<double*>(x + static_cast<std::size_t>(p) * plane);
        for (std::size_t r = 0; r < rows; ++r) {
            row_table[r] = base + 2 * r * cols;
        }
        fft_detail::complex_fft_2d_on(path, n1, n2, direction, row_table, ints + part * ints_per,
                                      table, nullptr,
                                      scratch_per > 0 ? scratch + part * scratch_per : nullptr);
    });
}

}  // namespace

namespace detail {

void transform_lines(C* x, std::size_t n, std::size_t count, int direction, FftWorkspace& ws)
{
    line_pass(x, x, count, n, 1, direction, LineSigns::one_d, ws);
}

void transform_lines_2d(C* x, std::size_t n, std::size_t count, int direction, FftWorkspace& ws)
{
    line_pass(x, x, count, n, 1, direction, LineSigns::two_d, ws);
}

void transform_strided_lines(C* x, std::size_t outer, std::size_t n, std::size_t stride,
                             int direction, FftWorkspace& ws)
{
    line_pass(x, x, outer, n, stride, direction, LineSigns::one_d, ws);
}

}  // namespace detail

void fft_axis(std::span<C> x, std::span<const std::size_t> shape, std::size_t axis, int direction,
              FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "fft_axis", false);
    if (axis >= shape.size()) {
        refuse("fft_axis",
               "axis " + std::to_string(axis) + " is out of range for shape " + shape_text(shape));
    }
    check_size(x.size(), count, "fft_axis", "span", shape);
    axis_pass(x.data(), shape, axis, direction, ws);
}

void fft_axis(std::span<const C> in, std::span<C> out, std::span<const std::size_t> shape,
              std::size_t axis, int direction, FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "fft_axis", false);
    if (axis >= shape.size()) {
        refuse("fft_axis",
               "axis " + std::to_string(axis) + " is out of range for shape " + shape_text(shape));
    }
    check_size(in.size(), count, "fft_axis", "input", shape);
    check_size(out.size(), count, "fft_axis", "output", shape);
    if (in.data() != out.data()) {
        check_disjoint(in, out, "fft_axis");
    }
    line_pass(in.data(), out.data(), product(shape, 0, axis), shape[axis],
              product(shape, axis + 1, shape.size()), direction, LineSigns::one_d, ws);
}

void fft_nd(std::span<C> x, std::span<const std::size_t> shape, int direction, FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "fft_nd", false);
    check_size(x.size(), count, "fft_nd", "span", shape);
    const std::size_t d = shape.size();
    if (d == 1) {
        fft(x, direction, ws);
        return;
    }
    const std::size_t rows = shape[d - 2], cols = shape[d - 1];
    plane_pass(x.data(), count / (rows * cols), rows, cols, direction, ws);
    for (std::size_t a = d - 2; a-- > 0;) {
        axis_pass(x.data(), shape, a, direction, ws);
    }
}

void rfft_nd(std::span<const double> in, std::span<C> out, std::span<const std::size_t> shape,
             FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "rfft_nd", true);
    const HalfShape half = half_shape(shape);
    const std::size_t spectrum = count / shape.back() * half.dims[half.rank - 1];
    check_size(in.size(), count, "rfft_nd", "input", shape);
    check_size(out.size(), spectrum, "rfft_nd", "output", shape);
    check_disjoint(in, out, "rfft_nd");
    const std::size_t d = shape.size();
    if (d == 1) {
        rfft(in, out, ws);
        return;
    }
    const std::size_t rows = shape[d - 2], cols = shape[d - 1];
    const std::size_t plane = rows * cols, half_plane = rows * half.dims[d - 1];
    for (std::size_t p = 0; p < count / plane; ++p) {
        rfft_2d(in.subspan(p * plane, plane), rows, cols, out.subspan(p * half_plane, half_plane),
                ws);
    }
    for (std::size_t a = d - 2; a-- > 0;) {
        axis_pass(out.data(), half.span(), a, forward, ws);
    }
}

void irfft_nd(std::span<const C> in, std::span<double> out, std::span<const std::size_t> shape,
              FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "irfft_nd", true);
    const HalfShape half = half_shape(shape);
    const std::size_t spectrum = count / shape.back() * half.dims[half.rank - 1];
    check_size(in.size(), spectrum, "irfft_nd", "input", shape);
    check_size(out.size(), count, "irfft_nd", "output", shape);
    check_disjoint(in, out, "irfft_nd");
    const std::size_t d = shape.size();
    if (d == 1) {
        irfft(in, out, ws);
        return;
    }
    const std::size_t rows = shape[d - 2], cols = shape[d - 1];
    const std::size_t plane = rows * cols, half_plane = rows * half.dims[d - 1];
    std::span<const C> spectra = in;
    if (d > 2) {
        C* copy = NdAccess::copy(ws, spectrum);
        std::copy_n(in.data(), spectrum, copy);
        for (std::size_t a = 0; a + 2 < d; ++a) {
            axis_pass(copy, half.span(), a, backward, ws);
        }
        spectra = std::span<const C>(copy, spectrum);
    }
    for (std::size_t p = 0; p < count / plane; ++p) {
        irfft_2d(spectra.subspan(p * half_plane, half_plane), rows, cols,
                 out.subspan(p * plane, plane), ws);
    }
}

}  // namespace latfft
