// Speed of the transforms along axes and of every axis (fft/nd.hpp) beside
// FFTW_MEASURE with the same layout: fftw_plan_many_dft for a batch of lines
// along one axis, fftw_plan_dft for every axis. In place, forward, unscaled,
// on the same warm data.
//
// Names: axes/<engine>/<case> on one thread, where a case is
//   batch_<rows>x<cols>_axis<a>  fft_axis of a rows x cols array along axis a;
//   nd_<n0>x<n1>[x<n2>]          fft_nd.
// threads/<engine>/<case>/t<count>: our workspace with set_threads(count),
// latfft_1 our single thread, FFTW planned with fftw_plan_with_nthreads;
// run each count pinned to that many cores (taskset -c 0-3 ... '/t4$').
// Before timing, FFTW's result is checked against ours (a few ulps of the
// largest output), and ours on several threads against ours on one, bit for
// bit.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fft/nd.hpp"
#include "timing.hpp"

namespace {

using C = std::complex<double>;

struct Case {
    std::vector<std::size_t> shape;
    int axis;  // -1: every axis
    std::size_t points() const
    {
        std::size_t n = 1;
        for (const std::size_t d : shape) {
            n *= d;
        }
        return n;
    }
    std::string name() const
    {
        std::string dims;
        for (const std::size_t d : shape) {
            if (!dims.empty()) {
                dims += 'x';
            }
            dims += std::to_string(d);
        }
        return axis < 0 ? "nd_" + dims : "batch_" + dims + "_axis" + std::to_string(axis);
    }
    // Floating-point operations counted as 5 n log2 n per transformed line.
    double flops() const
    {
        const double total = static_cast<double>(points());
        if (axis >= 0) {
            return 5.0 * total *
                   std::log2(static_cast<double>(shape[static_cast<std::size_t>(axis)]));
        }
        return 5.0 * total * std::log2(total);
    }
};

std::vector<C> random_points(std::size_t n)
{
    std::mt19937_64 rng(2026);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<C> z(n);
    for (auto& v : z) {
        v = {u(rng), u(rng)};
    }
    return z;
}

void ours(latfft::FftWorkspace& ws, const Case& c, std::vector<C>& z)
{
    if (c.axis < 0) {
        latfft::fft_nd(z, c.shape, latfft::forward, ws);
    } else {
        latfft::fft_axis(z, c.shape, static_cast<std::size_t>(c.axis), latfft::forward, ws);
    }
}

void report(benchmark::State& state, const Case& c, std::uint64_t heap)
{
    state.counters["GFlops"] =
        benchmark::Counter(c.flops() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["heap_requests"] = static_cast<double>(heap);
}

void run_ours(benchmark::State& state, const Case& c, int threads)
{
    const std::vector<C> input = random_points(c.points());
    std::vector<C> z = input;
    latfft::FftWorkspace ws;
    ws.set_threads(threads);
    ours(ws, c, z);
    if (threads > 1) {
        std::vector<C> want = input;
        latfft::FftWorkspace one;
        ours(one, c, want);
        if (std::memcmp(z.data(), want.data(), z.size() * sizeof z[0]) != 0) {
            state.SkipWithError("threads changed the result bits");
            return;
        }
    }
    report(state, c,
           latfft::bench::time_reloading(
               state,
               [&] {
                   ours(ws, c, z);
                   benchmark::ClobberMemory();
               },
               z.data(), input));
}

fftw_plan plan_fftw(const Case& c, fftw_complex* data)
{
    if (c.axis < 0) {
        std::vector<int> dims(c.shape.begin(), c.shape.end());
        return fftw_plan_dft(static_cast<int>(dims.size()), dims.data(), data, data, FFTW_FORWARD,
                             FFTW_MEASURE);
    }
    const auto axis = static_cast<std::size_t>(c.axis);
    std::size_t outer = 1, stride = 1;
    for (std::size_t k = 0; k < axis; ++k) {
        outer *= c.shape[k];
    }
    for (std::size_t k = axis + 1; k < c.shape.size(); ++k) {
        stride *= c.shape[k];
    }
    // The batches of this benchmark have one of outer and stride equal to 1.
    int n = static_cast<int>(c.shape[axis]);
    if (stride == 1) {
        return fftw_plan_many_dft(1, &n, static_cast<int>(outer), data, nullptr, 1, n, data,
                                  nullptr, 1, n, FFTW_FORWARD, FFTW_MEASURE);
    }
    return fftw_plan_many_dft(1, &n, static_cast<int>(stride), data, nullptr,
                              static_cast<int>(stride), 1, data, nullptr, static_cast<int>(stride),
                              1, FFTW_FORWARD, FFTW_MEASURE);
}

void run_fftw(benchmark::State& state, const Case& c, int threads)
{
    const std::vector<C> input = random_points(c.points());
    std::vector<C> want = input;
    latfft::FftWorkspace one;
    ours(one, c, want);
    fftw_plan_with_nthreads(threads);
    auto* data = fftw_alloc_complex(c.points());
    fftw_plan plan = plan_fftw(c, data);
    std::copy(input.begin(), input.end(), latfft::bench::as_points(data));
    fftw_execute(plan);
    if (!latfft::bench::agrees_with_ours(data, want)) {
        state.SkipWithError("FFTW's result differs from ours");
    } else {
        report(state, c,
               latfft::bench::time_reloading(
                   state, [&] { fftw_execute(plan); }, latfft::bench::as_points(data), input));
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}

void register_all()
{
    const Case one_core[] = {
        {{10000, 64}, 1},  {{10000, 64}, 0},   {{100000, 16}, 1},     {{64, 10000}, 0},
        {{4096, 1024}, 0}, {{64, 64, 64}, -1}, {{128, 128, 128}, -1}, {{256, 256, 256}, -1},
        {{4096, 256}, -1}, {{256, 4096}, -1},
    };
    for (const Case& c : one_core) {
        benchmark::RegisterBenchmark(("axes/latfft/" + c.name()).c_str(),
                                     [c](benchmark::State& st) { run_ours(st, c, 1); })
            ->UseRealTime();
        benchmark::RegisterBenchmark(("axes/fftw_measure/" + c.name()).c_str(),
                                     [c](benchmark::State& st) { run_fftw(st, c, 1); })
            ->UseRealTime();
    }
    // The first axis of 256^3 alone is the last pass of its fft_nd: beside
    // the whole, it shows which of the two passes (planes, first axis) gains
    // less from the threads.
    const Case threaded[] = {{{2048, 2048}, -1}, {{256, 256, 256}, -1}, {{256, 256, 256}, 0}};
    for (const int t : {2, 4, 6}) {
        const std::string suffix = "/t" + std::to_string(t);
        for (const Case& c : threaded) {
            benchmark::RegisterBenchmark(("threads/latfft/" + c.name() + suffix).c_str(),
                                         [c, t](benchmark::State& st) { run_ours(st, c, t); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("threads/latfft_1/" + c.name() + suffix).c_str(),
                                         [c](benchmark::State& st) { run_ours(st, c, 1); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("threads/fftw_measure/" + c.name() + suffix).c_str(),
                                         [c, t](benchmark::State& st) { run_fftw(st, c, t); })
                ->UseRealTime();
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    fftw_init_threads();
    fftw_set_timelimit(5.0);
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fftw_cleanup_threads();
    return 0;
}
