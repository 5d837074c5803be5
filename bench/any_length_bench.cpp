// Speed of the complex transforms whose length is not a power of two, beside
// FFTW_MEASURE and GSL's mixed-radix transform with its wavetable, forward,
// one thread, warm, tables and plans made before timing. Each result is
// checked against FFTW_ESTIMATE's first. Reported: time per transform, heap
// requests in the timed loop, and FFTW's planning (plan_s, plan_capped,
// plan_in_wisdom: fftw_planning.hpp says how FFTW is planned).
//
// The rows: lengths made of small primes (1000 = 2^3 5^3, 1080, 1536 =
// 2^9 3, 1920, 3^10, 5^7, 7^6, 10^5, 10^6, 2^10 3^5), 1000 x 1000 and
// 1920 x 1080 (1080 rows of 1920 points), and lengths with a large prime
// factor (the primes 4099, 65537 and 1000003, and 2 x 10007). GSL (1D and
// 2D as gsl_mixed.hpp says) is not timed where it takes long.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <gsl/gsl_errno.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fft/workspace.hpp"
#include "fftw_planning.hpp"
#include "gsl_mixed.hpp"
#include "timing.hpp"

namespace {

using C = std::complex<double>;

struct Shape {
    std::size_t rows, cols;  // rows == 1: 1D
    std::size_t points() const { return rows * cols; }
};

std::vector<C> random_points(std::size_t n)
{
    std::uint64_t s = 3;
    std::vector<C> v(n);
    for (C& z : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double re = static_cast<double>(s >> 11) * 0x1p-53 * 2.0 - 1.0;
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        z = {re, static_cast<double>(s >> 11) * 0x1p-53 * 2.0 - 1.0};
    }
    return v;
}

// One transform in place on data() (points() values), run again and again.
class Engine {
public:
    virtual ~Engine() = default;
    virtual C* data() = 0;
    virtual void run() = 0;
    latfft::bench::TimedPlan planning;  // FFTW's
};

class Ours final : public Engine {
public:
    explicit Ours(Shape s) : s_(s), data_(s.points()) { run(); }  // sizes the workspace
    C* data() override { return data_.data(); }
    void run() override
    {
        s_.rows == 1 ? latfft::fft(data_, latfft::forward, ws_)
                     : latfft::fft_2d(data_, s_.rows, s_.cols, latfft::forward, ws_);
    }

private:
    Shape s_;
    latfft::FftWorkspace ws_;
    std::vector<C> data_;
};

class Fftw final : public Engine {
public:
    Fftw(Shape s, unsigned flags) : data_(fftw_alloc_complex(s.points()))
    {
        const int r = static_cast<int>(s.rows), c = static_cast<int>(s.cols);
        planning = latfft::bench::timed_plan(
            [&](unsigned f) {
                return s.rows == 1 ? fftw_plan_dft_1d(c, data_, data_, FFTW_FORWARD, f)
                                   : fftw_plan_dft_2d(r, c, data_, data_, FFTW_FORWARD, f);
            },
            flags);
        planning.seconds = latfft::bench::first_planning_seconds(
            std::to_string(r) + "x" + std::to_string(c) + "/" + std::to_string(flags),
            planning.seconds);
    }
    ~Fftw() override
    {
        fftw_destroy_plan(planning.plan);
        fftw_free(data_);
    }
    Fftw(const Fftw&) = delete;
    Fftw& operator=(const Fftw&) = delete;
    C* data() override { return latfft::bench::as_points(data_); }
    void run() override { fftw_execute(planning.plan); }

private:
    fftw_complex* data_;
};

// GSL's mixed-radix transform (gsl_mixed.hpp).
class GslMixed final : public Engine {
public:
    explicit GslMixed(Shape s) : data_(s.points()), gsl_(s.rows, s.cols) {}
    C* data() override { return data_.data(); }
    void run() override { gsl_.forward(reinterpret_cast<double*>(data_.data())); }

private:
    std::vector<C> data_;
    latfft::bench::GslMixedRadix gsl_;
};

using Factory = std::function<std::unique_ptr<Engine>(Shape)>;

// ||ours - FFTW_ESTIMATE|| <= 64 eps log2(N) ||FFTW_ESTIMATE||.
bool agrees_with_estimate(Engine& engine, Shape s, const std::vector<C>& input)
{
    Fftw check(s, FFTW_ESTIMATE);
    std::copy(input.begin(), input.end(), check.data());
    check.run();
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < s.points(); ++i) {
        err += std::norm(engine.data()[i] - check.data()[i]);
        norm += std::norm(check.data()[i]);
    }
    return std::sqrt(err / norm) <=
           64 * std::numeric_limits<double>::epsilon() * std::log2(static_cast<double>(s.points()));
}

void run_benchmark(benchmark::State& state, const Factory& make, Shape s)
{
    std::unique_ptr<Engine> engine = make(s);
    const std::vector<C> input = random_points(s.points());
    std::copy(input.begin(), input.end(), engine->data());
    engine->run();
    if (!agrees_with_estimate(*engine, s, input)) {
        state.SkipWithError("result differs from FFTW's");
        return;
    }
    const std::uint64_t heap = latfft::bench::time_reloading(
        state, [&] { engine->run(); }, engine->data(), input);
    state.counters["heap_requests"] = static_cast<double>(heap);
    state.counters["points"] = static_cast<double>(s.points());
    if (engine->planning.capped >= 0) {
        state.counters["plan_s"] = engine->planning.seconds;
        state.counters["plan_capped"] = engine->planning.capped;
        state.counters["plan_in_wisdom"] = engine->planning.in_wisdom;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    gsl_set_error_handler_off();
    const latfft::bench::FftwWisdom wisdom;
    const std::vector<std::pair<std::string, Shape>> shapes = {
        {"1000", {1, 1000}},     {"1080", {1, 1080}},         {"1536", {1, 1536}},
        {"1920", {1, 1920}},     {"59049", {1, 59049}},       {"78125", {1, 78125}},
        {"117649", {1, 117649}}, {"100000", {1, 100000}},     {"1000000", {1, 1000000}},
        {"248832", {1, 248832}}, {"1000x1000", {1000, 1000}}, {"1920x1080", {1080, 1920}},
        {"4099", {1, 4099}},     {"65537", {1, 65537}},       {"1000003", {1, 1000003}},
        {"20014", {1, 20014}},
    };
    for (const auto& [name, s] : shapes) {
        std::vector<std::pair<std::string, Factory>> engines = {
            {"latfft", [](Shape t) { return std::make_unique<Ours>(t); }},
            {"fftw_measure", [](Shape t) { return std::make_unique<Fftw>(t, FFTW_MEASURE); }},
        };
        if (!latfft::bench::gsl_takes_long(s.rows, s.cols)) {
            engines.emplace_back("gsl_mixed",
                                 [](Shape t) { return std::make_unique<GslMixed>(t); });
        }
        for (const auto& [engine, make] : engines) {
            benchmark::RegisterBenchmark(
                ("any/" + engine + "/" + name).c_str(),
                [make = make, s = s](benchmark::State& st) { run_benchmark(st, make, s); });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return wisdom.save() ? 0 : 1;
}
