// Speed of one transform on several threads: a workspace with set_threads(t)
// beside FFTW_MEASURE planned with fftw_plan_with_nthreads(t), and beside our
// own single thread, on the same warm data (forward, unscaled, in place).
//
// Run each thread count pinned to that many cores, e.g.
//   taskset -c 0-3 threads_bench --benchmark_filter='/t4$'
// (bench/run_benchmarks.py does so). Times are wall-clock times. Names:
// threads/<engine>/<shape>/t<count>, where latfft_1 is our single thread measured in the same run.
// Before timing, every result is checked against our single thread bit for bit (ours) or against
// its error bound (FFTW). Small shapes show where threads start to pay: below that size a workspace
// keeps to the calling thread.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fft/workspace.hpp"
#include "timing.hpp"

namespace {

struct Shape {
    int rows;  // 0 for a one-dimensional transform
    int cols;
    std::size_t points() const
    {
        return static_cast<std::size_t>(rows == 0 ? 1 : rows) * static_cast<std::size_t>(cols);
    }
    std::string name() const
    {
        return rows == 0 ? "1d_" + std::to_string(cols)
                         : "2d_" + std::to_string(rows) + "x" + std::to_string(cols);
    }
};

std::vector<std::complex<double>> random_points(std::size_t n)
{
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::complex<double>> z(n);
    for (auto& v : z) {
        v = {u(rng), u(rng)};
    }
    return z;
}

void ours(latfft::FftWorkspace& ws, Shape s, std::vector<std::complex<double>>& z)
{
    if (s.rows == 0) {
        latfft::fft(z, latfft::forward, ws);
    } else {
        latfft::fft_2d(z, static_cast<std::size_t>(s.rows), static_cast<std::size_t>(s.cols),
                       latfft::forward, ws);
    }
}

void report(benchmark::State& state, Shape s, std::uint64_t heap)
{
    const double n = static_cast<double>(s.points());
    state.counters["GFlops"] = benchmark::Counter(5.0 * n * std::log2(n) * 1e-9,
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["heap_requests"] = static_cast<double>(heap);
}

void run_ours(benchmark::State& state, Shape s, int threads)
{
    const std::vector<std::complex<double>> input = random_points(s.points());
    std::vector<std::complex<double>> want = input;
    latfft::FftWorkspace one;
    ours(one, s, want);
    latfft::FftWorkspace ws;
    ws.set_threads(threads);
    std::vector<std::complex<double>> z = input;
    ours(ws, s, z);
    if (std::memcmp(z.data(), want.data(), z.size() * sizeof z[0]) != 0) {
        state.SkipWithError("threads changed the result bits");
        return;
    }
    report(state, s,
           latfft::bench::time_reloading(
               state, [&] { ours(ws, s, z); }, z.data(), input));
}

void run_fftw(benchmark::State& state, Shape s, int threads)
{
    const std::vector<std::complex<double>> input = random_points(s.points());
    std::vector<std::complex<double>> want = input;
    latfft::FftWorkspace one;
    ours(one, s, want);
    fftw_plan_with_nthreads(threads);
    auto* data = fftw_alloc_complex(s.points());
    fftw_plan plan = s.rows == 0
                         ? fftw_plan_dft_1d(s.cols, data, data, FFTW_FORWARD, FFTW_MEASURE)
                         : fftw_plan_dft_2d(s.rows, s.cols, data, data, FFTW_FORWARD, FFTW_MEASURE);
    std::copy(input.begin(), input.end(), latfft::bench::as_points(data));
    fftw_execute(plan);
    if (!latfft::bench::agrees_with_ours(data, want)) {
        state.SkipWithError("FFTW's result differs from ours");
    } else {
        report(state, s,
               latfft::bench::time_reloading(
                   state, [&] { fftw_execute(plan); }, latfft::bench::as_points(data), input));
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}

// The memory bandwidth the threads share: t threads each read and write
// their part of two 256 MiB arrays (counted as bytes read plus written).
void run_bandwidth(benchmark::State& state, int threads)
{
    constexpr std::size_t doubles = std::size_t{32} << 20;
    std::vector<double> from(doubles, 1.0);
    std::vector<double> to(doubles, 0.0);
    const std::size_t part = doubles / static_cast<std::size_t>(threads);
    for (auto _ : state) {
        std::vector<std::jthread> pool;
        for (int t = 1; t < threads; ++t) {
            const std::size_t begin = static_cast<std::size_t>(t) * part;
            pool.emplace_back([&, begin] {
                std::memcpy(to.data() + begin, from.data() + begin, part * sizeof(double));
            });
        }
        std::memcpy(to.data(), from.data(), part * sizeof(double));
        pool.clear();
        benchmark::DoNotOptimize(to.data());
    }
    state.counters["GB/s"] = benchmark::Counter(2.0 * doubles * sizeof(double) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void register_all()
{
    const Shape large[] = {{1024, 1024}, {2048, 2048}, {0, 1 << 20}, {0, 1 << 22}};
    // Around the size where the threads start.
    const Shape small[] = {{0, 1 << 12}, {0, 1 << 14}, {0, 1 << 15}, {0, 1 << 16}, {0, 1 << 17},
                           {64, 64},     {128, 128},   {128, 256},   {256, 256},   {512, 512}};
    for (const int t : {1, 2, 4, 6}) {
        const std::string suffix = "/t" + std::to_string(t);
        benchmark::RegisterBenchmark(("bandwidth/copy/256MiB" + suffix).c_str(),
                                     [t](benchmark::State& st) { run_bandwidth(st, t); })
            ->UseRealTime();
        for (const Shape& s : large) {
            benchmark::RegisterBenchmark(("threads/latfft/" + s.name() + suffix).c_str(),
                                         [s, t](benchmark::State& st) { run_ours(st, s, t); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("threads/latfft_1/" + s.name() + suffix).c_str(),
                                         [s](benchmark::State& st) { run_ours(st, s, 1); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("threads/fftw_measure/" + s.name() + suffix).c_str(),
                                         [s, t](benchmark::State& st) { run_fftw(st, s, t); })
                ->UseRealTime();
        }
        for (const Shape& s : small) {
            benchmark::RegisterBenchmark(("threshold/latfft/" + s.name() + suffix).c_str(),
                                         [s, t](benchmark::State& st) { run_ours(st, s, t); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("threshold/latfft_1/" + s.name() + suffix).c_str(),
                                         [s](benchmark::State& st) { run_ours(st, s, 1); })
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
