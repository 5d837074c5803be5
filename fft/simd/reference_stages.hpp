// The reference path's runner of a power-of-two plan (power_of_two_plan.hpp):
// the stages in the plan's order, the groups of a stage in order, every
// butterfly in scalar code, in the stated order of radix4_detail.hpp.
//
// One runner takes both kinds of sequence the reference engine transforms:
// a run of points (a one-dimensional transform, a row of a two-dimensional
// one) and the columns of a row table, where each element of the sequence
// is a whole row and every butterfly runs at each of its column positions.
//
// Internal linkage, as for radix4_detail.hpp.
#pragma once

#include <type_traits>

#include "fft/power_of_two_plan.hpp"
#include "fft/radix4_detail.hpp"

namespace latfft::fft_detail {
// Internal linkage on purpose: see the top of radix4_detail.hpp.
namespace {  // NOLINT(cert-dcl59-cpp)

// Element k is the point at a + 2k.
struct PointRun {
    double* a;

    // Offsets in doubles kept apart, so that the compiler steps one pointer.
    template <class Op>
    LATFFT_INLINE void quad(int k, int l, Op op) const
    {
        double* p = a + 2 * k;
        quad_at(p, p + 2 * l, p + 4 * l, p + 6 * l, op);
    }
    template <class Op>
    LATFFT_INLINE void pair(int k, int l, Op op) const
    {
        double* p = a + 2 * k;
        pair_at(p, p + 2 * l, op);
    }
};

// Element k is row a[k] of n2 doubles; an operation on elements runs at each
// of the rows' points in turn.
struct RowColumns {
    double* const* a;
    int n2;

    template <class Op>
    LATFFT_INLINE void quad(int k, int l, Op op) const
    {
        double* r0 = a[k];
        double* r1 = a[k + l];
        double* r2 = a[k + 2 * l];
        double* r3 = a[k + 3 * l];
        for (int p = 0; p < n2; p += 2) {
            quad_at(r0 + p, r1 + p, r2 + p, r3 + p, op);
        }
    }
    template <class Op>
    LATFFT_INLINE void pair(int k, int l, Op op) const
    {
        double* r0 = a[k];
        double* r1 = a[k + l];
        for (int p = 0; p < n2; p += 2) {
            pair_at(r0 + p, r1 + p, op);
        }
    }
};

// Every stage of `plan` over the sequence; Negative is the plan's
// conjugated_factors (with_factor_signs).
template <bool Negative, class Sequence>
void run_reference_stages(const PowerOfTwoPlan& plan, const Sequence& seq, const double* table)
{
    for (const PowerOfTwoStage s : plan) {
        const int l = s.span;
        if (s.kind == StageKind::radix4) {
            const int groups = plan.points / (4 * l);
            for (int g = 0; g < groups; ++g) {
                with_group(
                    g, table, [&](auto kind, const Twiddles<double>& w, double c) LATFFT_INLINE {
                        const auto op = [&](auto& p0, auto& p1, auto& p2, auto& p3) LATFFT_INLINE {
                            butterfly<Negative, decltype(kind)::value>(p0, p1, p2, p3, w, c);
                        };
                        for (int j = 4 * l * g; j < 4 * l * g + l; ++j) {
                            seq.quad(j, l, op);
                        }
                    });
            }
        } else {
            // The last stage: one butterfly of four or two points per j < l.
            const auto each = [&](auto op) LATFFT_INLINE {
                for (int j = 0; j < l; ++j) {
                    if constexpr (std::is_invocable_v<decltype(op), Point<double>&,
                                                      Point<double>&>) {
                        seq.pair(j, l, op);
                    } else {
                        seq.quad(j, l, op);
                    }
                }
            };
            const auto group0 = [](auto& p0, auto& p1, auto& p2, auto& p3) LATFFT_INLINE {
                butterfly<Negative, Group::zero>(p0, p1, p2, p3, Twiddles<double>{}, 0.0);
            };
            const bool conjugated = plan.conjugated_last();
            if (s.kind == StageKind::radix4_last && conjugated) {
                each(Radix4Conjugate{});
            } else if (s.kind == StageKind::radix4_last) {
                each(group0);
            } else if (conjugated) {
                each(Radix2Conjugate{});
            } else {
                each(Radix2{});
            }
        }
    }
}

}  // namespace
}  // namespace latfft::fft_detail
