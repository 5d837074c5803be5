// A distributed 3D transform over MPI: each rank holds a slab of whole
// planes, and the result has the bits of one machine's fft_nd at any rank
// count. Run it with mpiexec -n 4 build/default/examples/distributed_fft.
#include <mpi.h>

#include <latfft/mpi/fft_mpi.hpp>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    MPI_Init(&argc, &argv);
    int ranks = 1, rank = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);

    constexpr std::size_t n0 = 64, n1 = 48, n2 = 50;                             // any lengths
    const latfft::mpi::Rows mine = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);  // my planes
    std::vector<std::complex<double>> local(mine.count * n1 * n2);
    auto input = [&](std::size_t i) {  // point i of my slab
        const std::size_t g = mine.first * n1 * n2 + i;
        return std::complex<double>(static_cast<double>(g % 7) - 3.0, static_cast<double>(g % 5));
    };
    for (std::size_t i = 0; i < local.size(); ++i) {
        local[i] = input(i);
    }

    latfft::FftWorkspace ws;  // this rank's
    latfft::mpi::fft_3d(MPI_COMM_WORLD, n0, n1, n2, local, latfft::forward, ws);
    latfft::mpi::fft_3d(MPI_COMM_WORLD, n0, n1, n2, local, latfft::backward, ws);  // unscaled

    double error = 0.0;
    for (std::size_t i = 0; i < local.size(); ++i) {
        error = std::max(error, std::abs(local[i] / double(n0 * n1 * n2) - input(i)));
    }
    MPI_Allreduce(MPI_IN_PLACE, &error, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    if (rank == 0) {
        std::printf("%d ranks, %zu x %zu x %zu points: largest error after both transforms %.1e\n",
                    ranks, n0, n1, n2, error);
    }
    MPI_Finalize();
}
