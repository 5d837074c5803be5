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

// Adapts the reference transform to the signature the path tables share. The task runner is
// dropped, so this path works on the calling thread whatever runner is passed.
void reference_fft_entry(int n, int direction, double* a, int* int_work, double* twiddle_table,
                         TaskRunner*)
{
    reference_complex_fft(n, direction, a, int_work, twiddle_table);
}

void reference_fft_from_entry(int n, int direction, const double* src, double* a, int* int_work,
                              double* twiddle_table, TaskRunner*)
{
    // The reference transform works in place, so the input is copied first and src stays
    // unchanged. n already counts doubles, hence no factor of two; memcpy requires that src and a
    // do not overlap.
    std::memcpy(a, src, static_cast<std::size_t>(n) * sizeof(double));
    reference_complex_fft(n, direction, a, int_work, twiddle_table);
}

// Both the runner and the column scratch go unused here, so a caller may pass null for either on
// this path.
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
// Checks the number of entries only, not their order: each table must list its paths in the order
// of FftPath's values, with nullptr holding the place of a path left out of the build.
static_assert(std::size(path_tables) == std::size(all_paths));

// Indexed by FftPath like path_tables. path_available looks at path_tables alone, so a path must
// be present in both tables or null in both.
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
    // A path left out of this build runs the reference entries, so callers never meet a null
    // table.
    return table != nullptr ? *table : reference_entries;
}

// The last available path in all_paths wins, so the choice rests on that array running from
// narrowest to widest.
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

// The path in use, as an FftPath, or -1 until the first call chooses it.
// A plain load on every call (no guard of a local static, whose slow path
// would make each caller save registers): at 16 points the entry is part
// of the time.
constinit std::atomic<int> chosen_path{-1};

__attribute__((noinline)) FftPath choose_path()
{
    int unchosen = -1;
    // Stores only if the value is still -1, so a path set meanwhile by another thread or by
    // force_path is kept. Relaxed order is enough: the value is just an index into constant tables
    // and publishes no other data.
    chosen_path.compare_exchange_strong(unchosen, static_cast<int>(best_available()),
                                        std::memory_order_relaxed);
    // Loads again instead of returning its own candidate, because the exchange may have lost to a
    // different path.
    return static_cast<FftPath>(chosen_path.load(std::memory_order_relaxed));
}

inline FftPath current_path()
{
    const int p = chosen_path.load(std::memory_order_relaxed);
    // Any negative value means not chosen yet; after the first choice this costs one load and one
    // compare.
    return p < 0 ? choose_path() : static_cast<FftPath>(p);
}

}  // namespace

// Initialised by position, so the values must follow the order in which PathEntries declares its
// members; the out-of-place transform comes last.
const PathEntries reference_entries = {&reference_fft_entry,       &reference_fft_2d_entry,
                                       &transform_line_batch<V1>,  V1::W,
                                       lane_contiguous_points_max, &reference_fft_from_entry};

const MixedEntries reference_mixed_entries = {
    &run_mixed_plan<double>, &run_mixed_plan_lines<double>, &run_mixed_plan_rows<double>,
    &chirp_products<double>};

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
    // Tested before the CPU: a path that was not compiled in is unavailable even where the
    // processor supports it.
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
    // -mavx512f lets the compiler use AVX2 instructions as well; the path is
    // compiled with AVX-512VL too.
    case FftPath::avx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512vl");
#endif
    default: return false;
    }
}

FftPath active_path() { return current_path(); }

// Replaces any earlier choice and, if called first, prevents the automatic one. Nothing is checked
// here, so the caller must make sure that path_available(path) holds. Calls that have already read
// the old path finish on it.
void force_path(FftPath path)
{
    chosen_path.store(static_cast<int>(path), std::memory_order_relaxed);
}

void complex_fft_on(FftPath path, int n, int direction, double* a, int* int_work,
                    double* twiddle_table, TaskRunner* runner)
{
    entries_of(path).complex_fft(n, direction, a, int_work, twiddle_table, runner);
}

void complex_fft_from_on(FftPath path, int n, int direction, const double* src, double* a,
                         int* int_work, double* twiddle_table, TaskRunner* runner)
{
    // Equal pointers take the in-place entry, since the out-of-place one may copy with memcpy,
    // which forbids overlap. Partly overlapping arrays are not caught by this test.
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

int contiguous_line_points(FftPath path) { return entries_of(path).contiguous_line_points; }

// Fills rev[0] to rev[points - 1]; points must be a power of two. For 8 points the result is 0, 4,
// 2, 6, 1, 5, 3, 7.
void fill_bit_reversal(int points, int* rev)
{
    // rev of j + 1 from rev of j: add 1 from the top bit down.
    rev[0] = 0;
    for (int j = 1, r = 0; j < points; ++j) {
        int bit = points >> 1;
        // Carries run downwards: with 8 points, rev[3] = 6 (binary 110) clears bits 4 and 2, then
        // sets bit 1, giving rev[4] = 1. The loop ends because r is all ones only for the last
        // index, which is never incremented.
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
// Same fallback as entries_of, for the mixed-radix stages and the chirp products.
const fft_detail::MixedEntries& mixed_entries_of(fft_detail::FftPath path)
{
    const fft_detail::MixedEntries* table = fft_detail::mixed_tables[static_cast<int>(path)];
    return table != nullptr ? *table : fft_detail::reference_mixed_entries;
}
}  // namespace

void detail::run_mixed_plan_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                               std::complex<double>* x, std::complex<double>* scratch)
{
    // In place is the out-of-place call with src equal to x, so the run_plan entries must accept
    // identical pointers.
    run_mixed_plan_on(path, plan, direction, x, x, scratch);
}

void detail::run_mixed_plan_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                               const std::complex<double>* src, std::complex<double>* x,
                               std::complex<double>* scratch)
{
    // std::complex<double> is laid out as two adjacent doubles, real part first, which makes these
    // casts valid.
    mixed_entries_of(path).run_plan(plan, direction, reinterpret_cast<const double*>(src),
                                    reinterpret_cast<double*>(x),
                                    reinterpret_cast<double*>(scratch));
}

void detail::run_mixed_plan_lines_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                                     const std::complex<double>* src, std::complex<double>* x,
                                     std::size_t stride, std::complex<double>* scratch,
                                     std::size_t count)
{
    // The stride arrives in points and the entries count doubles, so 128 points become 256; count
    // is a number of lines and stays as it is.
    mixed_entries_of(path).run_lines(plan, direction, reinterpret_cast<const double*>(src),
                                     reinterpret_cast<double*>(x), 2 * stride,
                                     reinterpret_cast<double*>(scratch), count);
}

void detail::run_mixed_plan_rows_on(fft_detail::FftPath path, const MixedPlan& plan, int direction,
                                    std::complex<double>* x, std::size_t line,
                                    std::complex<double>* scratch, std::size_t count)
{
    // The line distance is doubled from points to doubles, as the stride is for run_lines.
    mixed_entries_of(path).run_rows(plan, direction, reinterpret_cast<double*>(x), 2 * line,
                                    reinterpret_cast<double*>(scratch), count);
}

void detail::chirp_products_on(fft_detail::FftPath path, const std::complex<double>* a,
                               const std::complex<double>* b, std::complex<double>* out,
                               std::size_t n, bool conj_in, bool conj_out)
{
    // n stays in points here, unlike the engine's lengths. The chirp-z transform passes the same
    // array as a and out, so an entry must read each point before overwriting it.
    mixed_entries_of(path).products(reinterpret_cast<const double*>(a),
                                    reinterpret_cast<const double*>(b),
                                    reinterpret_cast<double*>(out), n, conj_in, conj_out);
}

void complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table)
{
    // Straight to the path's entry: at 16 points each call between here and
    // the kernel was measured in the time.
    fft_detail::entries_of(fft_detail::current_path())
        .complex_fft(n, direction, a, int_work, twiddle_table, nullptr);
}

void complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                    double* twiddle_table)
{
    fft_detail::complex_fft_2d_on(fft_detail::active_path(), n1, n2, direction, a, int_work,
                                  twiddle_table);
}

}  // namespace latfft
