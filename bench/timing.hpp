// The timing loop and the check of FFTW's result that the thread and axis
// benchmarks share.
#pragma once

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "heap_counter.hpp"

namespace latfft::bench {

// Unscaled transforms grow the data: the loop reloads the input every few runs.
inline constexpr int reload_every = 20;

// Times `run` (a transform of `data` in place) with `input` in `data` at the
// start and reloaded every reload_every runs; returns the heap requests made
// while timing.
template <class Run>
std::uint64_t time_reloading(benchmark::State& state, Run run, std::complex<double>* data,
                             const std::vector<std::complex<double>>& input)
{
    std::copy(input.begin(), input.end(), data);
    int since = 0;
    const std::uint64_t heap = heap_requests();
    for (auto _ : state) {
        run();
        if (++since == reload_every) {
            std::copy(input.begin(), input.end(), data);
            since = 0;
        }
    }
    return heap_requests() - heap;
}

// FFTW's array as std::complex<double> (the layout FFTW documents as the same).
inline std::complex<double>* as_points(fftw_complex* data)
{
    return reinterpret_cast<std::complex<double>*>(data);
}

// Whether FFTW's result agrees with ours: both are accurate to a few ulps of
// the largest output.
inline bool agrees_with_ours(fftw_complex* data, const std::vector<std::complex<double>>& want)
{
    const std::complex<double>* got = as_points(data);
    double worst = 0.0;
    double scale = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        worst = std::max(worst, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return worst <= 1e-12 * scale;
}

}  // namespace latfft::bench
