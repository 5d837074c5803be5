// Uses the installed latfft::mpi once: a distributed 2D transform, whose
// rows every rank compares with its rows of the single-machine transform of
// the whole array (the same bits). Run it under mpiexec; exits 0 when every
// rank agrees.
#include <mpi.h>

#include <latfft/fft/workspace.hpp>
#include <latfft/mpi/fft_mpi.hpp>

#include <complex>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    MPI_Init(&argc, &argv);
    const std::size_t n0 = 6, n1 = 4;
    std::vector<std::complex<double>> whole(n0 * n1);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        whole[i] = {0.25 * static_cast<double>(i % 5), -0.5 * static_cast<double>(i % 3)};
    }
    const auto rows = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);
    std::vector<std::complex<double>> local(whole.begin() + rows.first * n1,
                                            whole.begin() + (rows.first + rows.count) * n1);
    latfft::FftWorkspace ws;
    latfft::mpi::fft_2d(MPI_COMM_WORLD, n0, n1, local, latfft::forward, ws);
    latfft::fft_2d(whole, n0, n1, latfft::forward, ws);
    int ok = 1;
    for (std::size_t i = 0; i < local.size(); ++i) {
        ok = ok && local[i] == whole[rows.first * n1 + i];
    }
    int all = 0;
    MPI_Allreduce(&ok, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 0) {
        std::printf("latfft mpi consumer: %s\n", all ? "ok" : "the ranks differ from one machine");
    }
    MPI_Finalize();
    return all ? 0 : 1;
}
