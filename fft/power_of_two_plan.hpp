// The plan of a power-of-two transform: the one place that states which
// stages a run of N points (N a power of two) goes through, in which order,
// and how the direction's sign is applied. Every path's runner executes
// this plan and no other sequence; a runner may execute several of its
// stages at once (in registers, or with the permutation) but never changes
// a stage, its butterflies or its factors.
//
// The rule. Spans count points (an interleaved run of points has spans of
// twice as many doubles; across the rows of a two-dimensional transform
// they count rows):
//   1. the permutation puts the points in bit-reversed order (none for
//      N <= 2, where it is the identity);
//   2. radix-4 stages of span 1, 4, 16, ... while 4 * span < N. The stage of
//      span l takes groups of 4l points; group g has the butterflies of
//      points 4lg + j + {0, l, 2l, 3l}, j < l, with the factors of group g
//      (radix4_detail.hpp: group 0 none, group 1 the cosine of 45 degrees,
//      groups from 2 on w1 = table[g], w2, w3 derived from it);
//   3. one last stage: radix-4 of span N/4 (one group, group 0: no factor)
//      when N is a power of 4, else radix-2 of span N/2
//      (A0 <- A0 + A1, A1 <- A0 - A1). N = 1 has no stage.
// So the spans of an interleaved run of n doubles are 2, 8, 32, ... and the
// last is n/4 or n/2.
//
// The sign policy names how the negative direction differs from the
// positive one; the plan carries it and the runners read it from there:
//   conjugate_data     complex_fft (and lines of fft's policy): the
//                      permutation conjugates every point, the stages are
//                      the positive ones, and the last stage stores
//                      conjugates (radix4_detail.hpp's last_radix4_conjugate
//                      and last_radix2_conjugate). Where there is no
//                      permutation (N <= 2) neither conjugation happens: the
//                      two-point transform is (x0 + x1, x0 - x1) in both
//                      directions.
//   conjugate_factors  complex_fft_2d's rows and columns (and lines of its
//                      policy): permutation and data are the same in both
//                      directions; every radix-4 butterfly of the negative
//                      direction multiplies by the conjugated factors (and
//                      by -i where the positive multiplies by +i). The
//                      radix-2 stage reads no factor and is the same in both.
// The two policies give results that differ in the last bits (and in the
// signs of zeros), and each transform's stated results are those of its
// own policy: they stay two policies.
//
// The runners: the reference path's stage by stage (simd/reference_stages.hpp,
// for runs and for the columns of a row table); the wide paths' over runs
// (simd/stages.hpp), which may take the first one, two or three radix-4
// stages with the permutation (simd/permutations.hpp; FirstStage counts
// them) and the whole plan of 16 to 1024 points in 64-point blocks or
// smaller (simd/register_blocks.hpp), with the last two stages in one pass
// where the run fits in cache; and the lane runner over buffers of lines,
// short rows and blocks of columns (simd/lines.hpp, simd/passes_2d.hpp).
//
// The plan is a pure function of (N, policy, sign of the direction), made
// without allocating, so that each call may make its own.
#pragma once

#include <bit>
#include <type_traits>

namespace latfft::fft_detail {

enum class SignPolicy { conjugate_data, conjugate_factors };

enum class PermutationKind {
    none,                   // N <= 2
    bit_reverse,            // bit_reverse (fft_detail.hpp)
    bit_reverse_conjugate,  // bit_reverse_conjugate: conjugate_data, negative
};

enum class StageKind {
    radix4,       // every group of the stage, N / (4 span) of them
    radix4_last,  // the last stage, radix-4: group 0 only
    radix2_last,  // the last stage, radix-2
};

struct PowerOfTwoStage {
    int span;  // in points
    StageKind kind;
};

// The plan holds the length, the policy and the direction's sign; the rule
// above is in its members: the permutation, the policy's two ends, and the
// stages in order (stage(k) for k < count(), or a range-for over the plan).
// Made and read in a few instructions, so that even the shortest transform
// makes its own, and the compiler folds what a caller already knows.
struct PowerOfTwoPlan {
    int points;
    SignPolicy signs;
    bool negative;  // direction < 0
    int bits;       // log2(points)

    constexpr PermutationKind permutation() const
    {
        return points <= 2                     ? PermutationKind::none
               : conjugates_data() && negative ? PermutationKind::bit_reverse_conjugate
                                               : PermutationKind::bit_reverse;
    }
    // The radix-4 butterflies take conjugated factors.
    constexpr bool conjugated_factors() const { return !conjugates_data() && negative; }
    // The last stage stores conjugates.
    constexpr bool conjugated_last() const { return conjugates_data() && negative && points > 2; }

    constexpr int count() const { return (bits + 1) / 2; }
    // Stage k < count(): spans 1, 4, 16, ..., radix-4 but for the last.
    constexpr PowerOfTwoStage stage(int k) const
    {
        const StageKind kind = k + 1 < count() ? StageKind::radix4
                               : bits % 2 == 0 ? StageKind::radix4_last
                                               : StageKind::radix2_last;
        return {1 << (2 * k), kind};
    }
    // The last stage, the one every other stage comes before; count() >= 1.
    constexpr PowerOfTwoStage last() const { return stage(count() - 1); }

    struct Iterator {
        const PowerOfTwoPlan* plan;
        int k;
        constexpr PowerOfTwoStage operator*() const { return plan->stage(k); }
        constexpr Iterator& operator++()
        {
            ++k;
            return *this;
        }
        constexpr bool operator!=(const Iterator& other) const { return k != other.k; }
    };
    constexpr Iterator begin() const { return {this, 0}; }
    constexpr Iterator end() const { return {this, count()}; }

private:
    constexpr bool conjugates_data() const { return signs == SignPolicy::conjugate_data; }
};

// The plan of `points` points (a power of two, >= 1) under `signs`, for the
// direction's sign (direction < 0: negative).
constexpr PowerOfTwoPlan power_of_two_plan(int points, SignPolicy signs, int direction)
{
    return {points, signs, direction < 0, std::countr_zero(static_cast<unsigned>(points))};
}

// Calls body(std::bool_constant<plan.conjugated_factors()>{}): the runners'
// butterflies take the sign of their factors as a template argument.
template <class Body>
inline void with_factor_signs(const PowerOfTwoPlan& plan, Body&& body)
{
    if (plan.conjugated_factors()) {
        body(std::true_type{});
    } else {
        body(std::false_type{});
    }
}

}  // namespace latfft::fft_detail
