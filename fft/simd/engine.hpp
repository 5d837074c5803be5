// The wide paths' transforms, from the passes in this folder, and the table
// of their entry points. Each transform makes the power-of-two plans of its
// lengths (power_of_two_plan.hpp) and hands them to the runners. A path's
// file includes this once, compiled for its instruction set, after choosing
// its vector types:
//
//   const PathEntries avx_entries = wide_entries<V4, V4>();
//
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include "fft/fft_detail.hpp"
#include "fft/fft_path_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/simd/entries.hpp"
#include "fft/simd/line_pairs.hpp"
#include "fft/simd/lines.hpp"
#include "fft/simd/passes_2d.hpp"
#include "fft/simd/permutations.hpp"
#include "fft/simd/register_blocks.hpp"
#include "fft/simd/stages.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Transforms of fewer doubles than these stay on the calling thread: below
// them, handing out the tasks costs as much as the threads save, or more
// (measured with bench/threads_bench.cpp at 2, 4 and 6 threads; the 2D
// passes gain later because their tasks are shorter).
constexpr int parallel_min_doubles = 1 << 17;
constexpr long long parallel_min_doubles_2d = 1 << 20;

// The one-dimensional transform's plan (conjugate_data, which never
// conjugates the factors: every stage runs with Negative = false) and where
// it conjugates: in the permutation, and in the last stage.
struct OneDimensionalPlan {
    PowerOfTwoPlan plan;
    Conjugation permutation;
    Conjugation last;
};

inline OneDimensionalPlan one_dimensional_plan(int n, int direction)
{
    const PowerOfTwoPlan plan = power_of_two_plan(n / 2, SignPolicy::conjugate_data, direction);
    return {plan,
            plan.permutation() == PermutationKind::bit_reverse_conjugate ? Conjugation::conjugate
                                                                         : Conjugation::none,
            plan.conjugated_last() ? Conjugation::conjugate : Conjugation::none};
}

// Transforms of at most this many doubles (128 points) take the short entry:
// the whole plan in registers, without the set-up of the longer runs.
constexpr int short_max_doubles = 256;

// The short entry: 16 to 128 points (32 <= n <= short_max_doubles), the
// whole plan straight through in registers (128 points block by block, the
// kernel of whole_kernel), the permutation in the loads
// (register_blocks.hpp), which read src (a, or n doubles apart from it).
// Kept out of line, so that the shortest transforms pay neither the frame
// nor the set-up of the long path.
template <class VW, class VN>
requires HoldsQuads<VN>
__attribute__((noinline)) void short_complex_fft(int n, int direction, const double* src, double* a,
                                                 int* int_work, double* twiddle_table)
{
    ensure_twiddles(n, int_work, twiddle_table);
    const auto [plan, c, last] = one_dimensional_plan(n, direction);
    switch (n) {
    case 32: whole_16_points<VN, false>(src, a, c, last, twiddle_table); return;
    case 64: whole_32_points<VN, false>(src, a, c, last, twiddle_table); return;
    case 128: whole_64_points<VN, false>(src, a, c, last, twiddle_table); return;
    default: whole_kernel<VW, VN, false>(n / 2, last)(src, a, c, twiddle_table); return;
    }
}

// Transforms of more than 8 points, and with HoldsQuads<VN> of more than
// short_max_doubles doubles, from src (a, or n doubles apart from it). The
// register kernels and the permutation's block exchanges read a source
// apart directly; the other forms copy it into a first.
template <class VW, class VN>
__attribute__((noinline)) void long_complex_fft(int n, int direction, const double* src, double* a,
                                                int* int_work, double* twiddle_table,
                                                TaskRunner* runner)
{
    ensure_twiddles(n, int_work, twiddle_table);
    if (n < parallel_min_doubles) {
        runner = nullptr;
    }
    const auto [plan, c, last] = one_dimensional_plan(n, direction);
    // The whole plan in registers, block by block, where whole_kernel has a
    // kernel of its length, and of 512 to 2048 points through a copy on the
    // stack, the permutation in the loads (register_blocks.hpp).
    if (n <= 2 * whole_kernel_max_points) {
        if (const WholeKernel whole = whole_kernel<VW, VN, false>(n / 2, last); whole != nullptr) {
            whole(src, a, c, twiddle_table);
            return;
        }
    }
    if constexpr (HoldsOctets<VW> || HoldsQuads<VW>) {
        if (n >= 1024 && n <= gathered_max_doubles) {
            whole_through_blocks<VW, false>(src, a, n, c, last, twiddle_table);
            return;
        }
    }
    int* offsets = int_work + 2;
    const PermutationPlan permutation = plan_permutation<VN>(n, offsets);
    const FirstStage first = permute_with_blocks<VW, VN, false>(
        permutation, offsets, a, c, twiddle_table, runner, src != a ? src : nullptr);
    run_stages<VW, VN, false>(a, plan, first, twiddle_table, runner);
}

// The transform of the n/2 points at src into a: src is a (in place) or n
// doubles apart from it, left unchanged; the bits are those of the
// transform in place. Three tail calls, so that no entry pays another's
// frame.
template <class VW, class VN>
void wide_complex_fft_from(int n, int direction, const double* src, double* a, int* int_work,
                           double* twiddle_table, TaskRunner* runner)
{
    if (n <= 16) {
        copy_in(src != a ? src : nullptr, a, n);
        reference_complex_fft(n, direction, a, int_work, twiddle_table);
        return;
    }
    if constexpr (HoldsQuads<VN>) {
        if (n <= short_max_doubles) {
            short_complex_fft<VW, VN>(n, direction, src, a, int_work, twiddle_table);
            return;
        }
    }
    long_complex_fft<VW, VN>(n, direction, src, a, int_work, twiddle_table, runner);
}

template <class VW, class VN>
void wide_complex_fft(int n, int direction, double* a, int* int_work, double* twiddle_table,
                      TaskRunner* runner)
{
    wide_complex_fft_from<VW, VN>(n, direction, a, a, int_work, twiddle_table, runner);
}

template <class VW, class VN>
void wide_complex_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                         double* twiddle_table, TaskRunner* runner, double* column_scratch)
{
    ensure_twiddles(2 * n1 < n2 ? n2 : 2 * n1, int_work, twiddle_table);
    if (static_cast<long long>(n1) * n2 < parallel_min_doubles_2d) {
        runner = nullptr;
    }
    const PowerOfTwoPlan rows = power_of_two_plan(n2 / 2, SignPolicy::conjugate_factors, direction);
    const PowerOfTwoPlan columns = power_of_two_plan(n1, SignPolicy::conjugate_factors, direction);
    with_factor_signs(rows, [&](auto negative) {
        wide_passes_2d<VW, VN, decltype(negative)::value>(rows, columns, a, int_work + 2,
                                                          twiddle_table, runner, column_scratch);
    });
}

template <class VW, class VN>
constexpr PathEntries wide_entries()
{
    return {&wide_complex_fft<VW, VN>,
            &wide_complex_fft_2d<VW, VN>,
            &wide_line_batch<VW>,
            VW::W,
            LinePairs<VW>::contiguous_points,
            &wide_complex_fft_from<VW, VN>};
}

}  // namespace
}  // namespace latfft::fft_detail
