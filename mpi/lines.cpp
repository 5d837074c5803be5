// The line passes, one line at a time through the public transforms.
#include "mpi/lines_detail.hpp"

#include <span>

namespace latfft::mpi::detail {

using C = std::complex<double>;

void transform_rows(C* x, std::size_t lines, std::size_t length, int direction, LineKind kind,
                    FftWorkspace& ws)
{
    for (std::size_t l = 0; l < lines; ++l) {
        const std::span<C> line(x + l * length, length);
        if (kind == LineKind::engine_2d) {
            latfft::fft_2d(line, 1, length, direction, ws);
        } else {
            latfft::fft(line, direction, ws);
        }
    }
}

void transform_columns(C* x, std::size_t blocks, std::size_t length, std::size_t stride,
                       int direction, FftWorkspace& ws)
{
    if (length < 2) {
        return;  // a one-point transform is the identity
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        latfft::detail::transform_columns(x + b * length * stride, length, stride, direction, ws);
    }
}

}  // namespace latfft::mpi::detail
