// The Complex type shared by both programs, and the one place where its
// arithmetic departs from the standard library's.
//
// Complex is std::complex<double>: sums and differences part by part,
// products and quotients as the standard library forms them, a Complex times
// or over a real scales both parts, and a Complex minus a real changes only
// the real part. The exception is a real plus a Complex: libstdc++ adds the
// real to the real part and keeps the imaginary part as it is, so an
// imaginary -0 survives. Here the real is first made the Complex (x, 0) and
// added part by part, so that an imaginary -0 becomes +0 (0.0 + -0.0 == +0.0).
// Write such sums with real_plus, never with operator+.
#pragma once

#include <complex>

namespace latfft {

using Complex = std::complex<double>;

// The constant (0, 1); each program that links this library has exactly one.
inline constexpr Complex imaginary_unit{0.0, 1.0};

// x + z formed as (x, 0) + z, part by part.
constexpr Complex real_plus(double x, const Complex& z)
{
    return Complex(x + z.real(), 0.0 + z.imag());
}

}  // namespace latfft
