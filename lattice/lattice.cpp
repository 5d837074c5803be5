// Each formula is evaluated in the operation order written beside it: the
// susceptibility's last bits depend on it.
#include "lattice/lattice.hpp"

#include <cmath>

namespace latfft {

double band_energy(double kx, double ky)
{
    const double s = 2.0 * hopping;
    const double cx = std::cos(kx * lattice_spacing);
    const double cy = std::cos(ky * lattice_spacing);
    // Subtracting in two steps matters: folding the offset and the chemical potential into one
    // constant could round differently. At (0, pi) the cosines cancel, leaving 5 - 1 = 4.
    return ((cy + cx) * s + band_offset) - chemical_potential;
}

double fermi_occupation(double energy)
{
    return 1.0 / (std::exp(inverse_temperature * energy) + 1.0);
}

Complex green_function(double kx, double ky, Complex z)
{
    // Only the real part of z is shifted, so a nonzero imaginary part keeps the divisor away from
    // zero.
    return Complex(1.0, 0.0) / (z - band_energy(kx, ky));
}

Complex bare_susceptibility(double qx, double qy, Complex z)
{
    Complex sum(0.0, 0.0);
    for (int i = 0; i < grid_side; ++i) {
        // Grid momenta are i * dk, never built by repeated addition.
        const double kx = static_cast<double>(i) * grid_step;
        for (int j = 0; j < grid_side; ++j) {
            const double ky = static_cast<double>(j) * grid_step;
            // The sum is not wrapped back into the grid's range; the cosines' periodicity takes
            // care of it, up to rounding.
            const double shifted = band_energy(kx + qx, ky + qy);
            const double energy = band_energy(kx, ky);
            const double de = shifted - energy;
            // With shifted = -4 and energy = 12, df is about 0.599 - 0.231 = 0.367 and de = -16,
            // so at z = 0 the term is about +0.023.
            const double df = fermi_occupation(shifted) - fermi_occupation(energy);
            sum += df / (z - de);
        }
    }
    // The divisor must stay equal to grid_side squared, and grid_step must change with it too.
    return sum / grid_normalisation;
}

Complex rpa_susceptibility_minus(double qx, double qy, Complex z)
{
    const Complex chi = bare_susceptibility(qx, qy, z);
    // Diverges as chi nears 1/3, since coupling is 3.
    return chi / (Complex(1.0, 0.0) - coupling * chi);
}

Complex rpa_susceptibility_plus(double qx, double qy, Complex z)
{
    const Complex chi = bare_susceptibility(qx, qy, z);
    // A positive real chi is reduced here: 0.1 becomes 0.1 / 1.3, about 0.077.
    return chi / (Complex(1.0, 0.0) + coupling * chi);
}

}  // namespace latfft
