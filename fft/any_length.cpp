// Transforms of any length: the mixed-radix plan of plan.hpp where every
// prime factor is at most bluestein_prime_bound, else Bluestein's chirp-z
// transform, a convolution of M >= 2N - 1 points (workspace.hpp states the
// rule for M) done with two transforms of M points and a kernel transformed
// once per length: the power-of-two engine's where M is a power of two, else
// M's mixed-radix plan. The operation orders are the ones plan.hpp and
// workspace.hpp state; every product and sum is its own rounded operation.
#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fft/any_length_detail.hpp"
#include "fft/fft_detail.hpp"
#include "fft/lines_detail.hpp"
#include "fft/plan.hpp"
#include "fft/trig.hpp"
#include "fft/workspace.hpp"

namespace latfft {

using C = std::complex<double>;

// The workspace's private arrays, for this file's functions only.
struct AnyLengthAccess {
    using Tables = FftWorkspace::ChirpTables;
    static constexpr std::size_t cached_lengths = 4;

    static Tables& tables(FftWorkspace& ws, std::size_t n);
    // The plan of n if it takes the mixed-radix stages (built now unless
    // held), else null.
    static const detail::MixedPlan* mixed(FftWorkspace& ws, std::size_t n);

    // The engine's transform of `points` points (a power of two) at x.
    static void engine(C* x, std::size_t points, int direction, FftWorkspace& ws)
    {
        const int n = 2 * static_cast<int>(points);
        ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
        ws.engine_fft(n, direction, reinterpret_cast<double*>(x));
    }

    // The same from the points at src (apart from x) into x.
    static void engine(const C* src, C* x, std::size_t points, int direction, FftWorkspace& ws)
    {
        const int n = 2 * static_cast<int>(points);
        ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
        ws.engine_fft_from(n, direction, reinterpret_cast<const double*>(src),
                           reinterpret_cast<double*>(x));
    }

    // Grows the work arrays and builds the twiddle table for transforms of
    // `points` points, so that later calls only read the table.
    static void reserve(FftWorkspace& ws, std::size_t points)
    {
        const int n = 2 * static_cast<int>(points);
        ws.grow(fft_int_work_length(n), fft_twiddle_table_length(n));
        fft_detail::ensure_twiddles(n, ws.int_work(), ws.twiddle_table());
    }

    static C* grown(std::vector<C>& v, std::size_t points)
    {
        if (v.size() < points) {
            v.resize(points);
        }
        return v.data();
    }
    static C* convolution(FftWorkspace& ws, std::size_t m) { return grown(ws.convolution_, m); }
};

namespace {

// The same policy for both caches: the entry of n if held, else a new entry
// while fewer than cached_lengths are held, else the one used longest ago.
template <class Entry>
Entry& cache_slot(std::vector<Entry>& cache, std::size_t n, std::uint64_t now, bool& held)
{
    const auto at =
        std::find_if(cache.begin(), cache.end(), [n](const Entry& t) { return t.n == n; });
    held = at != cache.end();
    Entry* slot = nullptr;
    if (held) {
        slot = &*at;
    } else if (cache.size() < AnyLengthAccess::cached_lengths) {
        cache.reserve(AnyLengthAccess::cached_lengths);  // entries never move
        slot = &cache.emplace_back();
    } else {
        slot = &*std::min_element(cache.begin(), cache.end(), [](const auto& p, const auto& q) {
            return p.last_used < q.last_used;
        });
    }
    slot->last_used = now;
    return *slot;
}

C conjugate(C a) { return {a.real(), -a.imag()}; }

bool is_power_of_two(std::size_t n) { return (n & (n - 1)) == 0; }

// M of workspace.hpp: the least power of two p >= 2n - 1, unless the least
// 2^a 3^b 5^c >= 2n - 1 is below p / 1.25. Measured (avx512 path, one core,
// time of the whole transform, M forced): a mixed-radix M of p / 1.25 to
// p / 1.3 takes about the power of two's time (4099: 12500 and 13500 points
// 0.90 and 1.05 of 16384's; 65537: 200000 0.78, 209952 1.2 of 262144's);
// p / 1.6 to p / 2 take 0.55 to 0.65 (4099, 20014, 65537), and p / 1.036
// (1000003, 2025000 points) 1.4.
std::size_t convolution_length(std::size_t n)
{
    const std::size_t least = 2 * n - 1;
    std::size_t p = 1;
    while (p < least) {
        p *= 2;
    }
    std::size_t smooth = p;
    for (std::size_t p5 = 1; p5 < p; p5 *= 5) {
        for (std::size_t p35 = p5; p35 < p; p35 *= 3) {
            std::size_t m = p35;
            while (m < least) {
                m *= 2;
            }
            smooth = std::min(smooth, m);
        }
    }
    return 4 * p <= 5 * smooth ? p : smooth;
}

void build(AnyLengthAccess::Tables& t, std::size_t n, FftWorkspace& ws)
{
    t.n = n;
    t.m = convolution_length(n);
    t.chirp.resize(n);
    const std::uint64_t period = 2 * static_cast<std::uint64_t>(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t u = (static_cast<std::uint64_t>(k) * k) % period;
        const CosSin f = unit_root(u, period);
        t.chirp[k] = {f.cos, -f.sin};
    }
    t.kernel.assign(t.m, C(0.0, 0.0));
    t.kernel[0] = conjugate(t.chirp[0]);
    for (std::size_t j = 1; j < n; ++j) {
        t.kernel[j] = conjugate(t.chirp[j]);
        t.kernel[t.m - j] = conjugate(t.chirp[j]);
    }
    if (is_power_of_two(t.m)) {
        t.plan.reset();
        AnyLengthAccess::engine(t.kernel.data(), t.m, -1, ws);
    } else {
        auto plan = std::make_shared<detail::MixedPlan>();
        detail::build_mixed_plan(t.m, *plan);
        t.plan = std::move(plan);
        detail::run_mixed_plan_on(fft_detail::active_path(), *t.plan, -1, t.kernel.data(),
                                  AnyLengthAccess::convolution(ws, t.plan->scratch_points));
    }
    // Divided, not multiplied by a rounded 1/M: each part is then the
    // correctly rounded quotient (the same bits as times 1/M where M is a
    // power of two).
    const auto m = static_cast<double>(t.m);
    for (C& z : t.kernel) {
        z = {z.real() / m, z.imag() / m};
    }
}

// Bluestein's transform of the n points at src into x (src is x, or n
// points apart from x and a, left unchanged), with the convolution scratch
// `a` (t.m points), its products on `path`; engine(p, direction) is the
// transform of the t.m points at p. The first product reads src and the last
// one writes x, so that a transform out of place copies nothing.
template <class Engine>
void chirp_z_with(const C* chirp, const C* kernel, std::size_t n, std::size_t m, const C* src, C* x,
                  int direction, C* a, fft_detail::FftPath path, const Engine& engine)
{
    const bool conjugated = direction >= 0;  // backward: the conjugate of the forward transform
    detail::chirp_products_on(path, src, chirp, a, n, conjugated, false);
    // All bits clear is +0.0 in both parts; memset's wide stores take half
    // the time of a loop over the points.
    std::memset(static_cast<void*>(a + n), 0, (m - n) * sizeof(C));
    engine(a, -1);
    detail::chirp_products_on(path, a, kernel, a, m, false, false);
    engine(a, +1);
    detail::chirp_products_on(path, a, chirp, x, n, false, conjugated);
}

void chirp_z(const C* src, C* x, std::size_t n, int direction, FftWorkspace& ws)
{
    const AnyLengthAccess::Tables& t = AnyLengthAccess::tables(ws, n);
    const detail::MixedPlan* plan = t.plan.get();
    C* a = AnyLengthAccess::convolution(ws, plan != nullptr ? t.m + plan->scratch_points : t.m);
    const fft_detail::FftPath path = fft_detail::active_path();
    chirp_z_with(t.chirp.data(), t.kernel.data(), n, t.m, src, x, direction, a, path,
                 [&](C* p, int d) {
                     if (plan != nullptr) {
                         detail::run_mixed_plan_on(path, *plan, d, p, a + t.m);
                     } else {
                         AnyLengthAccess::engine(p, t.m, d, ws);
                     }
                 });
}

}  // namespace

AnyLengthAccess::Tables& AnyLengthAccess::tables(FftWorkspace& ws, std::size_t n)
{
    bool held = false;
    Tables& t = cache_slot(ws.chirps_, n, ++ws.chirp_clock_, held);
    if (!held) {
        build(t, n, ws);
    }
    return t;
}

const detail::MixedPlan* AnyLengthAccess::mixed(FftWorkspace& ws, std::size_t n)
{
    const auto held = std::find_if(ws.plans_.begin(), ws.plans_.end(),
                                   [n](const FftWorkspace::MixedPlans& p) { return p.n == n; });
    if (held == ws.plans_.end() && !detail::takes_mixed_radix(n)) {
        return nullptr;
    }
    bool found = false;
    FftWorkspace::MixedPlans& p = cache_slot(ws.plans_, n, ++ws.chirp_clock_, found);
    if (!found) {
        auto plan = std::make_shared<detail::MixedPlan>();
        detail::build_mixed_plan(n, *plan);
        p.plan = std::move(plan);
        p.n = n;
    }
    return p.plan.get();
}

namespace detail {

ChirpPlan chirp_plan(std::size_t n, FftWorkspace& ws)
{
    const AnyLengthAccess::Tables& t = AnyLengthAccess::tables(ws, n);
    if (t.plan == nullptr) {
        AnyLengthAccess::reserve(ws, t.m);
    }
    return {t.n, t.m, t.chirp.data(), t.kernel.data(), t.plan.get()};
}

void chirp_z_on(const ChirpPlan& plan, fft_detail::FftPath path, C* x, int direction,
                C* convolution, int* int_work, double* twiddle_table)
{
    chirp_z_with(plan.chirp, plan.kernel, plan.n, plan.m, x, x, direction, convolution, path,
                 [&](C* p, int d) {
                     if (plan.mixed != nullptr) {
                         run_mixed_plan_on(path, *plan.mixed, d, p, convolution + plan.m);
                     } else {
                         fft_detail::complex_fft_on(path, 2 * static_cast<int>(plan.m), d,
                                                    reinterpret_cast<double*>(p), int_work,
                                                    twiddle_table);
                     }
                 });
}

LinePlan line_plan(std::size_t n, FftWorkspace& ws)
{
    LinePlan p;
    p.mixed = AnyLengthAccess::mixed(ws, n);
    if (p.mixed != nullptr) {
        p.scratch_points = p.mixed->scratch_points;
    } else {
        p.chirp = chirp_plan(n, ws);
        p.scratch_points = p.chirp.scratch_points();
        p.engine_points = p.chirp.mixed != nullptr ? 1 : p.chirp.m;
    }
    return p;
}

void line_plan_on(const LinePlan& plan, fft_detail::FftPath path, C* x, int direction, C* scratch,
                  int* int_work, double* twiddle_table)
{
    if (plan.mixed != nullptr) {
        run_mixed_plan_on(path, *plan.mixed, direction, x, scratch);
    } else {
        chirp_z_on(plan.chirp, path, x, direction, scratch, int_work, twiddle_table);
    }
}

void transform_points(C* x, std::size_t n, int direction, FftWorkspace& ws)
{
    transform_points(x, x, n, direction, ws);
}

void transform_points(const C* src, C* x, std::size_t n, int direction, FftWorkspace& ws)
{
    if (is_power_of_two(n)) {
        AnyLengthAccess::engine(src, x, n, direction, ws);
    } else if (const MixedPlan* plan = AnyLengthAccess::mixed(ws, n)) {
        run_mixed_plan_on(fft_detail::active_path(), *plan, direction, src, x,
                          AnyLengthAccess::convolution(ws, plan->scratch_points));
    } else {
        chirp_z(src, x, n, direction, ws);
    }
}

// Rows, then columns, each line to the bits of fft: the line passes of nd.cpp
// take blocks of neighbouring lines (a mixed-radix plan's in the vector
// lanes, the columns where they lie), and share them among the workspace's
// threads.
void transform_matrix(C* x, std::size_t rows, std::size_t cols, int direction, FftWorkspace& ws)
{
    transform_lines(x, cols, rows, direction, ws);
    if (rows > 1) {
        transform_columns(x, rows, cols, direction, ws);
    }
}

void transform_columns(C* x, std::size_t rows, std::size_t cols, int direction, FftWorkspace& ws)
{
    transform_strided_lines(x, 1, rows, cols, direction, ws);
}

}  // namespace detail
}  // namespace latfft
