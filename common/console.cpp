/*
 * Writes to the caller's stream without checking each write; finish_output turns the stream's
 * final state into an exit status.
 */
#include "common/console.hpp"

#include <ostream>

namespace latfft {

void write_real(std::ostream& out, double x) { out << x; }

void write_complex(std::ostream& out, const Complex& z) { out << z; }

void write_text(std::ostream& out, const char* text) { out << text; }

void end_line(std::ostream& out) { out << '\n' << std::flush; }

int finish_output(std::ostream& out, std::ostream& err, const char* program)
{
    out.flush();
    // Error bits stay set, so an earlier failed write shows here too.
    if (out.good()) {
        return 0;
    }
    err << program << ": cannot write standard output\n" << std::flush;
    return 1;
}

}  // namespace latfft
