// A workspace's threads: the interface, the single-thread bits around the
// size where transforms start to use threads, the real-input and any-length
// calls, and the pool's lifetime, errors and heap use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <new>
#include <stdexcept>
#include <thread>

#include "child_process.hpp"
#include "fft/nd.hpp"
#include "fft/thread_pool.hpp"
#include "threads_support.hpp"

// Counts the heap requests of this test program. (GCC sees the library's
// own new/delete pairs inlined around these and takes free for a mismatch.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<long> heap_requests{0};
}  // namespace

void* operator new(std::size_t size)
{
    heap_requests.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace latfft::test {
namespace {

using fft_detail::FftPath;

// Threads of this process, from /proc (-1 where there is none).
int process_threads()
{
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* e = readdir(d)) {
        count += e->d_name[0] != '.';
    }
    closedir(d);
    return count;
}

// The count once it reaches `expected`, or after `patience`: a joined
// thread can stay listed for a moment after it has ended.
int process_threads_reaching(int expected,
                             std::chrono::milliseconds patience = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + patience;
    int now = process_threads();
    while (now != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = process_threads();
    }
    return now;
}

TEST(WorkspaceThreads, CountIsOneUntilSetAndBadCountsAreRefused)
{
    FftWorkspace ws;
    EXPECT_EQ(ws.threads(), 1);
    ws.set_threads(3);
    EXPECT_EQ(ws.threads(), 3);
    for (const int bad : {0, -1, -1000, max_threads + 1, 100000}) {
        EXPECT_THROW(ws.set_threads(bad), std::invalid_argument) << bad;
        EXPECT_EQ(ws.threads(), 3);
    }
    ws.set_threads(1);
    EXPECT_EQ(ws.threads(), 1);
}

// Sizes on both sides of the thresholds (2^16 points in 1D, 2^19 in 2D),
// and shapes whose passes cut into few tasks (long thin matrices, short
// rows).
const ThreadShape around_threshold[] = {
    {0, 1 << 15}, {0, 1 << 16}, {0, 1 << 17}, {256, 1024},  {512, 1024},
    {1024, 512},  {16, 32768},  {32768, 16},  {2, 1 << 18}, {1 << 18, 2},
};

TEST_P(ThreadsOnPath, GiveTheSingleThreadBitsAroundTheThreshold)
{
    for (const ThreadShape s : around_threshold) {
        expect_threads_match_one(GetParam(), s, {2, 3, 4, 7, 8});
    }
}

LATFFT_INSTANTIATE_ALL_PATHS(ThreadsOnPath);

TEST(WorkspaceThreads, RealInputAndAnyLengthGiveTheSingleThreadBits)
{
    FftWorkspace one;
    FftWorkspace four;
    four.set_threads(4);
    const std::size_t n = std::size_t{1} << 18;
    const std::vector<double> x = generate(n, 41, Kind::rand);
    std::vector<std::complex<double>> a(n / 2 + 1);
    std::vector<std::complex<double>> b(n / 2 + 1);
    rfft(x, a, one);
    rfft(x, b, four);
    EXPECT_TRUE(same_bits(as_doubles(b), as_doubles(a)));
    std::vector<double> ya(n);
    std::vector<double> yb(n);
    irfft(a, ya, one);
    irfft(a, yb, four);
    EXPECT_TRUE(same_bits(yb, ya));

    const std::size_t rows = 1024;  // a complex transform of 1024 x 512 points
    const std::size_t cols = 1024;
    const std::vector<double> m = generate(rows * cols, 43, Kind::zr);
    std::vector<std::complex<double>> ma(rows * (cols / 2 + 1));
    std::vector<std::complex<double>> mb(ma.size());
    rfft_2d(m, rows, cols, ma, one);
    rfft_2d(m, rows, cols, mb, four);
    EXPECT_TRUE(same_bits(as_doubles(mb), as_doubles(ma)));

    // 100003 points take the chirp-z transform (a convolution of 202500 points).
    const std::vector<double> odd = generate(2 * 100003, 47, Kind::rand);
    EXPECT_TRUE(same_bits(transform_with(four, {0, 100003}, forward, odd),
                          transform_with(one, {0, 100003}, forward, odd)));
}

// Even real lengths that are not powers of two: the half-length transform
// of 10^5 points runs on the threads (a convolution of 2^18 points), as do
// the 2D ones; the same bits at every count, and no heap request once each
// length has been seen (three half-lengths, two split lengths: within what
// the workspace keeps).
TEST(WorkspaceThreads, EvenRealLengthsGiveTheSingleThreadBitsAndNoHeapRequestOnRepeat)
{
    const std::size_t n = 200000, rows = 1080, cols = 1920, h = cols / 2 + 1;
    const std::size_t cube[] = {4, 8, 1920};
    const std::vector<double> x = generate(n, 51, Kind::rand);
    const std::vector<double> m = generate(rows * cols, 52, Kind::rand);
    const std::vector<double> c = generate(4 * 8 * 1920, 53, Kind::rand);
    struct Results {
        std::vector<std::complex<double>> X, M, Cs;
        std::vector<double> x, m, c;
    };
    const auto run = [&](FftWorkspace& ws, Results& r) {
        rfft(x, r.X, ws);
        irfft(r.X, r.x, ws);
        rfft_2d(m, rows, cols, r.M, ws);
        irfft_2d(r.M, rows, cols, r.m, ws);
        rfft_nd(c, r.Cs, cube, ws);
        irfft_nd(r.Cs, r.c, cube, ws);
    };
    const auto sized = [&] {
        return Results{std::vector<std::complex<double>>(n / 2 + 1),
                       std::vector<std::complex<double>>(rows * h),
                       std::vector<std::complex<double>>(4 * 8 * h),
                       std::vector<double>(n),
                       std::vector<double>(rows * cols),
                       std::vector<double>(c.size())};
    };
    FftWorkspace one;
    Results want = sized();
    run(one, want);
    FftWorkspace four;
    four.set_threads(4);
    Results got = sized();
    run(four, got);
    EXPECT_TRUE(same_bits(as_doubles(got.X), as_doubles(want.X))) << "rfft";
    EXPECT_TRUE(same_bits(got.x, want.x)) << "irfft";
    EXPECT_TRUE(same_bits(as_doubles(got.M), as_doubles(want.M))) << "rfft_2d";
    EXPECT_TRUE(same_bits(got.m, want.m)) << "irfft_2d";
    EXPECT_TRUE(same_bits(as_doubles(got.Cs), as_doubles(want.Cs))) << "rfft_nd";
    EXPECT_TRUE(same_bits(got.c, want.c)) << "irfft_nd";
    const long before = heap_requests.load();
    run(four, got);
    run(one, want);
    EXPECT_EQ(heap_requests.load(), before);
}

TEST(WorkspaceThreads, TwoWorkspacesTransformAtOnceFromTwoThreads)
{
    const ThreadShape s{512, 1024};
    const std::vector<double> input = generate(2 * 512 * 1024, 5, Kind::rand);
    FftWorkspace one;
    const std::vector<double> want = transform_with(one, s, forward, input);
    std::vector<double> got[2];
    std::thread callers[2];
    for (int t = 0; t < 2; ++t) {
        callers[t] = std::thread([&, t] {
            FftWorkspace ws;
            ws.set_threads(3);
            for (int round = 0; round < 4; ++round) {
                got[t] = transform_with(ws, s, forward, input);
            }
        });
    }
    for (std::thread& c : callers) {
        c.join();
    }
    EXPECT_TRUE(same_bits(got[0], want));
    EXPECT_TRUE(same_bits(got[1], want));
}

TEST(WorkspaceThreads, ThreadsStartOnceAndEndWithTheWorkspace)
{
    // A thread made and ended first, so that a runtime that starts its own
    // helper with the first thread (ThreadSanitizer does) has done so; then
    // the count without the ended thread.
    const int alone = process_threads();
    std::thread([] {}).join();
    const int before = process_threads_reaching(alone, std::chrono::seconds(1));
    if (before < 0) {
        GTEST_SKIP() << "no /proc/self/task to count threads";
    }
    const std::vector<double> input = generate(2 << 16, 9, Kind::rand);  // above the threshold
    {
        FftWorkspace ws;
        ws.set_threads(4);
        EXPECT_EQ(process_threads_reaching(before + 3), before + 3);
        transform_with(ws, {0, 1 << 16}, forward, input);
        transform_with(ws, {0, 1 << 16}, backward, input);
        EXPECT_EQ(process_threads(), before + 3) << "a transform makes no thread";
        FftWorkspace copy = ws;  // its own pool, started on first use
        EXPECT_EQ(copy.threads(), 4);
        transform_with(copy, {0, 1 << 16}, forward, input);
        EXPECT_EQ(process_threads_reaching(before + 6), before + 6);
        ws.set_threads(1);
        EXPECT_EQ(process_threads_reaching(before + 3), before + 3) << "one thread keeps no pool";
    }
    EXPECT_EQ(process_threads_reaching(before), before);
}

TEST(WorkspaceThreads, AfterTheFirstCallATransformMakesNoHeapRequest)
{
    std::vector<std::complex<double>> x = as_points(generate(2 << 17, 3, Kind::rand));
    std::vector<std::complex<double>> m = as_points(generate(2 * 512 * 1024, 4, Kind::rand));
    FftWorkspace ws;
    ws.set_threads(4);
    fft(x, forward, ws);
    fft_2d(m, 512, 1024, forward, ws);
    const long before = heap_requests.load();
    for (int round = 0; round < 3; ++round) {
        fft(x, backward, ws);
        fft_2d(m, 512, 1024, backward, ws);
    }
    EXPECT_EQ(heap_requests.load(), before);
}

// Mixed-radix plans and chirp tables of as many lengths as the workspace
// keeps, in 1D and in 2D shapes on the threads: built once, then reused.
TEST(WorkspaceThreads, LengthsSeenBeforeTakeNoHeapRequest)
{
    const std::size_t lengths[] = {1000, 3 * 5 * 7 * 11 * 13, 4099, 131 * 6};
    std::vector<std::vector<std::complex<double>>> x;
    for (const std::size_t n : lengths) {
        x.push_back(as_points(generate(2 * n, n, Kind::rand)));
    }
    std::vector<std::complex<double>> m = as_points(generate(2 * 360 * 270, 9, Kind::rand));
    for (const int threads : {1, 4}) {
        FftWorkspace ws;
        ws.set_threads(threads);
        const auto all = [&](int direction) {
            for (auto& v : x) {
                fft(v, direction, ws);
            }
            fft_2d(m, 360, 270, direction, ws);
        };
        all(forward);
        const long before = heap_requests.load();
        for (int round = 0; round < 2; ++round) {
            all(backward);
            all(forward);
        }
        EXPECT_EQ(heap_requests.load(), before) << threads << " threads";
    }
}

// A child made by fork() has none of the pool's threads; its transforms
// must still run (a pool of its own) and give the same bits. The child ends
// itself by SIGALRM if a transform waits for threads that are not there.
TEST(WorkspaceThreads, AForkedChildTransformsWithItsOwnThreads)
{
#if defined(LATFFT_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user aborts a child that starts threads after a multi-threaded fork";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer ends a child that starts threads after a multi-threaded fork";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer ends a child that starts threads after a multi-threaded fork";
#endif
#endif
    const ThreadShape shape{0, 1 << 17};
    const std::vector<double> input = generate(2 << 17, 12, Kind::rand);
    FftWorkspace one;
    const std::vector<double> want = transform_with(one, shape, forward, input);
    FftWorkspace ws;
    ws.set_threads(3);
    ASSERT_TRUE(same_bits(transform_with(ws, shape, forward, input), want));
    const ChildResult child = run_in_child([&] {
        alarm(20);
        const bool same =
            static_cast<bool>(same_bits(transform_with(ws, shape, forward, input), want));
        FftWorkspace fresh;  // and a workspace made in the child
        fresh.set_threads(2);
        const bool fresh_same =
            static_cast<bool>(same_bits(transform_with(fresh, shape, forward, input), want));
        std::_Exit(same && fresh_same ? 0 : 3);
    });
    EXPECT_TRUE(child.exited) << "the child hung (ended by a signal)";
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(same_bits(transform_with(ws, shape, forward, input), want)) << "the parent's pool";
}

TEST(WorkspaceThreads, TransformsAlongAxesOfAShapeSeenBeforeMakeNoHeapRequest)
{
    // Strided and contiguous lines, chirp-z lines, planes on the threads and
    // the real N-dimensional transforms, each once to size the scratch.
    const std::size_t cube[] = {32, 64, 64};
    const std::size_t odd[] = {300, 7, 40};
    std::vector<std::complex<double>> x = as_points(generate(2 * 32 * 64 * 64, 5, Kind::rand));
    std::vector<std::complex<double>> y = as_points(generate(2 * 300 * 7 * 40, 6, Kind::rand));
    const std::vector<double> real = generate(32 * 64 * 64, 7, Kind::rand);
    std::vector<std::complex<double>> half(32 * 64 * 33);
    std::vector<double> back(real.size());
    FftWorkspace ws;
    ws.set_threads(4);
    const auto all = [&](int direction) {
        fft_axis(x, cube, 0, direction, ws);
        fft_axis(x, cube, 2, direction, ws);
        fft_axis(y, odd, 0, direction, ws);
        fft_nd(x, cube, direction, ws);
        fft_nd(y, odd, direction, ws);
        rfft_nd(real, half, cube, ws);
        irfft_nd(half, back, cube, ws);
    };
    all(forward);
    const long before = heap_requests.load();
    for (int round = 0; round < 2; ++round) {
        all(backward);
        all(forward);
    }
    EXPECT_EQ(heap_requests.load(), before);
}

TEST(WorkspaceThreads, MisuseLeavesThePoolWorking)
{
    FftWorkspace ws;
    ws.set_threads(4);
    std::vector<std::complex<double>> bad(6);
    EXPECT_THROW(fft_2d(bad, 4, 4, forward, ws), std::invalid_argument);
    const std::vector<double> input = generate(2 << 16, 11, Kind::rand);
    FftWorkspace one;
    EXPECT_TRUE(same_bits(transform_with(ws, {0, 1 << 16}, forward, input),
                          transform_with(one, {0, 1 << 16}, forward, input)));
}

// The pool itself: every task once, an exception from a task rethrown to
// the caller after the others, and the pool usable afterwards.
TEST(ThreadPool, RunsEveryTaskOnceAndRethrowsATasksException)
{
    detail::ThreadPool pool(4);
    EXPECT_EQ(pool.threads(), 4);
    for (const int count : {1, 3, 4, 100}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        fft_detail::for_each_task(&pool, count, [&](int i) { hits[i].fetch_add(1); });
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(hits[i].load(), 1) << "task " << i << " of " << count;
        }
    }
    std::atomic<int> ran{0};
    EXPECT_THROW(fft_detail::for_each_task(&pool, 50,
                                           [&](int i) {
                                               ran.fetch_add(1);
                                               if (i == 7) {
                                                   throw std::runtime_error("task 7");
                                               }
                                           }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 50) << "the other tasks still ran";
    std::atomic<int> after{0};
    fft_detail::for_each_task(&pool, 20, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 20);
}

// Tasks that know their thread: every task once, each thread's index in
// [0, threads), and no two tasks at once on one index (each index stands for
// a scratch that only its thread may touch).
TEST(ThreadPool, TasksOnThreadsRunOnceEachWithTheirOwnThreadIndex)
{
    detail::ThreadPool pool(4);
    std::vector<std::atomic<int>> busy(4);
    for (const int count : {1, 3, 4, 200}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        std::atomic<int> bad{0};
        fft_detail::for_each_task_on_threads(&pool, count, [&](int i, int thread) {
            if (thread < 0 || thread >= 4 || busy[thread].fetch_add(1) != 0) {
                bad.fetch_add(1);
                return;
            }
            hits[i].fetch_add(1);
            std::this_thread::yield();
            busy[thread].fetch_sub(1);
        });
        EXPECT_EQ(bad.load(), 0) << count << " tasks";
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(hits[i].load(), 1) << "task " << i << " of " << count;
        }
    }
    EXPECT_THROW(fft_detail::for_each_task_on_threads(&pool, 10,
                                                      [&](int i, int) {
                                                          if (i == 3) {
                                                              throw std::runtime_error("task 3");
                                                          }
                                                      }),
                 std::runtime_error);
}

}  // namespace
}  // namespace latfft::test
