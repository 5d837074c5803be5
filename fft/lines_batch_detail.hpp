// The engine's batches of power-of-two lines (simd/lines.hpp), on each code
// path: what the line passes of nd.cpp and the distributed transforms hand
// the engine. Not part of the public interface; nothing here checks its
// arguments.
#pragma once

#include <cstddef>

#include "fft/fft_path_detail.hpp"

namespace latfft::fft_detail {

// The sign policy each line gets (power_of_two_plan.hpp): fft's,
// conjugate_data (one_d), or the conjugate_factors that fft_2d gives its
// rows and columns (two_d).
enum class LineSigns { one_d, two_d };

// `lines` lines of `points` points (a power of two, at most 2^29): point j
// of line k at a + j * point_stride + k * line_stride (in doubles; real part
// first). The lines must not overlap. They are read from the same places at
// `src` (src == a: in place; otherwise an array that does not overlap a's
// lines, left unchanged) and written at a.
struct LineBatch {
    int points;
    int direction;
    LineSigns signs;
    const double* src;
    double* a;
    std::ptrdiff_t point_stride;
    std::ptrdiff_t line_stride;
    int lines;
    // Scratch of line_buffer_doubles(points) doubles, aligned to
    // line_buffer_alignment bytes, and the bit-reversal of `points` points
    // (fill_bit_reversal), only read.
    void* buffer;
    const int* rev;
    // A twiddle table built for at least 2 * points doubles (ensure_twiddles),
    // only read.
    const double* table;
    // Out of place (src != a): whether the kernels that can may write the
    // results past the caches (streaming stores), for an output too large
    // to be read back from them. Other kernels ignore it.
    bool stream;
};

inline constexpr std::size_t line_buffer_alignment = 64;

// The lines a path transforms at once (its lanes).
int line_lanes(FftPath path);

// The longest contiguous lines (point_stride 2, line_stride 2 * points) for
// which a path's batches beat the 1D engine line by line: the lane kernels'
// (lane_contiguous_points_max) or, where two lines share a vector
// (simd/line_pairs.hpp), 64. From 64 points on, the 1D engine in place, line
// after line, does better than the lane kernels (its register kernels
// vectorise within a line, with no transposes, and it reads the array front
// to back: 10000 lines of 64 points ran in half the time).
inline constexpr int lane_contiguous_points_max = 32;
int contiguous_line_points(FftPath path);

// A batch's scratch holds 8 lanes of this many points, or of one line if
// longer: several groups of short neighbouring lines at once.
inline constexpr int line_buffer_points = 1 << 12;

// The scratch a batch of `points`-point lines needs, on any path.
inline std::size_t line_buffer_doubles(int points)
{
    return 2 * 8 *
           static_cast<std::size_t>(points > line_buffer_points ? points : line_buffer_points);
}

// rev[j] = j with its log2(points) bits reversed, for j < points.
void fill_bit_reversal(int points, int* rev);

// Transforms every line of the batch on `path`.
void line_batch_on(FftPath path, const LineBatch& t);

}  // namespace latfft::fft_detail
