// Speed of the real-input transforms beside FFTW's r2c and c2r and beside our
// own complex transform of the same length.
//
// rfft*: N real values (rows x cols in 2D) to the N/2 + 1 point half
// spectrum; irfft*: back, unscaled. FFTW is planned with FFTW_MEASURE both out
// of place and in place (its padded layout); `latfft_complex` is our complex
// transform of N points, the cost a user without a real transform pays.
// Before timing each result is checked against FFTW_ESTIMATE's. Reported:
// time per transform, GFlops (2.5 N log2 N / t), heap requests in the timed
// loop, FFTW's planning (fftw_planning.hpp says how FFTW is planned).
//
// Sizes: 1D N = 2^6 to 2^22 (rfft1d/..., named by log2 N), 2D N x N for
// N = 64 to 2048 (rfft2d/..., by N), and the even lengths 1000, 1920 and
// 10^6 (rfftany/..., by N).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fft/real_fft.hpp"
#include "fftw_planning.hpp"
#include "heap_counter.hpp"

namespace {

using C = std::complex<double>;

struct Shape {
    std::size_t rows;  // 1 for 1D
    std::size_t cols;
    bool two_d;
    std::size_t real() const { return rows * cols; }
    std::size_t half() const { return rows * (cols / 2 + 1); }
};

std::vector<double> random_values(std::size_t n, std::uint64_t s)
{
    std::vector<double> v(n);
    for (double& x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        x = static_cast<double>(s >> 11) * 0x1p-53 * 2.0 - 1.0;
    }
    return v;
}

// One transform set up for repeated runs. `forward`: real to half spectrum.
class Engine {
public:
    virtual ~Engine() = default;
    virtual void load() = 0;                   // the input, no heap request
    virtual void run() = 0;                    // one transform
    virtual std::vector<double> output() = 0;  // real values, or interleaved points
    virtual bool destroys_input() const { return false; }
    latfft::bench::TimedPlan planning;  // FFTW's
};

class Ours final : public Engine {
public:
    Ours(Shape s, bool forward)
        : s_(s), forward_(forward), real_(random_values(s.real(), 1)), half_(s.half())
    {
        std::vector<C> spectrum(s.half());
        set_spectrum(s, real_, spectrum);
        spectrum_ = spectrum;
        out_real_.resize(s.real());
        run();  // sizes the workspace
    }
    void load() override {}
    void run() override
    {
        if (forward_) {
            s_.two_d ? latfft::rfft_2d(real_, s_.rows, s_.cols, half_, ws_)
                     : latfft::rfft(real_, half_, ws_);
        } else {
            s_.two_d ? latfft::irfft_2d(spectrum_, s_.rows, s_.cols, out_real_, ws_)
                     : latfft::irfft(spectrum_, out_real_, ws_);
        }
    }
    std::vector<double> output() override
    {
        if (!forward_) {
            return out_real_;
        }
        const double* d = reinterpret_cast<const double*>(half_.data());
        return {d, d + 2 * half_.size()};
    }
    // The spectrum the inverse transforms start from: that of the input.
    static void set_spectrum(Shape s, const std::vector<double>& x, std::vector<C>& out)
    {
        latfft::FftWorkspace ws;
        s.two_d ? latfft::rfft_2d(x, s.rows, s.cols, out, ws) : latfft::rfft(x, out, ws);
    }

private:
    Shape s_;
    bool forward_;
    latfft::FftWorkspace ws_;
    std::vector<double> real_;
    std::vector<C> half_, spectrum_;
    std::vector<double> out_real_;
};

// Our complex transform of the N real values as complex points.
class OursComplex final : public Engine {
public:
    explicit OursComplex(Shape s) : s_(s)
    {
        const std::vector<double> x = random_values(s.real(), 1);
        input_.assign(x.begin(), x.end());
        data_ = input_;
        run();
    }
    void load() override { std::copy(input_.begin(), input_.end(), data_.begin()); }
    void run() override
    {
        s_.two_d ? latfft::fft_2d(data_, s_.rows, s_.cols, latfft::forward, ws_)
                 : latfft::fft(data_, latfft::forward, ws_);
    }
    std::vector<double> output() override { return {}; }
    bool destroys_input() const override { return true; }

private:
    Shape s_;
    latfft::FftWorkspace ws_;
    std::vector<C> input_, data_;
};

class Fftw final : public Engine {
public:
    Fftw(Shape s, bool forward, bool in_place, unsigned flags) : s_(s), forward_(forward)
    {
        const std::size_t padded = 2 * s.half();
        real_ = fftw_alloc_real(in_place ? padded : s.real());
        half_ = in_place ? reinterpret_cast<fftw_complex*>(real_) : fftw_alloc_complex(s.half());
        in_place_ = in_place;
        const int n0 = static_cast<int>(s.rows), n1 = static_cast<int>(s.cols);
        planning = latfft::bench::timed_plan(
            [&](unsigned f) {
                if (forward) {
                    return s.two_d ? fftw_plan_dft_r2c_2d(n0, n1, real_, half_, f)
                                   : fftw_plan_dft_r2c_1d(n1, real_, half_, f);
                }
                return s.two_d ? fftw_plan_dft_c2r_2d(n0, n1, half_, real_, f)
                               : fftw_plan_dft_c2r_1d(n1, half_, real_, f);
            },
            flags);
        plan_ = planning.plan;
        planning.seconds = latfft::bench::first_planning_seconds(
            std::string(forward ? "r2c/" : "c2r/") + (in_place ? "inplace/" : "oop/") +
                std::to_string(n0) + "x" + std::to_string(n1) + "/" + std::to_string(flags),
            planning.seconds);
        input_real_ = random_values(s.real(), 1);
        input_half_.resize(s.half());
        Ours::set_spectrum(s, input_real_, input_half_);
        load();
    }
    ~Fftw() override
    {
        fftw_destroy_plan(plan_);
        if (!in_place_) {
            fftw_free(half_);
        }
        fftw_free(real_);
    }
    // In place, the real rows are padded to 2 (cols/2 + 1) doubles.
    std::size_t real_stride() const { return in_place_ ? 2 * (s_.cols / 2 + 1) : s_.cols; }
    void load() override
    {
        if (forward_) {
            for (std::size_t r = 0; r < s_.rows; ++r) {
                std::copy_n(input_real_.data() + r * s_.cols, s_.cols, real_ + r * real_stride());
            }
        } else {
            std::copy(input_half_.begin(), input_half_.end(), reinterpret_cast<C*>(half_));
        }
    }
    void run() override { fftw_execute(plan_); }
    std::vector<double> output() override
    {
        if (forward_) {
            const double* d = reinterpret_cast<const double*>(half_);
            return {d, d + 2 * s_.half()};
        }
        std::vector<double> v;
        for (std::size_t r = 0; r < s_.rows; ++r) {
            v.insert(v.end(), real_ + r * real_stride(), real_ + r * real_stride() + s_.cols);
        }
        return v;
    }
    bool destroys_input() const override { return in_place_ || !forward_; }

private:
    Shape s_;
    bool forward_, in_place_ = false;
    double* real_ = nullptr;
    fftw_complex* half_ = nullptr;
    fftw_plan plan_ = nullptr;
    std::vector<double> input_real_;
    std::vector<C> input_half_;
};

// ||ours - fftw|| <= 8 eps log2(N) ||fftw||.
bool agrees(const std::vector<double>& got, const std::vector<double>& want)
{
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        err += (got[i] - want[i]) * (got[i] - want[i]);
        norm += want[i] * want[i];
    }
    const double n = static_cast<double>(want.size());
    return got.size() == want.size() &&
           std::sqrt(err) <=
               8 * std::numeric_limits<double>::epsilon() * std::log2(n) * std::sqrt(norm);
}

using Factory = std::function<std::unique_ptr<Engine>()>;

void run_benchmark(benchmark::State& state, const Factory& make, Shape s, bool forward)
{
    std::unique_ptr<Engine> engine = make();
    engine->run();
    const std::vector<double> got = engine->output();
    engine->load();
    if (!got.empty()) {
        Fftw check(s, forward, false, FFTW_ESTIMATE);
        check.run();
        if (!agrees(got, check.output())) {
            state.SkipWithError("result differs from FFTW's");
            return;
        }
    }
    // A transform that overwrites its input grows the data by about sqrt(N)
    // each time: reload it before anything can overflow.
    const int reload_every = engine->destroys_input() ? 16 : 0;
    int since_reload = 0;
    const std::uint64_t heap_before = latfft::bench::heap_requests();
    for (auto _ : state) {
        engine->run();
        if (reload_every > 0 && ++since_reload == reload_every) {
            engine->load();
            since_reload = 0;
        }
    }
    state.counters["heap_requests"] =
        static_cast<double>(latfft::bench::heap_requests() - heap_before);
    state.counters["values"] = static_cast<double>(s.real());
    // The usual count for a real transform: half that of a complex one.
    const double n = static_cast<double>(s.real());
    state.counters["GFlops"] = benchmark::Counter(2.5 * n * std::log2(n) * 1e-9,
                                                  benchmark::Counter::kIsIterationInvariantRate);
    if (engine->planning.capped >= 0) {
        state.counters["plan_s"] = engine->planning.seconds;
        state.counters["plan_capped"] = engine->planning.capped;
        state.counters["plan_in_wisdom"] = engine->planning.in_wisdom;
    }
}

void register_shape(const std::string& dim, Shape s, const std::string& size)
{
    for (const bool forward : {true, false}) {
        const std::string prefix = (forward ? "rfft" : "irfft") + dim + "/";
        std::vector<std::pair<std::string, Factory>> engines = {
            {"latfft", [=] { return std::make_unique<Ours>(s, forward); }},
            {"fftw_measure_oop",
             [=] { return std::make_unique<Fftw>(s, forward, false, FFTW_MEASURE); }},
            {"fftw_measure_inplace",
             [=] { return std::make_unique<Fftw>(s, forward, true, FFTW_MEASURE); }},
        };
        if (forward) {
            engines.emplace_back("latfft_complex",
                                 [=] { return std::make_unique<OursComplex>(s); });
        }
        for (const auto& [name, make] : engines) {
            benchmark::RegisterBenchmark((prefix + name + "/" + size).c_str(),
                                         [make = make, s, forward](benchmark::State& st) {
                                             run_benchmark(st, make, s, forward);
                                         });
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const latfft::bench::FftwWisdom wisdom;
    for (int log2n = 6; log2n <= 22; ++log2n) {
        register_shape("1d", {1, std::size_t{1} << log2n, false}, std::to_string(log2n));
    }
    // Even lengths that are not powers of two, named by N.
    for (const std::size_t n : {1000U, 1920U, 1000000U}) {
        register_shape("any", {1, n, false}, std::to_string(n));
    }
    for (std::size_t n = 64; n <= 2048; n *= 2) {
        register_shape("2d", {n, n, true}, std::to_string(n));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return wisdom.save() ? 0 : 1;
}
