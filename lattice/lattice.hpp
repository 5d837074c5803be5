// A one-band model of electrons hopping between nearest neighbours on a
// square lattice, and the quantities built on it.
//
// Momenta are pairs of reals in units of the inverse lattice spacing; the
// band energy is periodic with period 2 pi in each component. Frequencies
// are Complex. Every function is pure, takes and returns values, checks
// nothing and may be called from any thread. A not-a-number argument gives a
// not-a-number result; a Complex quotient with a zero divisor gives a result
// that is not finite (the parts follow std::complex division).
#pragma once

#include "../common/complex.hpp"

namespace latfft {

// Model constants.
inline constexpr double pi = 3.141592653589793;
inline constexpr double lattice_spacing = 1.0;
inline constexpr double hopping = 2.0;  // t
inline constexpr double band_offset = 5.0;
inline constexpr double chemical_potential = 1.0;  // subtracted after band_offset is added
inline constexpr double temperature = 10.0;
inline constexpr double boltzmann_constant = 1.0;
inline constexpr double coupling = 3.0;              // U of the RPA denominators
inline constexpr int grid_side = 10;                 // grid momenta per axis
inline constexpr double grid_normalisation = 100.0;  // divisor of the grid sum

// Derived constants, in double arithmetic (evaluated at compile time, which
// rounds each of these operations exactly as at run time).
inline constexpr double inverse_temperature = 1.0 / (boltzmann_constant * temperature);  // beta
inline constexpr double grid_step = (2.0 * pi) / (10.0 * lattice_spacing);               // dk

// eps(kx, ky) = ((cos ky + cos kx) * 2t + band_offset) - chemical_potential,
// that is 4 (cos kx + cos ky) + 4: from -4 at (pi, pi) up to 12 at (0, 0).
double band_energy(double kx, double ky);

// f(E) = 1 / (exp(beta E) + 1). No guard: 0 where exp overflows, 1 where it
// underflows.
double fermi_occupation(double energy);

// G = (1 + 0i) / (z - eps(kx, ky)); not finite when z is real and equals eps.
Complex green_function(double kx, double ky, Complex z);

// chi0(q, z) = (1/100) sum over i, j = 0..9 of
//   [f(eps(k + q)) - f(eps(k))] / [z - (eps(k + q) - eps(k))],  k = (i dk, j dk),
// summed i outer, j inner, term by term.
// At z = 0 every summand with eps(k + q) == eps(k) exactly is 0/0, so the
// static susceptibility is not a number wherever some grid momentum k has
// that degeneracy: at q = 0, and at about half of the grid momenta q, for
// example q = (dk, dk). Where it is finite it is positive (f decreases with
// energy). For z != 0 and q = 0 both parts are zero.
Complex bare_susceptibility(double qx, double qy, Complex z);

// chi0 / (1 - U chi0) and chi0 / (1 + U chi0), with chi0 at the same arguments.
Complex rpa_susceptibility_minus(double qx, double qy, Complex z);
Complex rpa_susceptibility_plus(double qx, double qy, Complex z);

}  // namespace latfft
