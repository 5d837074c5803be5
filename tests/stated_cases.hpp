// A golden case computed by the plain implementation of the stated orders
// (stated_order.hpp) instead of the library: the generator of the expected
// digests and the test that the data file still holds them both use this.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "selftest/golden.hpp"
#include "stated_order.hpp"

namespace latfft::stated {

// Cases with more input doubles than this are checked against the plain
// implementation only in the bitlock tests.
inline constexpr std::size_t large_case_doubles = std::size_t{1} << 16;

inline std::vector<C> points_of(const std::vector<double>& v)
{
    std::vector<C> p(v.size() / 2);
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = {v[2 * i], v[2 * i + 1]};
    }
    return p;
}

inline std::vector<double> doubles_of(const std::vector<C>& p)
{
    std::vector<double> v(2 * p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        v[2 * i] = p[i].real();
        v[2 * i + 1] = p[i].imag();
    }
    return v;
}

// The output doubles of case c, in the order the case's digest covers them.
inline std::vector<double> stated_result(const golden::GoldenCase& c, StatedOrder& plain)
{
    using golden::Transform;
    const auto rows = static_cast<std::size_t>(c.n1);
    const auto n = static_cast<std::size_t>(c.n2);
    std::vector<double> in = golden::case_input(c);
    switch (c.transform) {
    case Transform::complex_fft: plain.complex_fft(c.n2, c.direction, in.data()); return in;
    case Transform::complex_fft_2d:
        plain.complex_fft_2d(c.n1, c.n2, c.direction, in.data());
        return in;
    case Transform::fft:
    case Transform::fft_2d: {
        std::vector<C> x = points_of(in);
        c.two_d ? plain.fft_2d(x, rows, n, c.direction) : plain.fft(x, c.direction);
        return doubles_of(x);
    }
    case Transform::rfft: return doubles_of(plain.rfft(in));
    case Transform::rfft_2d: return doubles_of(plain.rfft_2d(in, rows, n));
    case Transform::irfft: return plain.irfft(points_of(in), n);
    case Transform::irfft_2d: return plain.irfft_2d(points_of(in), rows, n);
    }
    return {};
}

// Empty when the plain implementation gives case c's digest (and listed
// values); otherwise what differs.
inline std::string plain_mismatch(const golden::GoldenCase& c, StatedOrder& plain)
{
    return golden::mismatch(c, {stated_result(c, plain), c.int_work0});
}

}  // namespace latfft::stated
