// Distributed 2D and 3D transforms over MPI, in slabs of whole rows, whose
// results are the single-machine transforms' bits at every rank count.
//
//   MPI_Init(&argc, &argv);
//   latfft::FftWorkspace ws;
//   const auto [first, count] = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);
//   std::vector<std::complex<double>> local(count * n1);  // rows first .. first + count - 1
//   latfft::mpi::fft_2d(MPI_COMM_WORLD, n0, n1, local, latfft::forward, ws);
//
// Distribution. An n0 x n1 (x n2) array, row-major, is cut along its first
// dimension: the rank of index r in `comm` holds the local_rows(n0, comm)
// rows (or planes) that start at `first`, stored row by row, and nothing else.
// The split is as even as possible, the first ranks taking one more; a rank
// may hold none (n0 < ranks). Sizes are counted in points (complex values),
// or in real values for the real arrays of rfft_3d and irfft_3d.
//
// Output layout (the enum Layout):
//   same        the output has the input's distribution and layout (default).
//   transposed  the output is distributed along the second dimension, as
//               FFTW's FFTW_MPI_TRANSPOSED_OUT: a rank holds the
//               local_rows(n1, comm) indices j = first .. first + count - 1 of
//               the second dimension, stored as a count x n0 (x n2) array,
//               element [j - first][i] ([j - first][i][k] in 3D) being the
//               transform's [i][j] ([i][j][k]). This saves one all-to-all.
//   For irfft_3d the layout names its input: transposed takes rfft_3d's
//   transposed output as it is and saves the same all-to-all.
//
// The bits. The result gathered over the ranks equals, bit for bit, the
// single-machine transform of the whole array with the same workspace
// settings: fft_2d of workspace.hpp, and fft_nd / rfft_nd / irfft_nd of rank
// 3. Every line is transformed by the operations the single-machine transform
// applies to it; only where the lines are changes:
//   fft_2d   when n0 and n1 are both powers of two, the engine's 2D transform
//            (complex_fft_2d): a row pass, then a column pass, each line of
//            either pass getting exactly the operations of fft_2d of that line
//            alone as a 1 x length matrix (the 2D sign policy, which differs
//            from the 1D fft in the signs of some zeros). Otherwise each row
//            by fft, then each column by fft. Rows are transformed where they
//            are; an all-to-all brings the columns together as rows of the
//            transposed array; with Layout::same a second one returns them.
//   fft_3d   fft_2d of every n1 x n2 plane (all local), then fft of every
//            line along the first dimension (after an all-to-all).
//   rfft_3d  rfft_2d of every plane (real n1 x n2 -> n1 x (n2/2 + 1)), then
//            the forward fft of every line along the first dimension.
//   irfft_3d the backward fft of every line along the first dimension, then
//            irfft_2d of every plane: n0 * n1 * n2 times the inverse.
// The bits do not depend on the rank count, the split, the workspace's
// thread count or the engine path.
//
// Calls. Every rank of `comm` calls the same function with the same sizes,
// direction and layout (they are collective, and must be entered in the same
// order on every rank). The spans are the caller's for the duration of the
// call. The parameters are checked collectively, with one small allreduce
// before any data moves: if the ranks disagree on a size, the direction or
// the layout, if a size is not supported (as in workspace.hpp: 0, or beyond
// 2^28 points per dimension unless a power of two up to 2^29), or if any
// rank's span has the wrong length, every rank throws std::invalid_argument
// and none has touched its data. An error that MPI reports during the call
// (on a duplicate of `comm` that returns errors) is thrown as MpiError with
// MPI's error string; the data is then unspecified, and ranks that did not
// see the error may still be waiting in MPI.
//
// Memory and threads. A call keeps its send and receive buffers and a
// working array (together about three times the local slab) per calling
// thread and reuses them, growing them when a larger slab comes. The
// workspace is this rank's and is used by one thread at a time: the line
// passes run on its threads (set_threads), and the plane passes of the 3D
// transforms on as many threads that this library keeps per calling thread,
// each with a workspace of its own; the bits are the same at every count.
// Exchanges are single MPI_Alltoallv calls, whose counts are ints: the
// largest slab of either distribution must stay below 2^31 units of the
// exchange (a point in 2D, a line of n2 points, or n2/2 + 1 for the real
// transforms, in 3D), which the parameter check enforces.
#pragma once

#include <mpi.h>

#include <complex>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "../fft/workspace.hpp"

namespace latfft::mpi {

// The rows (planes) of a distributed array that one rank holds.
struct Rows {
    std::size_t first = 0;  // index of the first along the first dimension
    std::size_t count = 0;  // how many (0 for a rank that holds none)
};

// This rank's share of n0 rows over the ranks of comm: n0 / ranks each, and
// one more for each of the first n0 % ranks ranks. A local call.
Rows local_rows(std::size_t n0, MPI_Comm comm);

enum class Layout { same, transposed };

// The number of points the span of fft_2d / fft_3d must hold on this rank:
// count * n1 (* n2) for Layout::same; for Layout::transposed the larger of
// that and the transposed share, local_rows(n1).count * n0 (* n2). The input
// fills the start of the span, the output the start too. A local call.
std::size_t local_size_2d(std::size_t n0, std::size_t n1, MPI_Comm comm,
                          Layout layout = Layout::same);
std::size_t local_size_3d(std::size_t n0, std::size_t n1, std::size_t n2, MPI_Comm comm,
                          Layout layout = Layout::same);

// An error reported by MPI: what() names the call and holds MPI's error
// string; code() is MPI's error code.
class MpiError : public std::runtime_error {
public:
    MpiError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// The n0 x n1 transform, in place in `local` (local_size_2d points), with
// direction forward (-1) or backward (+1), unscaled.
void fft_2d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::span<std::complex<double>> local,
            int direction, FftWorkspace& ws, Layout layout = Layout::same);

// The n0 x n1 x n2 transform, in place in `local` (local_size_3d points).
void fft_3d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::size_t n2,
            std::span<std::complex<double>> local, int direction, FftWorkspace& ws,
            Layout layout = Layout::same);

// The forward transform of the real n0 x n1 x n2 array (this rank's
// local_rows(n0).count * n1 * n2 values in `in`) into the n0 x n1 x
// (n2/2 + 1) half spectrum, numpy's rfftn: `out` holds count * n1 *
// (n2/2 + 1) points, or for Layout::transposed local_rows(n1).count * n0 *
// (n2/2 + 1). `in` is left unchanged; the spans must not overlap.
void rfft_3d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::size_t n2,
             std::span<const double> in, std::span<std::complex<double>> out, FftWorkspace& ws,
             Layout layout = Layout::same);

// The real n0 x n1 x n2 array whose half spectrum is `in` (laid out as
// rfft_3d's output with the same layout), times n0 * n1 * n2, into `out`
// (local_rows(n0).count * n1 * n2 values), numpy's irfftn without its
// scaling. `in` is left unchanged; the spans must not overlap.
void irfft_3d(MPI_Comm comm, std::size_t n0, std::size_t n1, std::size_t n2,
              std::span<const std::complex<double>> in, std::span<double> out, FftWorkspace& ws,
              Layout layout = Layout::same);

}  // namespace latfft::mpi
