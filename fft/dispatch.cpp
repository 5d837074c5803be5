// Chooses the widest code path the running CPU supports, once, and routes the
// public entry points to it through the paths' tables of entry points.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/simd/entries.hpp"
#include "fft/simd/lines.hpp"
#include "fft/simd/mixed_stages.hpp"

namespace latfft {
namespace fft_detail {

namespace {

void reference_fft_entry(int n, int direction, double* a, int* int_work, double* twiddle_table,
                         TaskRunner*)
{
    reference_complex_fft(n, direction, a, int_work, twiddle_table);
}

void reference_fft_from_entry(int n, int direction, const double* src, double* a, int* int_work,
                              double* twiddle_table, TaskRunner*)
{
    std::memcpy(a, src, static_cast<std::size_t>(n) * sizeof(double));
    reference_complex_fft(n, direction, a, int_work, twiddle_table);
}

void reference_fft_2d_entry(int n1, int n2, int direction, double* const* a, int* int_work,
                            double* twiddle_table, TaskRunner*, double*)
{
    reference_complex_fft_2d(n1, n2, direction, a, int_work, twiddle_table);
}

// Indexed by FftPath; null where the path is not compiled into this build.
constexpr const PathEntries* path_tables[] = {
    &reference_entries,
#if LATFFT_HAVE_X86_PATHS
    &sse2_entries,
    &avx_entries,
    &avx512_entries,
#else
    nullptr,
    nullptr,
    nullptr,
#endif
};
static_assert(std::size(path_tables) == std::size(all_paths));

constexpr const MixedEntries* mixed_tables[] = {
    &reference_mixed_entries,
#if LATFFT_HAVE_X86_PATHS
    &sse2_mixed_entries,
    &avx_mixed_entries,
    &avx512_mixed_entries,
#else
    nullptr,
    nullptr,
    nullptr,
#endif
};
static_assert(std::size(mixed_tables) == std::size(all_paths));

const PathEntries& entries_of(FftPath path)
{
    const PathEntries* table = path_tables[static_cast<int>(path)];
    return table != nullptr ? *table : reference_entries;
}

FftPath best_available()
{
    FftPath best = FftPath::reference;
    for (const FftPath p : all_paths) {
        if (path_available(p)) {
            best = p;
        }
    }
    return best;
}

std::atomic<FftPath>& current()
{
    static std::atomic<FftPath> path{best_available()};
    return path;
}

}  // namespace

const PathEntries reference_entries = {&reference_fft_entry, &reference_fft_2d_entry,
                                       &transform_line_batch<V1>, V1::W, &reference_fft_from_entry};

const MixedEntries reference_mixed_entries = {
    &run_mixed_plan<double>, &run_mixed_plan_lines<double>, &run_mixed_plan_rows<double>};

const char* path_name(FftPath path)
{
    switch (path) {
    case FftPath::reference: return "reference";
    case FftPath::sse2: return "sse2";
    case FftPath::avx: return "avx";
    case FftPath::avx512: return "avx512";
    }
    return "unknown";
}

bool path_available(FftPath path)
{
    if (path_tables[static_cast<int>(path)] == nullptr) {
        return false;
    }
    switch (path) {
    case FftPath::reference: return true;
#if LATFFT_HAVE_X86_PATHS
    // The CPU checks include the operating system's support for the wider
    // registers.
    case FftPath::sse2: return __builtin_cpu_supports("sse2");
    case FftPath::avx: return __builtin_cpu_supports("avx");
    // -mavx512f lets the compiler use AVX2 instructions as well.
    case FftPath::avx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
#endif
    default: return false;
    }
}

FftPath active_path() { return current().load(std::memory_order_relaxed); }

void force_path(FftPath path) { current().store(path, std::memory_order_relaxed); }

void complex_fft_on(FftPath path, int n, int direction, double* a, int* int_work,
                    double* twiddle_table, TaskRunner* runner)
{
    entries_of(path).complex_fft(n, direction, a, int_work, twiddle_table, runner);
}

void complex_fft_from_on(FftPath path, int n, int direction, const double* src, double* a,
                         int* int_work, double* twiddle_table, TaskRunner* runner)
{
    if (src == a) {
        complex_fft_on(path, n, direction, a, int_work, twiddle_table, runner);
        return;
    }
    entries_of(path).complex_fft_from(n, direction, src, a, int_work, twiddle_table, runner);
}

void complex_fft_2d_on(FftPath path, int n1, int n2, int direction, double* const* a, int* int_work,
                       double* twiddle_table, TaskRunner* runner, double* column_scratch)
{
    entries_of(path).complex_fft_2d(n1, n2, direction, a, int_work, twiddle_table, runner,
                                    column_scratch);
}

int line_lanes(FftPath path) { return entries_of(path).line_lanes; }

void fill_bit_reversal(int points, int* rev)
{
    // rev of j + 1 from rev of j: add 1 from the top bit down.
    rev[0] = 0;
    for (int j = 1, r = 0; j < points; ++j) {
        int bit = points >> 1;
        while ((r & bit) != 0) {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
        rev[j] = r;
    }
}

void line_batch_on(FftPath path, const LineBatch& t) { entries_of(path).line_batch(t); }

}  // namespace fft_detail

namespace {
const fft_detail::MixedEntries& mixed_entries_of(fft_detail::FftPath path)
{
    const fft_detail::MixedEntries* table = fft_detail::mixed_tables[static_cast<int>(path)];
    return table != nullptr ? *table : fft_detail::reference_mixed_entries;
}
}  // namespace

void detail::run_mixed_plan_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                               std::complex<double>* x, std::complex<double>* scratch)
{
    run_mixed_plan_on(path, plan, direction, x, x, scratch);
}

void detail::run_mixed_plan_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                               const std::complex<double>* src, std::complex<double>* x,
                               std::complex<double>* scratch)
{
    mixed_entries_of(path).run_plan(plan, direction, reinterpret_cast<const double*>(src),
                                    reinterpret_cast<double*>(x),
                                    reinterpret_cast<double*>(scratch));
}

void detail::run_mixed_plan_lines_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                                     const std::complex<double>* src, std::complex<double>* x,
                                     std::size_t stride, std::complex<double>* scratch,
                                     std::size_t count)
{
    mixed_entries_of(path).run_lines(plan, direction, reinterpret_cast<const double*>(src),
                                     reinterpret_cast<double*>(x), 2 * stride,
                                     reinterpret_cast<double*>(scratch), count);
}

void detail::run_mixed_plan_rows_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                                    std::complex<double>* x, std::size_t line,
                                    std::complex<double>* scratch, std::size_t count)
{
    mixed_entries_of(path).run_rows(plan, direction, reinterpret_cast<double*>(x), 2 * line,
                                    reinterpret_cast<double*>(scratch), count);
}

void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    fft_detail::complex_fft_on(fft_detail::active_path(), n, direction, a, int_work, twiddle_table);
}

void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table)
{
    fft_detail::complex_fft_2d_on(fft_detail::active_path(), n1, n2, direction, a, int_work,
                                  twiddle_table);
}

}  // namespace latfft
