// Console writing shared by both programs.
//
// Reals use the stream's defaults (six significant digits, general notation).
// A Complex is written as "(re,im)" by the standard library's inserter, which
// builds the text in a separate string stream carrying the output stream's
// flags, precision and locale, then writes it as one string.
// Every line ends with a newline followed by a flush.
#pragma once

#include <iosfwd>

#include "complex.hpp"

namespace latfft {

void write_real(std::ostream& out, double x);
void write_complex(std::ostream& out, const Complex& z);
void write_text(std::ostream& out, const char* text);

// Newline, then flush.
void end_line(std::ostream& out);

// A program's exit status once its output is written: 0 when every write to
// `out` has succeeded, otherwise 1 after writing "<program>: cannot write
// standard output" and a newline to `err`. Flushes `out` first, so a write
// that only fails when the buffer drains is still seen.
int finish_output(std::ostream& out, std::ostream& err, const char* program);

}  // namespace latfft
