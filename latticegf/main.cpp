// Prints the Green's function at the grid momentum (3, 2) dk and the lowest
// fermionic Matsubara frequency i pi / beta, with the momentum and frequency.
#include <iostream>

#include "common/console.hpp"
#include "lattice/lattice.hpp"

int main()
{
    using namespace latfft;
    const double kx = 3.0 * grid_step;
    const double ky = 2.0 * grid_step;
    const Complex z = (imaginary_unit * pi) / inverse_temperature;
    const Complex g = green_function(kx, ky, z);

    write_real(std::cout, kx);
    write_text(std::cout, "  ");
    write_real(std::cout, ky);
    write_text(std::cout, "  ");
    write_complex(std::cout, z);
    write_text(std::cout, " ");
    write_complex(std::cout, g);
    end_line(std::cout);

    return finish_output(std::cout, std::cerr, "latticegf");
}
