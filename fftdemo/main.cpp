// Transforms a 4 x 4 impulse matrix and an 8-point vector forward and back
// and prints the first four values after each transform.
#include <iostream>

#include "common/console.hpp"
#include "fftdemo/adapters.hpp"

namespace {

using latfft::Complex;

void print_four(const Complex* values)
{
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            latfft::write_text(std::cout, " ");
        }
        latfft::write_complex(std::cout, values[i]);
    }
    latfft::end_line(std::cout);
}

}  // namespace

int main()
{
    Complex matrix[16] = {};
    matrix[1] = Complex(1.0, 0.0);  // row 0, column 1
    latfft::transform_matrix4x4(matrix, 1);
    print_four(matrix);
    latfft::transform_matrix4x4(matrix, -1);
    print_four(matrix);

    Complex vector[8] = {};
    vector[3] = Complex(1.0, 0.0);
    vector[4] = Complex(1.0, 0.0);
    latfft::transform_vector8(vector, 1);
    print_four(vector);
    latfft::transform_vector8(vector, -1);
    print_four(vector);

    return latfft::finish_output(std::cout, std::cerr, "fftdemo");
}
