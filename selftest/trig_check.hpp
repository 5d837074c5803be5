// What latfft-selftest says about the factors: the C library the program
// runs on, and whether correctly_rounded_cos_sin gives the check values it
// holds (computed with MPFR).
#pragma once

#include <string>

namespace latfft::selftest {

// The C library's name and version ("glibc 2.36"), or "unknown".
std::string c_library();

// The number of check values whose cosine or sine differs (0: all match);
// `total` is set to the number of check values.
int trig_check_mismatches(int& total);

}  // namespace latfft::selftest
