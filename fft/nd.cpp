// Transforms along axes and of every axis (nd.hpp): the shape is checked
// whole first, then the array is cut into lines (or planes over the last two
// axes) that the 1D and 2D transforms take in the order nd.hpp states.
#include "fft/nd.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "fft/lines_detail.hpp"
#include "fft/real_fft.hpp"

namespace latfft {

using C = std::complex<double>;

// The workspace's private parts, for the functions of this file only.
struct NdAccess {
    static bool engine_length(std::size_t n, const char* what)
    {
        return FftWorkspace::engine_length(n, what);
    }
    static C* grown(std::vector<C>& v, std::size_t points)
    {
        if (v.size() < points) {
            v.resize(points);
        }
        return v.data();
    }
    static C* lines(FftWorkspace& ws, std::size_t points) { return grown(ws.lines_, points); }
    static C* copy(FftWorkspace& ws, std::size_t points) { return grown(ws.nd_copy_, points); }

    // The 2D engine's stages on one line of `points` points (a power of two):
    // a one-row matrix.
    static void engine_line_2d(FftWorkspace& ws, C* line, std::size_t points, int direction)
    {
        const int n2 = 2 * static_cast<int>(points);
        ws.grow(fft_2d_int_work_length(1, n2), fft_2d_twiddle_table_length(1, n2));
        double* row = reinterpret_cast<double*>(line);
        detail::engine_fft_2d(1, n2, direction, &row, ws.int_work(), ws.twiddle_table(), nullptr);
    }
};

namespace {

constexpr std::size_t max_real_last = std::size_t{1} << 30;

bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::string shape_text(std::span<const std::size_t> shape)
{
    std::string s = "(";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        s += (k > 0 ? ", " : "") + std::to_string(shape[k]);
    }
    return s + ")";
}

[[noreturn]] void refuse(const char* what, const std::string& why)
{
    throw std::invalid_argument(std::string("latfft::") + what + ": " + why);
}

// The number of elements of `shape`, after checking the rank and every
// dimension; the last dimension of a real array (real_last) may be a power
// of two up to 2^30.
std::size_t checked_count(std::span<const std::size_t> shape, const char* what, bool real_last)
{
    if (shape.empty() || shape.size() > max_rank) {
        refuse(what, "rank " + std::to_string(shape.size()) + " is not supported (1 to " +
                         std::to_string(max_rank) + ")");
    }
    std::size_t count = 1;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const std::size_t n = shape[k];
        const bool last = k + 1 == shape.size();
        if (!(real_last && last && is_power_of_two(n) && n <= max_real_last)) {
            if (n == 0) {
                refuse(what, "dimension " + std::to_string(k) + " of shape " + shape_text(shape) +
                                 " is 0");
            }
            NdAccess::engine_length(n, what);  // throws beyond the limits
        }
        if (count > std::numeric_limits<std::size_t>::max() / n) {
            refuse(what,
                   "shape " + shape_text(shape) + " has more elements than std::size_t holds");
        }
        count *= n;
    }
    return count;
}

void check_size(std::size_t got, std::size_t want, const char* what, const char* which,
                std::span<const std::size_t> shape)
{
    if (got != want) {
        refuse(what, std::string("the ") + which + " holds " + std::to_string(got) +
                         " values, shape " + shape_text(shape) + " needs " + std::to_string(want));
    }
}

template <typename A, typename B>
void check_disjoint(std::span<A> a, std::span<B> b, const char* what)
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a.data());
    const auto b0 = reinterpret_cast<std::uintptr_t>(b.data());
    if (a0 < b0 + b.size_bytes() && b0 < a0 + a.size_bytes()) {
        refuse(what, "the input and output overlap");
    }
}

// The product of shape[from .. to).
std::size_t product(std::span<const std::size_t> shape, std::size_t from, std::size_t to)
{
    std::size_t p = 1;
    for (std::size_t k = from; k < to; ++k) {
        p *= shape[k];
    }
    return p;
}

// fft_axis of a checked shape.
void axis_pass(C* x, std::span<const std::size_t> shape, std::size_t axis, int direction,
               FftWorkspace& ws)
{
    detail::transform_strided_lines(x, product(shape, 0, axis), shape[axis],
                                    product(shape, axis + 1, shape.size()), direction, ws);
}

// The complex shape of a real array's spectrum: the last dimension n/2 + 1.
struct HalfShape {
    std::size_t dims[max_rank];
    std::size_t rank;
    std::span<const std::size_t> span() const { return {dims, rank}; }
};

HalfShape half_shape(std::span<const std::size_t> shape)
{
    HalfShape h{};
    h.rank = shape.size();
    std::copy(shape.begin(), shape.end(), h.dims);
    h.dims[h.rank - 1] = shape.back() / 2 + 1;
    return h;
}

}  // namespace

namespace detail {

void transform_lines(C* x, std::size_t n, std::size_t count, int direction, FftWorkspace& ws)
{
    for (std::size_t k = 0; k < count; ++k) {
        fft(std::span<C>(x + k * n, n), direction, ws);
    }
}

void transform_lines_2d(C* x, std::size_t n, std::size_t count, int direction, FftWorkspace& ws)
{
    if (!is_power_of_two(n)) {
        transform_lines(x, n, count, direction, ws);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        NdAccess::engine_line_2d(ws, x + k * n, n, direction);
    }
}

void transform_strided_lines(C* x, std::size_t outer, std::size_t n, std::size_t stride,
                             int direction, FftWorkspace& ws)
{
    if (stride == 1) {
        transform_lines(x, n, outer, direction, ws);
        return;
    }
    C* line = NdAccess::lines(ws, n);
    for (std::size_t o = 0; o < outer; ++o) {
        C* block = x + o * n * stride;
        for (std::size_t i = 0; i < stride; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                line[j] = block[j * stride + i];
            }
            fft(std::span<C>(line, n), direction, ws);
            for (std::size_t j = 0; j < n; ++j) {
                block[j * stride + i] = line[j];
            }
        }
    }
}

}  // namespace detail

void fft_axis(std::span<C> x, std::span<const std::size_t> shape, std::size_t axis, int direction,
              FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "fft_axis", false);
    if (axis >= shape.size()) {
        refuse("fft_axis",
               "axis " + std::to_string(axis) + " is out of range for shape " + shape_text(shape));
    }
    check_size(x.size(), count, "fft_axis", "span", shape);
    axis_pass(x.data(), shape, axis, direction, ws);
}

void fft_nd(std::span<C> x, std::span<const std::size_t> shape, int direction, FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "fft_nd", false);
    check_size(x.size(), count, "fft_nd", "span", shape);
    const std::size_t d = shape.size();
    if (d == 1) {
        fft(x, direction, ws);
        return;
    }
    const std::size_t rows = shape[d - 2], cols = shape[d - 1];
    const std::size_t plane = rows * cols;
    for (std::size_t p = 0; p < count / plane; ++p) {
        fft_2d(x.subspan(p * plane, plane), rows, cols, direction, ws);
    }
    for (std::size_t a = d - 2; a-- > 0;) {
        axis_pass(x.data(), shape, a, direction, ws);
    }
}

void rfft_nd(std::span<const double> in, std::span<C> out, std::span<const std::size_t> shape,
             FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "rfft_nd", true);
    const HalfShape half = half_shape(shape);
    const std::size_t spectrum = count / shape.back() * half.dims[half.rank - 1];
    check_size(in.size(), count, "rfft_nd", "input", shape);
    check_size(out.size(), spectrum, "rfft_nd", "output", shape);
    check_disjoint(in, out, "rfft_nd");
    const std::size_t d = shape.size();
    if (d == 1) {
        rfft(in, out, ws);
        return;
    }
    const std::size_t rows = shape[d - 2], cols = shape[d - 1];
    const std::size_t plane = rows * cols, half_plane = rows * half.dims[d - 1];
    for (std::size_t p = 0; p < count / plane; ++p) {
        rfft_2d(in.subspan(p * plane, plane), rows, cols, out.subspan(p * half_plane, half_plane),
                ws);
    }
    for (std::size_t a = d - 2; a-- > 0;) {
        axis_pass(out.data(), half.span(), a, forward, ws);
    }
}

void irfft_nd(std::span<const C> in, std::span<double> out, std::span<const std::size_t> shape,
              FftWorkspace& ws)
{
    const std::size_t count = checked_count(shape, "irfft_nd", true);
    const HalfShape half = half_shape(shape);
    const std::size_t spectrum = count / shape.back() * half.dims[half.rank - 1];
    check_size(in.size(), spectrum, "irfft_nd", "input", shape);
    check_size(out.size(), count, "irfft_nd", "output", shape);
    check_disjoint(in, out, "irfft_nd");
    const std::size_t d = shape.size();
    if (d == 1) {
        irfft(in, out, ws);
        return;
    }
    const std::size_t rows = shape[d - 2], cols = shape[d - 1];
    const std::size_t plane = rows * cols, half_plane = rows * half.dims[d - 1];
    std::span<const C> spectra = in;
    if (d > 2) {
        C* copy = NdAccess::copy(ws, spectrum);
        std::copy_n(in.data(), spectrum, copy);
        for (std::size_t a = 0; a + 2 < d; ++a) {
            axis_pass(copy, half.span(), a, backward, ws);
        }
        spectra = std::span<const C>(copy, spectrum);
    }
    for (std::size_t p = 0; p < count / plane; ++p) {
        irfft_2d(spectra.subspan(p * half_plane, half_plane), rows, cols,
                 out.subspan(p * plane, plane), ws);
    }
}

}  // namespace latfft
