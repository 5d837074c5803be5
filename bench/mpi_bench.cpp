// Speed of the distributed transforms beside FFTW's MPI interface
// (FFTW_MEASURE), at the rank count it is started with:
//   mpiexec -n 4 build/bench/bench/mpi_bench [repetitions]
// Both transform the same slab of the same data in place, forward, in both
// output layouts (FFTW_MPI_TRANSPOSED_OUT for the transposed one),
// alternating. A repetition's time is the slowest rank's, from a barrier to
// the end of its transform; the table shows the best over the repetitions
// and the share of it spent inside MPI's all-to-all calls (MPI_Alltoall, MPI_Alltoallv and
// MPI_Sendrecv, which FFTW's transposes use; timed by intercepting them
// through MPI's profiling interface), slowest rank again. Each result is
// checked against FFTW's before timing. One thread per rank.
#include <mpi.h>

#include <fftw3-mpi.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mpi/fft_mpi.hpp"

namespace {
double exchange_seconds = 0.0;
}

// Interposed on MPI's own: time spent in the exchanges.
extern "C" int MPI_Alltoallv(const void* sendbuf, const int sendcounts[], const int sdispls[],
                             MPI_Datatype sendtype, void* recvbuf, const int recvcounts[],
                             const int rdispls[], MPI_Datatype recvtype, MPI_Comm comm)
{
    const double t0 = PMPI_Wtime();
    const int code = PMPI_Alltoallv(sendbuf, sendcounts, sdispls, sendtype, recvbuf, recvcounts,
                                    rdispls, recvtype, comm);
    exchange_seconds += PMPI_Wtime() - t0;
    return code;
}

extern "C" int MPI_Alltoall(const void* sendbuf, int sendcount, MPI_Datatype sendtype,
                            void* recvbuf, int recvcount, MPI_Datatype recvtype, MPI_Comm comm)
{
    const double t0 = PMPI_Wtime();
    const int code =
        PMPI_Alltoall(sendbuf, sendcount, sendtype, recvbuf, recvcount, recvtype, comm);
    exchange_seconds += PMPI_Wtime() - t0;
    return code;
}

extern "C" int MPI_Sendrecv(const void* sendbuf, int sendcount, MPI_Datatype sendtype, int dest,
                            int sendtag, void* recvbuf, int recvcount, MPI_Datatype recvtype,
                            int source, int recvtag, MPI_Comm comm, MPI_Status* status)
{
    const double t0 = PMPI_Wtime();
    const int code = PMPI_Sendrecv(sendbuf, sendcount, sendtype, dest, sendtag, recvbuf, recvcount,
                                   recvtype, source, recvtag, comm, status);
    exchange_seconds += PMPI_Wtime() - t0;
    return code;
}

namespace {

using C = std::complex<double>;
using latfft::mpi::Layout;

struct Timing {
    double best = 1e300, exchange_share = 0;
};

// One run of `transform` on a fresh copy of `input` in `data`: the slowest
// rank's time and its time in the exchanges.
template <class F>
void time_once(const std::vector<C>& input, C* data, F transform, Timing& t)
{
    std::copy(input.begin(), input.end(), data);
    MPI_Barrier(MPI_COMM_WORLD);
    exchange_seconds = 0;
    const double t0 = MPI_Wtime();
    transform();
    double v[2] = {MPI_Wtime() - t0, exchange_seconds};
    MPI_Allreduce(MPI_IN_PLACE, v, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    if (v[0] < t.best) {
        t.best = v[0];
        t.exchange_share = v[1] / v[0];
    }
}

double max_difference(const C* a, const C* b, std::size_t n)
{
    double d = 0, scale = 0;
    for (std::size_t i = 0; i < n; ++i) {
        d = std::max(d, std::abs(a[i] - b[i]));
        scale = std::max(scale, std::abs(b[i]));
    }
    double v[2] = {d, scale};
    MPI_Allreduce(MPI_IN_PLACE, v, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return v[1] == 0 ? v[0] : v[0] / v[1];
}

void run_case(const std::vector<std::ptrdiff_t>& dims, Layout layout, int reps, int ranks, int rank)
{
    const bool three_d = dims.size() == 3;
    const auto n0 = static_cast<std::size_t>(dims[0]);
    const auto n1 = static_cast<std::size_t>(dims[1]);
    const std::size_t n2 = three_d ? static_cast<std::size_t>(dims[2]) : 1;
    const auto rows = latfft::mpi::local_rows(n0, MPI_COMM_WORLD);

    // FFTW's distribution is blocks of ceil(n0 / ranks) rows; the shapes here
    // split evenly, so it is ours.
    std::ptrdiff_t local_n0 = 0, start0 = 0, local_n1 = 0, start1 = 0;
    const std::ptrdiff_t alloc =
        fftw_mpi_local_size_transposed(static_cast<int>(dims.size()), dims.data(), MPI_COMM_WORLD,
                                       &local_n0, &start0, &local_n1, &start1);
    if (static_cast<std::size_t>(local_n0) != rows.count ||
        static_cast<std::size_t>(start0) != rows.first) {
        if (rank == 0) {
            std::printf("skipped: FFTW splits differently\n");
        }
        return;
    }
    const std::size_t in_points = rows.count * n1 * n2;
    std::vector<C> input(in_points);
    for (std::size_t i = 0; i < in_points; ++i) {
        const double g = static_cast<double>(rows.first * n1 * n2 + i);
        input[i] = {std::sin(0.37 * g), std::cos(1.3 * g + 0.1)};
    }

    const std::size_t ours_size =
        three_d ? latfft::mpi::local_size_3d(n0, n1, n2, MPI_COMM_WORLD, layout)
                : latfft::mpi::local_size_2d(n0, n1, MPI_COMM_WORLD, layout);
    std::vector<C> ours(ours_size);
    latfft::FftWorkspace ws;
    auto transform_ours = [&] {
        if (three_d) {
            latfft::mpi::fft_3d(MPI_COMM_WORLD, n0, n1, n2, ours, latfft::forward, ws, layout);
        } else {
            latfft::mpi::fft_2d(MPI_COMM_WORLD, n0, n1, ours, latfft::forward, ws, layout);
        }
    };

    auto* theirs = reinterpret_cast<C*>(fftw_alloc_complex(static_cast<std::size_t>(alloc)));
    const unsigned flags =
        FFTW_MEASURE | (layout == Layout::transposed ? FFTW_MPI_TRANSPOSED_OUT : 0U);
    const double plan_t0 = MPI_Wtime();
    fftw_plan plan = fftw_mpi_plan_dft(
        static_cast<int>(dims.size()), dims.data(), reinterpret_cast<fftw_complex*>(theirs),
        reinterpret_cast<fftw_complex*>(theirs), MPI_COMM_WORLD, FFTW_FORWARD, flags);
    const double plan_seconds = MPI_Wtime() - plan_t0;
    auto transform_theirs = [&] { fftw_execute(plan); };

    // Check: the same output on every rank, to rounding.
    std::copy(input.begin(), input.end(), ours.begin());
    transform_ours();
    std::copy(input.begin(), input.end(), theirs);
    transform_theirs();
    const std::size_t out_points =
        layout == Layout::same ? in_points : static_cast<std::size_t>(local_n1) * n0 * n2;
    const double difference = max_difference(ours.data(), theirs, out_points);

    // Interleaved, so that both see the same load; the first of each is a
    // warm-up.
    Timing t_ours, t_fftw, warm;
    time_once(input, ours.data(), transform_ours, warm);
    time_once(input, theirs, transform_theirs, warm);
    for (int r = 0; r < reps; ++r) {
        time_once(input, ours.data(), transform_ours, t_ours);
        time_once(input, theirs, transform_theirs, t_fftw);
    }
    if (rank == 0) {
        char shape[64];
        if (three_d) {
            std::snprintf(shape, sizeof shape, "%zux%zux%zu", n0, n1, n2);
        } else {
            std::snprintf(shape, sizeof shape, "%zux%zu", n0, n1);
        }
        std::printf(
            "| %-13s | %-10s | %5d | %9.2f | %7.0f%% | %9.2f | %7.0f%% | %5.2f | %.1e | %5.1f |\n",
            shape, layout == Layout::same ? "same" : "transposed", ranks, 1e3 * t_ours.best,
            100 * t_ours.exchange_share, 1e3 * t_fftw.best, 100 * t_fftw.exchange_share,
            t_ours.best / t_fftw.best, difference, plan_seconds);
        std::fflush(stdout);
    }
    fftw_destroy_plan(plan);
    fftw_free(theirs);
}

}  // namespace

int main(int argc, char** argv)
{
    MPI_Init(&argc, &argv);
    fftw_mpi_init();
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    const int reps = argc > 1 ? std::atoi(argv[1]) : 9;
    const char* only = argc > 2 ? argv[2] : "";
    if (rank == 0) {
        std::printf("| shape | layout | ranks | ours ms | in all-to-all | FFTW-MPI ms | in "
                    "all-to-all | ours/FFTW | rel. diff | FFTW plan s |\n"
                    "|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (const Layout layout : {Layout::same, Layout::transposed}) {
        if (std::strcmp(only, "3d") != 0) {
            run_case({4096, 4096}, layout, reps, ranks, rank);
        }
        if (std::strcmp(only, "2d") != 0) {
            run_case({256, 256, 256}, layout, reps, ranks, rank);
        }
    }
    fftw_mpi_cleanup();
    MPI_Finalize();
    return 0;
}
