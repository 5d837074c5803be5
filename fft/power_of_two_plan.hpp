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
// The plan is a pure function of (N, policy, sign of the direction), made
// without allocating, so that each call may make its own.
#pragma once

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

// Enough stages for 2^32 points.
inline constexpr int max_power_of_two_stages = 16;

struct PowerOfTwoPlan {
    int points;
    SignPolicy signs;
    PermutationKind permutation;
    bool conjugated_factors;  // the radix-4 butterflies take conjugated factors
    bool conjugated_last;     // the last stage stores conjugates
    int count;                // stages
    PowerOfTwoStage stage[max_power_of_two_stages];

    constexpr const PowerOfTwoStage* begin() const { return stage; }
    constexpr const PowerOfTwoStage* end() const { return stage + count; }
    // The last stage, the one every other stage comes before; count >= 1.
    constexpr const PowerOfTwoStage& last() const { return stage[count - 1]; }
};

// The plan of `points` points (a power of two, >= 1) under `signs`, for the
// direction's sign (direction < 0: negative).
constexpr PowerOfTwoPlan power_of_two_plan(int points, SignPolicy signs, int direction)
{
    const bool negative = direction < 0;
    const bool permuted = points > 2;
    const bool data = signs == SignPolicy::conjugate_data;
    PowerOfTwoPlan plan{points,
                        signs,
                        !permuted          ? PermutationKind::none
                        : data && negative ? PermutationKind::bit_reverse_conjugate
                                           : PermutationKind::bit_reverse,
                        !data && negative,
                        data && negative && permuted,
                        0,
                        {}};
    if (points < 2) {
        return plan;
    }
    int l = 1;
    while (4 * l < points) {
        plan.stage[plan.count++] = {l, StageKind::radix4};
        l *= 4;
    }
    plan.stage[plan.count++] = 4 * l == points ? PowerOfTwoStage{l, StageKind::radix4_last}
                                               : PowerOfTwoStage{l, StageKind::radix2_last};
    return plan;
}

// Calls body(std::bool_constant<plan.conjugated_factors>{}): the runners'
// butterflies take the sign of their factors as a template argument.
template <class Body>
inline void with_factor_signs(const PowerOfTwoPlan& plan, Body&& body)
{
    if (plan.conjugated_factors) {
        body(std::true_type{});
    } else {
        body(std::false_type{});
    }
}

}  // namespace latfft::fft_detail
