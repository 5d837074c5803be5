// Transforms of fixed-size arrays of Complex values through the FFT engine.
//
// direction +1 computes X[k] = sum_j x[j] exp(+2 pi i j k / N); -1 the same
// with exp(-2 pi i j k / N) and then scales by 1/N, so +1 followed by -1
// gives the input back up to rounding. Any other direction writes
// "flag error" and a newline to standard output, then runs the transform of
// its sign (>= 0: +1, < 0: -1) without the 1/N scaling.
//
// Values are read and overwritten in place. No value written back has an
// imaginary part of -0.
#pragma once

#include "common/complex.hpp"

namespace latfft {

// 8 consecutive values; one 1D transform of 8 points. Makes no heap request.
void transform_vector8(Complex* values, int direction);

// 16 consecutive values, a 4 x 4 matrix row by row ([i][j] is value 4i + j);
// one 2D transform of 4 x 4 points. Its work arrays come from the allocators
// and are released before it returns; a failed heap request ends the process
// through the allocators' failure policy.
void transform_matrix4x4(Complex* values, int direction);

// The Complex re + imaginary_unit * im, formed as (re, 0) + (0 * im, 1 * im):
// for finite values this is (re, im) except that an imaginary -0 becomes +0.
Complex interleaved_to_complex(double re, double im);

}  // namespace latfft
