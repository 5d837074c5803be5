// The C++ layer: the raw engine's bits, work arrays sized and grown for the
// caller, and clear errors for what the raw interface leaves undefined.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <stdexcept>
#include <vector>

#include "fft/workspace.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

std::vector<std::complex<double>> as_complex(const std::vector<double>& v)
{
    std::vector<std::complex<double>> z(v.size() / 2);
    for (std::size_t k = 0; k < z.size(); ++k) {
        z[k] = {v[2 * k], v[2 * k + 1]};
    }
    return z;
}

std::vector<double> as_doubles(const std::vector<std::complex<double>>& z)
{
    std::vector<double> v;
    for (const auto& c : z) {
        v.push_back(c.real());
        v.push_back(c.imag());
    }
    return v;
}

TEST(FftWorkspace, OneDimensionalIsTheRawCallBitForBit)
{
    FftWorkspace ws;  // grows from nothing, then serves smaller sizes
    // The sizes go up to 4096 and then down to 1, 2 and 512, so the later results must not depend
    // on what the larger transform left in ws.
    for (const std::size_t points :
         {std::size_t{8}, std::size_t{4096}, std::size_t{1}, std::size_t{2}, std::size_t{512}}) {
        for (const int direction : {forward, backward}) {
            const std::vector<double> input = generate(2 * points, points, Kind::zr);
            std::vector<double> raw = input;
            // The raw interface counts doubles, two per point, and gets new work arrays for every
            // call, so nothing carries over on its side of the comparison.
            Work w(fft_int_work_length(static_cast<int>(2 * points)),
                   fft_twiddle_table_length(static_cast<int>(2 * points)));
            complex_fft(static_cast<int>(2 * points), direction, raw.data(), w.int_work.data(),
                        w.table.data());
            std::vector<std::complex<double>> z = as_complex(input);
            fft(z, direction, ws);
            // The input holds zeros of both signs, and same_bits tells -0 from +0, so the wrapper
            // may not change even a zero's sign.
            EXPECT_TRUE(same_bits(as_doubles(z), raw)) << points << " points";
        }
    }
}

TEST(FftWorkspace, TwoDimensionalIsTheRawCallBitForBit)
{
    FftWorkspace ws;
    // Includes a single row and a single column, and smaller shapes after larger ones on the same
    // workspace.
    const std::size_t shapes[][2] = {{4, 4}, {64, 32}, {1, 16}, {16, 1}, {8, 128}};
    for (const auto& s : shapes) {
        const std::size_t rows = s[0], cols = s[1];
        for (const int direction : {forward, backward}) {
            const std::vector<double> input = generate(2 * rows * cols, rows + cols, Kind::rand);
            // Only the column count doubles: 64 x 32 points become 64 rows of 64 doubles. The raw
            // call works through the row table, and its result is read back from raw.data.
            Matrix raw(static_cast<int>(rows), static_cast<int>(2 * cols), input);
            Work w(fft_2d_int_work_length(raw.n1, raw.n2),
                   fft_2d_twiddle_table_length(raw.n1, raw.n2));
            complex_fft_2d(raw.n1, raw.n2, direction, raw.rows.data(), w.int_work.data(),
                           w.table.data());
            std::vector<std::complex<double>> z = as_complex(input);
            fft_2d(z, rows, cols, direction, ws);
            EXPECT_TRUE(same_bits(as_doubles(z), raw.data)) << rows << " x " << cols;
        }
    }
}

TEST(FftWorkspace, ForwardIsFftwsSign)
{
    std::vector<std::complex<double>> z(4);
    z[1] = 1.0;  // exp(-2 pi i k/4) under the forward sign: 1, -i, -1, i
    FftWorkspace ws;
    fft(z, forward, ws);
    // The opposite sign would swap these two values, so either comparison tells the directions
    // apart. They are exact because the factors for 4 points are only 1, -1, i and -i.
    EXPECT_EQ(z[1], std::complex<double>(0.0, -1.0));
    EXPECT_EQ(z[3], std::complex<double>(0.0, 1.0));
}

TEST(FftWorkspace, MisuseIsRefusedBeforeAnyWork)
{
    FftWorkspace ws;
    // 12 points fit none of the shapes below: 3 x 5 and 4 x 4 need more, 2 x 4 needs fewer, and a
    // span that is too long must be refused too.
    std::vector<std::complex<double>> z(12, {1.0, 2.0});
    const std::vector<std::complex<double>> before = z;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The calls are stored as functions and run one by one below, all on the same ws and z. The
    // huge sizes must also end in invalid_argument; a failed allocation would throw another type
    // and fail the test.
    const Case cases[] = {
        {"empty span", [&] { fft(std::span<std::complex<double>>(), forward, ws); }},
        {"span of 12 for 3 x 5", [&] { fft_2d(z, 3, 5, forward, ws); }},
        {"2^28 + 1 rows", [&] { fft_2d(z, (std::size_t{1} << 28) + 1, 1, forward, ws); }},
        {"2^30 columns", [&] { fft_2d(z, 1, std::size_t{1} << 30, forward, ws); }},
        {"span of 12 for 4 x 4", [&] { fft_2d(z, 4, 4, backward, ws); }},
        {"span of 12 for 2 x 4", [&] { fft_2d(z, 2, 4, backward, ws); }},
        {"0 rows", [&] { fft_2d(z, 0, 4, forward, ws); }},
        {"reserve 2^30", [&] { ws.reserve(std::size_t{1} << 30); }},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.call(), std::invalid_argument) << c.name;
        EXPECT_EQ(z, before) << c.name << ": data touched";
    }
    // EXPECT_THROW discards the exception, so the call is repeated here to read its message. If
    // nothing were thrown, this block would pass silently; the first case above covers that.
    try {
        fft(std::span<std::complex<double>>(), forward, ws);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(
            e.what(),
            "latfft::fft: size 0 is not supported (1 to 2^28, or a power of two up to 2^29)");
    }
}

}  // namespace
}  // namespace latfft::test
