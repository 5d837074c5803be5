// Concurrent transforms on separate work arrays give the single-threaded
// results (and, under ThreadSanitizer, no race report).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fft/fft.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

struct Job {
    int n1, n2;  // n1 = 0: a 1D transform of n2 doubles
    int direction;
};

const Job jobs[] = {{0, 4096, 1},   {16, 64, -1}, {0, 64, -1},  {32, 256, 1},
                    {0, 16384, -1}, {4, 8, 1},    {64, 32, -1}, {0, 1024, 1}};

// Runs the jobs in order on one pair of work arrays (sized for all of them)
// and returns every result.
std::vector<std::vector<double>> run_jobs(int rounds)
{
    Work w(fft_int_work_length(16384), fft_twiddle_table_length(16384));
    std::vector<std::vector<double>> results;
    for (int round = 0; round < rounds; ++round) {
        for (const Job& j : jobs) {
            const int rows = j.n1 == 0 ? 1 : j.n1;
            Matrix m(rows, j.n2, generate(static_cast<std::size_t>(rows) * j.n2, 77, Kind::rand));
            if (j.n1 == 0) {
                complex_fft(j.n2, j.direction, m.data.data(), w.int_work.data(), w.table.data());
            } else {
                complex_fft_2d(j.n1, j.n2, j.direction, m.rows.data(), w.int_work.data(),
                               w.table.data());
            }
            results.push_back(std::move(m.data));
            if (round % 2 == 1) {
                w.int_work[0] = 0;  // rebuild the table now and then
            }
        }
    }
    return results;
}

TEST(FftThreads, EightThreadsWithTheirOwnWorkArraysMatchOneThread)
{
    constexpr int rounds = 6;
    const std::vector<std::vector<double>> expected = run_jobs(rounds);
    std::vector<std::vector<std::vector<double>>> got(8);
    std::vector<std::thread> threads;
    for (auto& g : got) {
        threads.emplace_back([&g] { g = run_jobs(rounds); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t t = 0; t < got.size(); ++t) {
        ASSERT_EQ(got[t].size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_TRUE(same_bits(got[t][k], expected[k])) << "thread " << t << ", job " << k;
        }
    }
}

}  // namespace
}  // namespace latfft::test
