// Speed of the engine beside FFTW, GSL and Eigen on the same transforms.
//
// Every engine computes the unscaled transform with FFTW_FORWARD's sign
// (direction -1 here), single-threaded, on warm data, with its tables or
// plans made before timing. Before timing, each engine's output is checked
// against FFTW's on the same input, so a fast wrong result is never reported.
// Reported per benchmark: time per transform, GFlops (5 N log2 N / t, N the
// total number of points), heap requests made during the timed loop, and for
// FFTW_MEASURE and FFTW_PATIENT their planning time.
//
// FFTW_PATIENT plans take minutes at the largest sizes. With
// LATFFT_FFTW_WISDOM=file, FFTW's wisdom is read from the file first (when it
// exists) and written back at the end, so a later run reuses the plans and
// its plan_s shows the time of a plan from wisdom. FFTW_MEASURE planning is
// capped at 5 s per plan, FFTW_PATIENT at 120 s.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fft_complex.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unsupported/Eigen/FFT>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"
#include "heap_counter.hpp"

namespace {

using latfft::fft_detail::FftPath;

struct Shape {
    int n1;      // rows; 1 for a one-dimensional transform
    int points;  // points per row
    bool two_d;
    std::size_t total() const
    {
        return static_cast<std::size_t>(n1) * static_cast<std::size_t>(points);
    }
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual void load(const std::vector<double>& input) = 0;  // no heap request
    virtual void run() = 0;                                   // one forward transform
    virtual std::vector<double> output() = 0;                 // interleaved, row-major
    double planning_seconds = 0.0;
};

// --- This engine ---------------------------------------------------------

class Latfft final : public Engine {
public:
    Latfft(Shape s, FftPath path, bool automatic) : s_(s), path_(path), automatic_(automatic)
    {
        data_.resize(2 * s.total());
        for (int r = 0; r < s.n1; ++r) {
            rows_.push_back(data_.data() +
                            2 * static_cast<std::size_t>(r) * static_cast<std::size_t>(s.points));
        }
        const int n2 = 2 * s.points;
        iw_.assign(static_cast<std::size_t>(s.two_d ? latfft::fft_2d_int_work_length(s.n1, n2)
                                                    : latfft::fft_int_work_length(n2)),
                   0);
        table_.assign(static_cast<std::size_t>(
                          std::max(1, s.two_d ? latfft::fft_2d_twiddle_table_length(s.n1, n2)
                                              : latfft::fft_twiddle_table_length(n2))),
                      0.0);
        run();  // builds the table: timing starts with it in place
    }
    void load(const std::vector<double>& input) override
    {
        std::copy(input.begin(), input.end(), data_.begin());
    }
    void run() override
    {
        const int n2 = 2 * s_.points;
        if (automatic_) {
            if (s_.two_d) {
                latfft::complex_fft_2d(s_.n1, n2, -1, rows_.data(), iw_.data(), table_.data());
            } else {
                latfft::complex_fft(n2, -1, data_.data(), iw_.data(), table_.data());
            }
        } else if (s_.two_d) {
            latfft::fft_detail::complex_fft_2d_on(path_, s_.n1, n2, -1, rows_.data(), iw_.data(),
                                                  table_.data());
        } else {
            latfft::fft_detail::complex_fft_on(path_, n2, -1, data_.data(), iw_.data(),
                                               table_.data());
        }
    }
    std::vector<double> output() override { return data_; }

private:
    Shape s_;
    FftPath path_;
    bool automatic_;
    std::vector<double> data_;
    std::vector<double*> rows_;
    std::vector<int> iw_;
    std::vector<double> table_;
};

// --- FFTW ----------------------------------------------------------------

// FFTW keeps what it measured for the process's lifetime, so only the first
// plan of a shape shows the planning cost: that one is recorded and reported.
double first_planning_seconds(Shape s, unsigned flags, double seconds)
{
    static std::map<std::tuple<bool, int, unsigned>, double> first;
    return first.try_emplace({s.two_d, s.points, flags}, seconds).first->second;
}

class Fftw final : public Engine {
public:
    Fftw(Shape s, unsigned flags) : s_(s)
    {
        data_ = fftw_alloc_complex(s.total());
        const auto start = std::chrono::steady_clock::now();
        plan_ = s.two_d ? fftw_plan_dft_2d(s.n1, s.points, data_, data_, FFTW_FORWARD, flags)
                        : fftw_plan_dft_1d(s.points, data_, data_, FFTW_FORWARD, flags);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        planning_seconds = first_planning_seconds(s, flags, seconds);
    }
    ~Fftw() override
    {
        fftw_destroy_plan(plan_);
        fftw_free(data_);
    }
    void load(const std::vector<double>& input) override
    {
        std::copy(input.begin(), input.end(), reinterpret_cast<double*>(data_));
    }
    void run() override { fftw_execute(plan_); }
    std::vector<double> output() override
    {
        const double* d = reinterpret_cast<const double*>(data_);
        return {d, d + 2 * s_.total()};
    }

private:
    Shape s_;
    fftw_complex* data_ = nullptr;
    fftw_plan plan_ = nullptr;
};

// --- GSL -----------------------------------------------------------------

class GslRadix2 final : public Engine {
public:
    explicit GslRadix2(Shape s) : s_(s), data_(2 * s.total()) {}
    void load(const std::vector<double>& input) override
    {
        std::copy(input.begin(), input.end(), data_.begin());
    }
    void run() override
    {
        const auto p = static_cast<std::size_t>(s_.points);
        if (!s_.two_d) {
            gsl_fft_complex_radix2_forward(data_.data(), 1, p);
            return;
        }
        const auto n1 = static_cast<std::size_t>(s_.n1);
        for (std::size_t r = 0; r < n1; ++r) {
            gsl_fft_complex_radix2_forward(data_.data() + 2 * r * p, 1, p);
        }
        for (std::size_t c = 0; c < p; ++c) {
            gsl_fft_complex_radix2_forward(data_.data() + 2 * c, p, n1);
        }
    }
    std::vector<double> output() override { return data_; }

private:
    Shape s_;
    std::vector<double> data_;
};

class GslMixed final : public Engine {
public:
    explicit GslMixed(Shape s) : s_(s), data_(2 * s.total())
    {
        const auto p = static_cast<std::size_t>(s.points);
        table_ = gsl_fft_complex_wavetable_alloc(p);
        work_ = gsl_fft_complex_workspace_alloc(p);
    }
    ~GslMixed() override
    {
        gsl_fft_complex_wavetable_free(table_);
        gsl_fft_complex_workspace_free(work_);
    }
    void load(const std::vector<double>& input) override
    {
        std::copy(input.begin(), input.end(), data_.begin());
    }
    void run() override
    {
        gsl_fft_complex_forward(data_.data(), 1, static_cast<std::size_t>(s_.points), table_,
                                work_);
    }
    std::vector<double> output() override { return data_; }

private:
    Shape s_;
    std::vector<double> data_;
    gsl_fft_complex_wavetable* table_ = nullptr;
    gsl_fft_complex_workspace* work_ = nullptr;
};

// --- Eigen ---------------------------------------------------------------

class EigenFft final : public Engine {
public:
    explicit EigenFft(Shape s) : in_(s.total()), out_(s.total())
    {
        fft_.SetFlag(Eigen::FFT<double>::Unscaled);
        fft_.fwd(out_, in_);  // builds Eigen's plan for this size
    }
    void load(const std::vector<double>& input) override
    {
        for (std::size_t k = 0; k < in_.size(); ++k) {
            in_[k] = {input[2 * k], input[2 * k + 1]};
        }
    }
    void run() override
    {
        fft_.fwd(out_, in_);
        std::swap(in_, out_);  // the next transform reads this one's result
    }
    std::vector<double> output() override
    {
        std::vector<double> v;
        for (const auto& z : in_) {
            v.push_back(z.real());
            v.push_back(z.imag());
        }
        return v;
    }

private:
    Eigen::FFT<double> fft_;
    std::vector<std::complex<double>> in_, out_;
};

// --- Harness -------------------------------------------------------------

std::vector<double> random_input(std::size_t doubles)
{
    std::uint64_t s = 12345;
    std::vector<double> v(doubles);
    for (double& x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        x = static_cast<double>(s >> 11) * 0x1p-53 * 2.0 - 1.0;
    }
    return v;
}

// ||got - fftw|| <= 8 eps log2(N) ||fftw||, with FFTW_ESTIMATE out of place.
bool agrees_with_fftw(Shape s, const std::vector<double>& input, const std::vector<double>& got,
                      double& ratio)
{
    std::vector<double> in = input;
    std::vector<double> out(in.size());
    auto* pi = reinterpret_cast<fftw_complex*>(in.data());
    auto* po = reinterpret_cast<fftw_complex*>(out.data());
    fftw_plan plan = s.two_d ? fftw_plan_dft_2d(s.n1, s.points, pi, po, FFTW_FORWARD, FFTW_ESTIMATE)
                             : fftw_plan_dft_1d(s.points, pi, po, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        err += (got[i] - out[i]) * (got[i] - out[i]);
        norm += out[i] * out[i];
    }
    const double bound = 8 * std::numeric_limits<double>::epsilon() *
                         std::log2(static_cast<double>(s.total())) * std::sqrt(norm);
    ratio = std::sqrt(err) / bound;
    return std::sqrt(err) <= bound;
}

using Factory = std::function<std::unique_ptr<Engine>(Shape)>;

void run_benchmark(benchmark::State& state, const Factory& make, Shape s)
{
    std::unique_ptr<Engine> engine = make(s);
    const std::vector<double> input = random_input(2 * s.total());
    engine->load(input);
    engine->run();
    double ratio = 0;
    if (!agrees_with_fftw(s, input, engine->output(), ratio)) {
        state.SkipWithError(
            ("result differs from FFTW's: error " + std::to_string(ratio) + " x bound").c_str());
        return;
    }
    engine->load(input);
    // Unscaled transforms grow the data by about sqrt(N) each time: reload the
    // input before anything can overflow (the copy costs far less than the
    // transforms between two reloads).
    const double log2n = std::log2(static_cast<double>(s.total()));
    const int reload_every = std::max(1, static_cast<int>(900.0 / (0.5 * log2n + 1.0)));
    int since_reload = 0;
    const std::uint64_t heap_before = latfft::bench::heap_requests();
    for (auto _ : state) {
        engine->run();
        if (++since_reload == reload_every) {
            engine->load(input);
            since_reload = 0;
        }
    }
    const std::uint64_t heap_in_loop = latfft::bench::heap_requests() - heap_before;
    const double flops = 5.0 * static_cast<double>(s.total()) * log2n;
    state.counters["GFlops"] =
        benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["heap_requests"] = static_cast<double>(heap_in_loop);
    state.counters["points"] = static_cast<double>(s.total());
    if (engine->planning_seconds > 0) {
        state.counters["plan_s"] = engine->planning_seconds;
    }
}

void register_all()
{
    std::vector<std::pair<std::string, Factory>> one_d, two_d;
    const auto add_ours = [&](std::vector<std::pair<std::string, Factory>>& list) {
        list.emplace_back("latfft", [](Shape s) {
            return std::make_unique<Latfft>(s, FftPath::reference, true);
        });
        for (const FftPath p : latfft::fft_detail::all_paths) {
            if (latfft::fft_detail::path_available(p)) {
                list.emplace_back(std::string("latfft_") + latfft::fft_detail::path_name(p),
                                  [p](Shape s) { return std::make_unique<Latfft>(s, p, false); });
            }
        }
    };
    const auto add_fftw = [&](std::vector<std::pair<std::string, Factory>>& list) {
        list.emplace_back("fftw_estimate",
                          [](Shape s) { return std::make_unique<Fftw>(s, FFTW_ESTIMATE); });
        list.emplace_back("fftw_measure", [](Shape s) {
            fftw_set_timelimit(5.0);
            return std::make_unique<Fftw>(s, FFTW_MEASURE);
        });
        list.emplace_back("fftw_patient", [](Shape s) {
            fftw_set_timelimit(120.0);
            return std::make_unique<Fftw>(s, FFTW_PATIENT);
        });
    };
    add_ours(one_d);
    add_fftw(one_d);
    one_d.emplace_back("gsl_radix2", [](Shape s) { return std::make_unique<GslRadix2>(s); });
    one_d.emplace_back("gsl_mixed", [](Shape s) { return std::make_unique<GslMixed>(s); });
    one_d.emplace_back("eigen", [](Shape s) { return std::make_unique<EigenFft>(s); });
    add_ours(two_d);
    add_fftw(two_d);
    two_d.emplace_back("gsl_radix2", [](Shape s) { return std::make_unique<GslRadix2>(s); });

    for (int log2n = 3; log2n <= 22; ++log2n) {
        const Shape s{1, 1 << log2n, false};
        for (const auto& [name, make] : one_d) {
            benchmark::RegisterBenchmark(
                ("fft1d/" + name + "/" + std::to_string(log2n)).c_str(),
                [make = make, s](benchmark::State& st) { run_benchmark(st, make, s); });
        }
    }
    for (int n = 4; n <= 2048; n *= 2) {
        const Shape s{n, n, true};
        for (const auto& [name, make] : two_d) {
            benchmark::RegisterBenchmark(
                ("fft2d/" + name + "/" + std::to_string(n)).c_str(),
                [make = make, s](benchmark::State& st) { run_benchmark(st, make, s); });
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    gsl_set_error_handler_off();
    const char* wisdom = std::getenv("LATFFT_FFTW_WISDOM");
    if (wisdom != nullptr) {
        fftw_import_wisdom_from_filename(wisdom);  // fails harmlessly when absent
    }
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (wisdom != nullptr && fftw_export_wisdom_to_filename(wisdom) == 0) {
        std::fprintf(stderr, "could not write FFTW wisdom to %s\n", wisdom);
        return 1;
    }
    return 0;
}
