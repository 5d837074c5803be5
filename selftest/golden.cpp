/*
 * Turns the text of a case list into cases, regenerates each case's input from its seed, runs the
 * transform and compares the result bit for bit with what the list records. parse_cases yields the
 * cases, run_case takes one and builds its input through case_input and generate, and mismatch
 * judges the CaseResult. A raw engine case on one thread calls the engine directly with work
 * arrays made here; the rest go through a new FftWorkspace. No state is kept between cases, so
 * they can run in any order.
 */
#include "selftest/golden.hpp"

#include <bit>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fft/fft.hpp"
#include "fft/real_fft.hpp"
#include "fft/workspace.hpp"

namespace latfft::golden {

std::vector<double> generate(std::size_t count, std::uint64_t seed, Kind kind)
{
    SplitMix64 g(seed);
    std::vector<double> v(count);
    for (double& x : v) {
        const double u = g.next();
        if (kind == Kind::rand) {
            x = u;
        } else {
            // Splits [-1, 1) into four equal quarters: -0.7 gives -1, -0.2 gives -0, 0.3 gives +0
            // and 0.5 gives +1. Either kind takes one draw per element.
            x = u < -0.5 ? -1.0 : u < 0.0 ? -0.0 : u < 0.5 ? 0.0 : 1.0;
        }
    }
    return v;
}

std::uint64_t fnv1a64(const std::vector<double>& v)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const double x : v) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        // Shifting takes the low byte first whatever the host's byte order. Hashing bits rather
        // than values makes -0.0 and 0.0 give different digests.
        for (int b = 0; b < 8; ++b) {
            h = (h ^ ((bits >> (8 * b)) & 0xffU)) * 0x100000001b3ULL;
        }
    }
    return h;
}

namespace {

struct KindName {
    const char* name;
    Transform transform;
    bool two_d;
};
constexpr KindName kind_names[] = {
    {"1d", Transform::complex_fft, false}, {"2d", Transform::complex_fft_2d, true},
    {"fft", Transform::fft, false},        {"fft_2d", Transform::fft_2d, true},
    {"rfft", Transform::rfft, false},      {"irfft", Transform::irfft, false},
    {"rfft_2d", Transform::rfft_2d, true}, {"irfft_2d", Transform::irfft_2d, true},
};

// True for the transforms whose case line has no direction field. That includes the inverse ones,
// although their input is complex.
bool is_real_input_kind(Transform t)
{
    return t == Transform::rfft || t == Transform::irfft || t == Transform::rfft_2d ||
           t == Transform::irfft_2d;
}

// The rest of a case line after its kind; false if it does not read.
bool read_case(std::istringstream& s, GoldenCase& c)
{
    // A 1D line has no row count, so n1 keeps its default of 1. For example, after "2d", the
    // fields "4 8 1 7 fresh zr" read as n1 4, n2 8, direction 1, seed 7.
    if (c.two_d) {
        s >> c.n1;
    }
    s >> c.n2;
    if (!is_real_input_kind(c.transform)) {
        s >> c.direction;
    }
    std::string fresh, kind;
    s >> c.seed >> fresh >> kind;
    c.kind = kind == "zr" ? Kind::zr : Kind::rand;
    // A missing or malformed field leaves the stream failed, so one test here covers every read
    // above. Sizes below 1 are refused because they are later cast to std::size_t.
    return !s.fail() && fresh == "fresh" && c.n1 >= 1 && c.n2 >= 1;
}

}  // namespace

std::vector<GoldenCase> parse_cases(std::string_view text)
{
    std::istringstream in{std::string(text)};
    std::vector<GoldenCase> cases;
    std::string line;
    bool want_values = false;     // a "values" line announces the next case's list
    bool reading_values = false;  // inside that list, until a blank or comment line
    bool in_case = false;         // the lines after a case line that was understood
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            reading_values = false;
            continue;
        }
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "values") {
            want_values = true;
        } else if (word == "case") {
            GoldenCase c;
            c.title = line;
            std::string dim;
            s >> dim;
            // Cleared before the lookup so that the lines after an unknown or unreadable case are
            // skipped instead of overwriting the previous case.
            in_case = false;
            for (const KindName& k : kind_names) {
                if (dim == k.name) {
                    c.transform = k.transform;
                    c.two_d = k.two_d;
                    in_case = read_case(s, c);
                }
            }
            if (in_case) {
                cases.push_back(c);
            }
            reading_values = in_case && want_values;
            // Dropped even when the case was rejected, so its announcement cannot pass to a later
            // case.
            want_values = false;
        } else if (!in_case) {
            // Past this point cases is not empty, and its last element is the case these lines
            // belong to.
            continue;
        } else if (word == "int_work0") {
            s >> cases.back().int_work0;
        } else if (word == "fnv1a64") {
            s >> std::hex >> cases.back().digest;
        } else if (reading_values) {
            // Parses the whole line again, since the number is its first word; strtod accepts hex
            // floats.
            cases.back().values.push_back(std::strtod(line.c_str(), nullptr));
        }
    }
    return cases;
}

bool raw_engine_case(const GoldenCase& c)
{
    return c.transform == Transform::complex_fft || c.transform == Transform::complex_fft_2d;
}

std::vector<double> case_input(const GoldenCase& c)
{
    const auto rows = static_cast<std::size_t>(c.n1);
    const auto n = static_cast<std::size_t>(c.n2);
    std::size_t count = rows * n;  // complex_fft(_2d), rfft(_2d): n doubles a row
    if (c.transform == Transform::fft || c.transform == Transform::fft_2d) {
        count = 2 * rows * n;
    } else if (c.transform == Transform::irfft || c.transform == Transform::irfft_2d) {
        // A row of n real values has n / 2 + 1 spectrum points of two doubles each: n = 8 needs 10
        // doubles, n = 7 needs 8.
        count = 2 * rows * (n / 2 + 1);
    }
    return generate(count, c.seed, c.kind);
}

namespace {

using Points = std::vector<std::complex<double>>;

Points points_of(const std::vector<double>& v)
{
    Points p(v.size() / 2);
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = {v[2 * i], v[2 * i + 1]};
    }
    return p;
}

std::vector<double> doubles_of(const Points& p)
{
    std::vector<double> v(2 * p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        v[2 * i] = p[i].real();
        v[2 * i + 1] = p[i].imag();
    }
    return v;
}

// The case through the C++ layer, on a workspace with `threads` threads.
CaseResult run_in_workspace(const GoldenCase& c, int threads)
{
    FftWorkspace ws;
    if (threads > 1) {
        ws.set_threads(threads);
    }
    const auto rows = static_cast<std::size_t>(c.n1);
    const auto n = static_cast<std::size_t>(c.n2);
    const std::size_t h = n / 2 + 1;
    std::vector<double> in = case_input(c);
    CaseResult r;
    switch (c.transform) {
    case Transform::complex_fft:
    case Transform::complex_fft_2d: {
        Points x = points_of(in);
        // Here n counts doubles, so a row of 16 is 8 points; the fft cases below already count
        // points.
        c.two_d ? fft_2d(x, rows, n / 2, c.direction, ws) : fft(x, c.direction, ws);
        r.output = doubles_of(x);
        r.int_work0 = ws.int_work()[0];
        break;
    }
    case Transform::fft:
    case Transform::fft_2d: {
        Points x = points_of(in);
        c.two_d ? fft_2d(x, rows, n, c.direction, ws) : fft(x, c.direction, ws);
        r.output = doubles_of(x);
        break;
    }
    case Transform::rfft:
    case Transform::rfft_2d: {
        Points x(rows * h);
        c.two_d ? rfft_2d(in, rows, n, x, ws) : rfft(in, x, ws);
        r.output = doubles_of(x);
        break;
    }
    case Transform::irfft:
    case Transform::irfft_2d: {
        // The destination is passed in already sized, one real value per output element.
        r.output.resize(rows * n);
        c.two_d ? irfft_2d(points_of(in), rows, n, r.output, ws)
                : irfft(points_of(in), r.output, ws);
        break;
    }
    }
    return r;
}

}  // namespace

CaseResult run_case(const GoldenCase& c, fft_detail::FftPath path, int threads)
{
    if (!raw_engine_case(c) || threads > 1) {
        // Needs a name: a temporary would be destroyed before the transform on the next line runs.
        const fft_detail::ScopedPath forced(path);
        return run_in_workspace(c, threads);
    }
    const auto n1 = static_cast<std::size_t>(c.n1);
    const auto n2 = static_cast<std::size_t>(c.n2);
    std::vector<double> data = case_input(c);
    const int ints = c.two_d ? fft_2d_int_work_length(c.n1, c.n2) : fft_int_work_length(c.n2);
    const int doubles =
        c.two_d ? fft_2d_twiddle_table_length(c.n1, c.n2) : fft_twiddle_table_length(c.n2);
    std::vector<int> int_work(static_cast<std::size_t>(ints), -1);
    // At least one element, so that data() points at real storage even when the table length is 0.
    std::vector<double> table(static_cast<std::size_t>(doubles > 0 ? doubles : 1));
    int_work[0] = 0;
    if (c.two_d) {
        std::vector<double*> rows(n1);
        for (std::size_t r = 0; r < n1; ++r) {
            // The row pointers alias data, so the transform's output lands there and data must not
            // be resized meanwhile. With n2 = 8, row 2 starts at element 16.
            rows[r] = data.data() + r * n2;
        }
        fft_detail::complex_fft_2d_on(path, c.n1, c.n2, c.direction, rows.data(), int_work.data(),
                                      table.data());
    } else {
        fft_detail::complex_fft_on(path, c.n2, c.direction, data.data(), int_work.data(),
                                   table.data());
    }
    return {std::move(data), int_work[0]};
}

std::string mismatch(const GoldenCase& c, const CaseResult& r)
{
    std::ostringstream why;
    if (raw_engine_case(c) && r.int_work0 != c.int_work0) {
        why << "int_work[0] is " << r.int_work0 << ", expected " << c.int_work0 << "; ";
    }
    if (fnv1a64(r.output) != c.digest) {
        // std::hex stays set on the stream, so std::dec has to restore it before the count of
        // differing values is written.
        why << "output digest " << std::hex << fnv1a64(r.output) << ", expected " << c.digest
            << std::dec << "; ";
    }
    std::size_t differ = 0;
    for (std::size_t i = 0; i < c.values.size() && i < r.output.size(); ++i) {
        // Comparing bits tells -0.0 from 0.0 and lets identical NaNs match, which == would not.
        if (std::bit_cast<std::uint64_t>(r.output[i]) !=
            std::bit_cast<std::uint64_t>(c.values[i])) {
            // Only the first difference is spelled out; the rest are just counted.
            if (differ++ == 0) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "[%zu] is %a, expected %a; ", i, r.output[i],
                              c.values[i]);
                why << buf;
            }
        }
    }
    if (differ > 1) {
        why << differ << " listed values differ; ";
    }
    std::string s = why.str();
    if (!s.empty()) {
        // Each part ends in "; ", so two characters come off. The empty check keeps size() - 2
        // from wrapping around.
        s.resize(s.size() - 2);
    }
    return s;
}

}  // namespace latfft::golden
