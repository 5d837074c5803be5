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
// FFTW is planned as fftw_planning.hpp says: no time limit unless
// LATFFT_FFTW_TIMELIMIT sets one, plans kept in the wisdom file of
// LATFFT_FFTW_WISDOM (FFTW_PATIENT takes minutes at the largest sizes; a
// later run's plan_s is the time of a plan from wisdom). Every FFTW_MEASURE
// and FFTW_PATIENT benchmark reports plan_in_wisdom = 1 when FFTW's wisdom
// holds its plan after planning, so that the saved file serves the next run,
// and plan_capped = 1 when a limit was set and planning reached it or the
// plan is missing from the wisdom. This program never calls
// fftw_init_threads(), so that it can share the wisdom file.
//
// The "bound" benchmarks measure one core's peak without FMA: the clock
// from a chain of dependent integer adds (one cycle each on every x86-64
// core), and the double-precision throughput of independent vector adds and
// multiplies, half of each, on the widest registers the CPU has.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fft_complex.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unsupported/Eigen/FFT>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_path_detail.hpp"
#include "fftw_planning.hpp"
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
    int plan_capped = -1;     // FFTW's: 1 when planning reached the time limit
    int plan_in_wisdom = -1;  // FFTW's: 1 when its wisdom holds the plan
};

// --- This engine ---------------------------------------------------------

class Latfft final : public Engine {
public:
    Latfft(Shape s, FftPath path, bool automatic) : s_(s), path_(path), automatic_(automatic)
    {
        data_ = reinterpret_cast<double*>(fftw_alloc_complex(s.total()));
        for (int r = 0; r < s.n1; ++r) {
            rows_.push_back(data_ +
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
    ~Latfft() override { fftw_free(data_); }
    Latfft(const Latfft&) = delete;
    Latfft& operator=(const Latfft&) = delete;
    void load(const std::vector<double>& input) override
    {
        std::copy(input.begin(), input.end(), data_);
    }
    void run() override
    {
        const int n2 = 2 * s_.points;
        if (automatic_) {
            if (s_.two_d) {
                latfft::complex_fft_2d(s_.n1, n2, -1, rows_.data(), iw_.data(), table_.data());
            } else {
                latfft::complex_fft(n2, -1, data_, iw_.data(), table_.data());
            }
        } else if (s_.two_d) {
            latfft::fft_detail::complex_fft_2d_on(path_, s_.n1, n2, -1, rows_.data(), iw_.data(),
                                                  table_.data());
        } else {
            latfft::fft_detail::complex_fft_on(path_, n2, -1, data_, iw_.data(), table_.data());
        }
    }
    std::vector<double> output() override { return {data_, data_ + 2 * s_.total()}; }

private:
    Shape s_;
    FftPath path_;
    bool automatic_;
    // From FFTW's allocator, as FFTW's own arrays below: both engines run on
    // arrays of the same alignment.
    double* data_ = nullptr;
    std::vector<double*> rows_;
    std::vector<int> iw_;
    std::vector<double> table_;
};

// --- FFTW ----------------------------------------------------------------

class Fftw final : public Engine {
public:
    Fftw(Shape s, unsigned flags) : s_(s)
    {
        data_ = fftw_alloc_complex(s.total());
        const latfft::bench::TimedPlan p =
            latfft::bench::timed_plan([this](unsigned f) { return make_plan(f); }, flags);
        plan_ = p.plan;
        planning_seconds = latfft::bench::first_planning_seconds(
            (s.two_d ? "2d/" : "1d/") + std::to_string(s.points) + "/" + std::to_string(flags),
            p.seconds);
        plan_capped = p.capped;
        plan_in_wisdom = p.in_wisdom;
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
    fftw_plan make_plan(unsigned flags)
    {
        return s_.two_d ? fftw_plan_dft_2d(s_.n1, s_.points, data_, data_, FFTW_FORWARD, flags)
                        : fftw_plan_dft_1d(s_.points, data_, data_, FFTW_FORWARD, flags);
    }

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

// --- The bounds of one core ----------------------------------------------

#if defined(__x86_64__)
// The clock: rounds of 100 dependent integer adds, one cycle each.
void bound_clock(benchmark::State& state)
{
    std::uint64_t x = 0;
    for (auto _ : state) {
        asm volatile(".rept 100\n\taddq $1, %0\n\t.endr" : "+r"(x));
    }
    benchmark::DoNotOptimize(x);
    state.counters["GHz"] =
        benchmark::Counter(100e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Independent adds and multiplies in equal numbers, on zeros so that no
// operand is ever subnormal: each of the registers ADDS is a chain of adds,
// each of MULS a chain of multiplies, enough chains to keep every unit busy
// through its latency. A round is 16 x (adds + multiplies) vector operations.
#define LATFFT_ADD_MUL_ROUND(R, ZERO, ADDS, MULS, CONST)                                           \
    ".irp k, " ADDS "," MULS "," CONST "\n\t" ZERO " %%" R "\\k, %%" R "\\k, %%" R "\\k\n\t"       \
    ".endr\n\t"                                                                                    \
    ".rept 16\n\t"                                                                                 \
    ".irp k, " ADDS "\n\t"                                                                         \
    "vaddpd %%" R CONST ", %%" R "\\k, %%" R "\\k\n\t"                                             \
    ".endr\n\t"                                                                                    \
    ".irp k, " MULS "\n\t"                                                                         \
    "vmulpd %%" R CONST ", %%" R "\\k, %%" R "\\k\n\t"                                             \
    ".endr\n\t"                                                                                    \
    ".endr\n\t"

#define LATFFT_LOW_CLOBBERS                                                                        \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",       \
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"

// 7 + 7 chains in the 16 registers that VEX encodes (128 and 256 bits).
template <int Bits>
void bound_add_mul(benchmark::State& state)
{
    for (auto _ : state) {
        if constexpr (Bits == 256) {
            asm volatile(
                LATFFT_ADD_MUL_ROUND("ymm", "vxorpd", "0,1,2,3,4,5,6", "7,8,9,10,11,12,13", "14")::
                    : LATFFT_LOW_CLOBBERS);
        } else {
            asm volatile(
                LATFFT_ADD_MUL_ROUND("xmm", "vxorpd", "0,1,2,3,4,5,6", "7,8,9,10,11,12,13", "14")::
                    : LATFFT_LOW_CLOBBERS);
        }
    }
    const double flops = 16.0 * 14.0 * (Bits / 64);
    state.counters["GFlops"] =
        benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// 14 + 14 chains in AVX-512's 32 registers.
__attribute__((target("avx512f"))) void bound_add_mul_512(benchmark::State& state)
{
    for (auto _ : state) {
        asm volatile(LATFFT_ADD_MUL_ROUND("zmm", "vpxorq", "0,1,2,3,4,5,6,7,8,9,10,11,12,13",
                                          "14,15,16,17,18,19,20,21,22,23,24,25,26,27", "28")::
                         : LATFFT_LOW_CLOBBERS, "xmm16", "xmm17", "xmm18", "xmm19", "xmm20",
                           "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28");
    }
    state.counters["GFlops"] =
        benchmark::Counter(16.0 * 28.0 * 8.0 * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
#undef LATFFT_LOW_CLOBBERS
#undef LATFFT_ADD_MUL_ROUND

void register_bounds()
{
    benchmark::RegisterBenchmark("bound/clock/0", bound_clock);
    // The VEX-encoded 128-bit form needs AVX; SSE2 alone is not measured.
    if (__builtin_cpu_supports("avx")) {
        benchmark::RegisterBenchmark("bound/add_mul/128", bound_add_mul<128>);
        benchmark::RegisterBenchmark("bound/add_mul/256", bound_add_mul<256>);
    }
    if (__builtin_cpu_supports("avx512f")) {
        benchmark::RegisterBenchmark("bound/add_mul/512", bound_add_mul_512);
    }
}
#else
void register_bounds() {}
#endif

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
    if (engine->plan_capped >= 0) {
        state.counters["plan_capped"] = engine->plan_capped;
        state.counters["plan_in_wisdom"] = engine->plan_in_wisdom;
    }
}

void register_all()
{
    register_bounds();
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
        list.emplace_back("fftw_measure",
                          [](Shape s) { return std::make_unique<Fftw>(s, FFTW_MEASURE); });
        list.emplace_back("fftw_patient",
                          [](Shape s) { return std::make_unique<Fftw>(s, FFTW_PATIENT); });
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
    const latfft::bench::FftwWisdom wisdom;
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return wisdom.save() ? 0 : 1;
}
