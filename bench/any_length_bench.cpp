// Speed of the transforms whose length is not a power of two, beside
// FFTW_MEASURE and GSL's mixed-radix transform with its wavetable, forward,
// one thread, warm, tables and plans made before timing. Each result is
// checked against FFTW_ESTIMATE's first. Reported: time per transform, heap
// requests in the timed loop, FFTW's planning time.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fft_complex.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fft/workspace.hpp"
#include "heap_counter.hpp"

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

class Engine {
public:
    virtual ~Engine() = default;
    virtual void load(const std::vector<C>& input) = 0;
    virtual void run() = 0;
    virtual std::vector<C> output() = 0;
    double planning_seconds = 0;
};

class Ours final : public Engine {
public:
    explicit Ours(Shape s) : s_(s), data_(s.points()) { run(); }
    void load(const std::vector<C>& input) override { data_ = input; }
    void run() override
    {
        s_.rows == 1 ? latfft::fft(data_, latfft::forward, ws_)
                     : latfft::fft_2d(data_, s_.rows, s_.cols, latfft::forward, ws_);
    }
    std::vector<C> output() override { return data_; }

private:
    Shape s_;
    latfft::FftWorkspace ws_;
    std::vector<C> data_;
};

class Fftw final : public Engine {
public:
    Fftw(Shape s, unsigned flags) : s_(s)
    {
        data_ = fftw_alloc_complex(s.points());
        const auto start = std::chrono::steady_clock::now();
        const int r = static_cast<int>(s.rows), c = static_cast<int>(s.cols);
        plan_ = s.rows == 1 ? fftw_plan_dft_1d(c, data_, data_, FFTW_FORWARD, flags)
                            : fftw_plan_dft_2d(r, c, data_, data_, FFTW_FORWARD, flags);
        planning_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ~Fftw() override
    {
        fftw_destroy_plan(plan_);
        fftw_free(data_);
    }
    void load(const std::vector<C>& input) override
    {
        std::copy(input.begin(), input.end(), reinterpret_cast<C*>(data_));
    }
    void run() override { fftw_execute(plan_); }
    std::vector<C> output() override
    {
        const C* d = reinterpret_cast<const C*>(data_);
        return {d, d + s_.points()};
    }

private:
    Shape s_;
    fftw_complex* data_ = nullptr;
    fftw_plan plan_ = nullptr;
};

// GSL's mixed-radix transform (1D only), wavetable made beforehand.
class GslMixed final : public Engine {
public:
    explicit GslMixed(Shape s) : data_(s.points())
    {
        table_ = gsl_fft_complex_wavetable_alloc(s.cols);
        work_ = gsl_fft_complex_workspace_alloc(s.cols);
    }
    ~GslMixed() override
    {
        gsl_fft_complex_wavetable_free(table_);
        gsl_fft_complex_workspace_free(work_);
    }
    void load(const std::vector<C>& input) override { data_ = input; }
    void run() override
    {
        gsl_fft_complex_forward(reinterpret_cast<double*>(data_.data()), 1, data_.size(), table_,
                                work_);
    }
    std::vector<C> output() override { return data_; }

private:
    std::vector<C> data_;
    gsl_fft_complex_wavetable* table_ = nullptr;
    gsl_fft_complex_workspace* work_ = nullptr;
};

using Factory = std::function<std::unique_ptr<Engine>(Shape)>;

void run_benchmark(benchmark::State& state, const Factory& make, Shape s)
{
    std::unique_ptr<Engine> engine = make(s);
    const std::vector<C> input = random_points(s.points());
    engine->load(input);
    engine->run();
    Fftw check(s, FFTW_ESTIMATE);
    check.load(input);
    check.run();
    const std::vector<C> got = engine->output(), want = check.output();
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        err += std::norm(got[i] - want[i]);
        norm += std::norm(want[i]);
    }
    if (std::sqrt(err / norm) >
        64 * std::numeric_limits<double>::epsilon() * std::log2(static_cast<double>(s.points()))) {
        state.SkipWithError("result differs from FFTW's");
        return;
    }
    engine->load(input);
    int since_reload = 0;
    const std::uint64_t heap_before = latfft::bench::heap_requests();
    for (auto _ : state) {
        engine->run();
        if (++since_reload == 16) {  // unscaled transforms grow the data
            engine->load(input);
            since_reload = 0;
        }
    }
    state.counters["heap_requests"] =
        static_cast<double>(latfft::bench::heap_requests() - heap_before);
    state.counters["points"] = static_cast<double>(s.points());
    if (engine->planning_seconds > 0) {
        state.counters["plan_s"] = engine->planning_seconds;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    gsl_set_error_handler_off();
    fftw_set_timelimit(5.0);
    const std::vector<std::pair<std::string, Shape>> shapes = {
        {"1000", {1, 1000}},
        {"1536", {1, 1536}},
        {"1920", {1, 1920}},
        {"59049", {1, 59049}},
        {"100000", {1, 100000}},
        {"1000000", {1, 1000000}},
        {"4099", {1, 4099}},
        {"65537", {1, 65537}},
        {"1000003", {1, 1000003}},
        {"1920x1080", {1080, 1920}},
        {"1000x1000", {1000, 1000}},
        // The mixed-radix stages at every radix they specialise.
        {"1080", {1, 1080}},
        {"78125", {1, 78125}},
        {"117649", {1, 117649}},
        {"248832", {1, 248832}},
        {"20014", {1, 20014}},
    };
    for (const auto& [name, s] : shapes) {
        std::vector<std::pair<std::string, Factory>> engines = {
            {"latfft", [](Shape t) { return std::make_unique<Ours>(t); }},
            {"fftw_measure", [](Shape t) { return std::make_unique<Fftw>(t, FFTW_MEASURE); }},
        };
        // GSL takes O(N^2) for a large prime factor: 1000003 would take
        // many minutes per transform.
        if (s.rows == 1 && s.cols != 1000003) {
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
    return 0;
}
