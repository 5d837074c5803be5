#include "selftest/golden.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fft/fft.hpp"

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
        for (int b = 0; b < 8; ++b) {
            h = (h ^ ((bits >> (8 * b)) & 0xffU)) * 0x100000001b3ULL;
        }
    }
    return h;
}

std::vector<GoldenCase> parse_cases(std::string_view text)
{
    std::istringstream in{std::string(text)};
    std::vector<GoldenCase> cases;
    std::string line;
    bool want_values = false;     // a "values" line announces the next case's list
    bool reading_values = false;  // inside that list, until a blank or comment line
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
            std::string dim, fresh, kind;
            s >> dim;
            c.two_d = dim == "2d";
            if (c.two_d) {
                s >> c.n1;
            }
            s >> c.n2 >> c.direction >> c.seed >> fresh >> kind;
            c.kind = kind == "zr" ? Kind::zr : Kind::rand;
            cases.push_back(c);
            reading_values = want_values;
            want_values = false;
        } else if (cases.empty()) {
            continue;
        } else if (word == "int_work0") {
            s >> cases.back().int_work0;
        } else if (word == "fnv1a64") {
            s >> std::hex >> cases.back().digest;
        } else if (reading_values) {
            cases.back().values.push_back(std::strtod(line.c_str(), nullptr));
        }
    }
    return cases;
}

CaseResult run_case(const GoldenCase& c, fft_detail::FftPath path)
{
    const auto n1 = static_cast<std::size_t>(c.n1);
    const auto n2 = static_cast<std::size_t>(c.n2);
    std::vector<double> data = generate(n1 * n2, c.seed, c.kind);
    const int ints = c.two_d ? fft_2d_int_work_length(c.n1, c.n2) : fft_int_work_length(c.n2);
    const int doubles =
        c.two_d ? fft_2d_twiddle_table_length(c.n1, c.n2) : fft_twiddle_table_length(c.n2);
    std::vector<int> int_work(static_cast<std::size_t>(ints), -1);
    std::vector<double> table(static_cast<std::size_t>(doubles > 0 ? doubles : 1));
    int_work[0] = 0;
    if (c.two_d) {
        std::vector<double*> rows(n1);
        for (std::size_t r = 0; r < n1; ++r) {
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
    if (r.int_work0 != c.int_work0) {
        why << "int_work[0] is " << r.int_work0 << ", expected " << c.int_work0 << "; ";
    }
    if (fnv1a64(r.output) != c.digest) {
        why << "output digest " << std::hex << fnv1a64(r.output) << ", expected " << c.digest
            << std::dec << "; ";
    }
    std::size_t differ = 0;
    for (std::size_t i = 0; i < c.values.size() && i < r.output.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(r.output[i]) !=
            std::bit_cast<std::uint64_t>(c.values[i])) {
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
        s.resize(s.size() - 2);
    }
    return s;
}

}  // namespace latfft::golden
