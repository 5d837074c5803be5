// Internals of correctly_rounded_cos_sin (trig.hpp), declared for its tests
// and for the freestanding builds that check it against other C libraries.
// Nothing here throws or needs more of the C++ library than <cstdint>.
#pragma once

#include <cstdint>

namespace latfft {

struct CosSin {
    double cos;
    double sin;
};

namespace trig_detail {

// cos and sin of x, correctly rounded, for |x| < 2^30 (not NaN: the caller
// checks).
CosSin cos_sin(double x) noexcept;

// The same computation, telling which stage decided each value: 0 for the
// quick estimate, 1 for the double-double one, otherwise the number of
// 64-bit limbs of the fixed-point stage. `extra_bits` widens both
// estimates' error bounds by 2^extra_bits, so that the tests can send many
// arguments on to the later stages; cos_sin uses 0.
struct Traced {
    CosSin value;
    int cos_stage;
    int sin_stage;
};
Traced cos_sin_traced(double x, int extra_bits) noexcept;

// One estimate alone (stage 0: quick, 1: double-double), for 2^-27 <= |x| <
// 2^30: cos x ~ cos_hi + cos_lo with |error| <= cos_bound, the same for sin.
struct DoubleDoubleCosSin {
    double cos_hi, cos_lo, cos_bound;
    double sin_hi, sin_lo, sin_bound;
};
DoubleDoubleCosSin estimate_cos_sin(double x, int stage) noexcept;

// The fixed-point stage alone with `limbs` (3 to max_limbs) 64-bit limbs of
// fraction, for 2^-27 <= |x| < 2^30: each value rounded to nearest, and
// whether its error bound proves that rounding.
struct FixedPointCosSin {
    CosSin value;
    bool cos_decided;
    bool sin_decided;
};
FixedPointCosSin fixed_point_cos_sin(double x, int limbs) noexcept;
inline constexpr int max_limbs = 16;

// The constants, most significant limb first: bits of 2/pi and pi/4 after
// the binary point, and (cos, cos low part, sin, sin low part) of j pi/256
// for j = 0 .. 64, each pair the double-double nearest the value.
inline constexpr int two_over_pi_limbs = max_limbs + 4;
inline constexpr int quarter_pi_limbs = max_limbs + 1;
extern const std::uint64_t two_over_pi[two_over_pi_limbs];
extern const std::uint64_t quarter_pi_bits[quarter_pi_limbs];
extern const double angle_table[65][4];

}  // namespace trig_detail
}  // namespace latfft
