/*
 * Bridges arrays of Complex to an engine that works in place on interleaved doubles. Both
 * transforms check the direction, unpack real and imaginary parts into work arrays, run the
 * engine, scale the inverse and pack the results back. Work arrays last for one call, so nothing
 * is shared between calls.
 */
#include "fftdemo/adapters.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>

#include "alloc/alloc.hpp"
#include "common/console.hpp"
#include "fft/fft.hpp"

namespace latfft {
namespace {

void check_direction(int direction)
{
    if (direction != 1 && direction != -1) {
        write_text(std::cout, "flag error");
        end_line(std::cout);
    }
}

}  // namespace

Complex interleaved_to_complex(double re, double im) { return real_plus(re, imaginary_unit * im); }

void transform_vector8(Complex* values, int direction)
{
    check_direction(direction);
    // Work arrays large enough for any 1D transform up to 8192 points.
    double data[8193];
    int int_work[66];
    double twiddle_table[10240];
    static_assert(fft_int_work_length(16384) <= 66 && fft_twiddle_table_length(16384) <= 10240);
    std::fill(std::begin(data), std::end(data), 0.0);
    for (int i = 0; i < 8; ++i) {
        data[2 * i] = values[i].real();
        data[2 * i + 1] = values[i].imag();
    }
    int_work[0] = 0;  // build the twiddle table afresh on this call
    // The length counts doubles, not points: 8 points take 16.
    complex_fft(16, direction, data, int_work, twiddle_table);
    if (direction == -1) {
        for (int k = 0; k < 16; ++k) {
            // The engine leaves the inverse unscaled; 0.125 is 1/8, for 8 points.
            data[k] *= 0.125;
        }
    }
    for (int i = 0; i < 8; ++i) {
        values[i] = interleaved_to_complex(data[2 * i], data[2 * i + 1]);
    }
}

void transform_matrix4x4(Complex* values, int direction)
{
    check_direction(direction);
    double** data = create_double_matrix(4, 8);
    // sqrt(4.5) is about 2.12 and truncates to 2, giving 4 ints.
    int* int_work = create_int_vector(2 + static_cast<int>(std::sqrt(4.5)));
    double* twiddle_table = create_double_vector(10);
    int_work[0] = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Value 6, at i = 1 and j = 2, fills data[1][4] and data[1][5].
            data[i][2 * j] = values[4 * i + j].real();
            data[i][2 * j + 1] = values[4 * i + j].imag();
        }
    }
    complex_fft_2d(4, 8, direction, data, int_work, twiddle_table);
    if (direction == -1) {
        for (int i = 0; i < 4; ++i) {
            for (int p = 0; p < 8; ++p) {
                // Forward then inverse multiplies by 4 * 8 / 2 = 16, which 0.0625 cancels.
                data[i][p] *= 0.0625;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            values[4 * i + j] = interleaved_to_complex(data[i][2 * j], data[i][2 * j + 1]);
        }
    }
    // The results are already copied into values, so the work arrays can go.
    release_double_vector(twiddle_table);
    release_int_vector(int_work);
    release_double_matrix(data);
}

}  // namespace latfft
