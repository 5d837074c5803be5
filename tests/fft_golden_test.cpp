// Transform results on generated inputs, matched to the bit against
// independently computed digests (tests/data/fft-results.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fft/fft.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

struct GoldenCase {
    std::string title;
    bool two_d = false;
    int n1 = 1, n2 = 0, direction = 0;
    std::uint64_t seed = 0;
    Kind kind = Kind::rand;
    int int_work0 = 0;
    std::uint64_t digest = 0;
    std::vector<double> values;  // optional full output
};

std::vector<GoldenCase> load_golden()
{
    std::ifstream in(LATFFT_TEST_DATA_DIR "/fft-results.txt");
    std::vector<GoldenCase> cases;
    std::string line;
    bool want_values = false;
    bool reading_values = false;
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

TEST(FftGolden, EveryCaseMatchesToTheBit)
{
    const std::vector<GoldenCase> cases = load_golden();
    ASSERT_GE(cases.size(), 36U) << "golden data missing or unreadable";
    int with_values = 0;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.title);
        const auto count = static_cast<std::size_t>(c.n1) * static_cast<std::size_t>(c.n2);
        Matrix m(c.n1, c.n2, generate(count, c.seed, c.kind));
        Work w(fft_2d_int_work_length(c.n1, c.n2), fft_2d_twiddle_table_length(c.n1, c.n2));
        if (c.two_d) {
            complex_fft_2d(c.n1, c.n2, c.direction, m.rows.data(), w.int_work.data(),
                           w.table.data());
        } else {
            complex_fft(c.n2, c.direction, m.data.data(), w.int_work.data(), w.table.data());
        }
        EXPECT_EQ(w.int_work[0], c.int_work0);
        EXPECT_EQ(fnv1a64(m.data), c.digest) << "output digest differs";
        if (!c.values.empty()) {
            ++with_values;
            EXPECT_TRUE(same_bits(m.data, c.values));
        }
    }
    EXPECT_GE(with_values, 3);
}

}  // namespace
}  // namespace latfft::test
