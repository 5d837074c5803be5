// correctly_rounded_cos_sin beside the C library's cos and sin, over the
// angles of the twiddle table of 2^23 doubles (2^21 + 1 angles), and the
// whole table built by make_twiddles beside the same loop over the C
// library's functions. Rates are angles per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_detail.hpp"
#include "fft/trig.hpp"

namespace {

// Times four ways of getting cosines and sines at the same equally spaced angles from 0 to
// quarter_pi. Two benchmarks only evaluate the functions, and the other two build a whole table in
// a buffer allocated before timing starts. Each counts h / 2 + 1 items per iteration, so the rates
// compare directly.
constexpr int table = 1 << 23;
constexpr int h = table / 2;

void BM_CorrectlyRoundedCosSin(benchmark::State& state)
{
    const double delta = latfft::quarter_pi / h;
    for (auto _ : state) {
        // j = 0, 2, ..., h gives h / 2 + 1 = 2097153 angles, the last being quarter_pi.
        for (int j = 0; j <= h; j += 2) {
            const latfft::CosSin f = latfft::correctly_rounded_cos_sin(j * delta);
            benchmark::DoNotOptimize(f);
        }
    }
    state.SetItemsProcessed(state.iterations() * (h / 2 + 1));
}

void BM_CLibraryCosSin(benchmark::State& state)
{
    const double delta = latfft::quarter_pi / h;
    for (auto _ : state) {
        for (int j = 0; j <= h; j += 2) {
            const double angle = j * delta;
            // Without this the compiler could drop calls whose results are never read.
            benchmark::DoNotOptimize(std::cos(angle));
            benchmark::DoNotOptimize(std::sin(angle));
        }
    }
    state.SetItemsProcessed(state.iterations() * (h / 2 + 1));
}

void BM_MakeTwiddles(benchmark::State& state)
{
    std::vector<int> iw(static_cast<std::size_t>(latfft::fft_int_work_length(4 * table)));
    std::vector<double> w(table);
    for (auto _ : state) {
        latfft::fft_detail::make_twiddles(table, iw.data(), w.data());
        benchmark::DoNotOptimize(w.data());
    }
    state.SetItemsProcessed(state.iterations() * (h / 2 + 1));
}

// make_twiddles' loop with the C library's functions, and the same
// permutation.
void BM_MakeTwiddlesFromTheCLibrary(benchmark::State& state)
{
    std::vector<int> iw(static_cast<std::size_t>(latfft::fft_int_work_length(4 * table)));
    std::vector<double> w(table);
    for (auto _ : state) {
        const double delta = latfft::quarter_pi / h;
        double* const t = w.data();
        t[0] = 1.0;
        t[1] = 0.0;
        // At quarter_pi cosine and sine are equal, so one call fills both slots.
        t[h] = std::cos(h * delta);
        t[h + 1] = t[h];
        // Stops at h - 2 because slots 0, 1, h and h + 1 are already set.
        for (int j = 2; j <= h - 2; j += 2) {
            const double x = std::cos(j * delta);
            const double y = std::sin(j * delta);
            t[j] = x;
            t[j + 1] = y;
            // table * delta is a right angle, so slot table - j belongs to the complementary
            // angle, where cosine and sine swap: j = 2 also fills slots 8388606 and 8388607.
            t[table - j] = y;
            t[table - j + 1] = x;
        }
        // Permutes in place; the next iteration rewrites every slot first.
        latfft::fft_detail::bit_reverse(table, iw.data() + 2, w.data());
        benchmark::DoNotOptimize(w.data());
    }
    state.SetItemsProcessed(state.iterations() * (h / 2 + 1));
}

BENCHMARK(BM_CorrectlyRoundedCosSin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CLibraryCosSin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeTwiddles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeTwiddlesFromTheCLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
