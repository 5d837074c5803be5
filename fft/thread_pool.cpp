#include "fft/thread_pool.hpp"

#include <pthread.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "fft/fft_path_detail.hpp"
#include "fft/workspace.hpp"

namespace latfft {
namespace detail {
namespace {

// How long a thread polls before it sleeps: longer than the gaps between
// the runs of one transform, short enough to cost little when the pool waits
// for the next transform.
constexpr auto spin_time = std::chrono::microseconds(50);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `value` differs from `old`, or `stop` holds after a wake-up.
template <class T, class Stop>
T wait_for_change(const std::atomic<T>& value, T old, Stop stop)
{
    const auto until = std::chrono::steady_clock::now() + spin_time;
    for (int i = 0;; ++i) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
        // The clock is read every 64 polls only.
        if (i % 64 == 63 && std::chrono::steady_clock::now() >= until) {
            break;
        }
        relax();
    }
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != old || stop()) {
            return now;
        }
    }
}

// The number of fork() calls this process descends from: a child made by
// fork() has only the thread that forked, so a pool made before has no
// workers there, and waiting for them would hang.
std::atomic<unsigned long> fork_count{0};

void count_fork() noexcept { fork_count.fetch_add(1, std::memory_order_relaxed); }

unsigned long forks_so_far() noexcept
{
    // Registered once, on the first pool any workspace makes.
    static const int registered = pthread_atfork(nullptr, nullptr, count_fork);
    static_cast<void>(registered);
    return fork_count.load(std::memory_order_relaxed);
}

}  // namespace

ThreadPool::ThreadPool(int count) : count_(count)
{
    try {
        workers_.reserve(static_cast<std::size_t>(count - 1));
        for (int i = 1; i < count; ++i) {
            workers_.emplace_back([this, i](const std::stop_token& stop) { work(stop, i); });
        }
    } catch (...) {
        stop_workers();  // the ones started, which wait for a run
        throw;
    }
}

ThreadPool::~ThreadPool() { stop_workers(); }

void ThreadPool::stop_workers() noexcept
{
    for (std::jthread& w : workers_) {
        w.request_stop();
    }
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    workers_.clear();  // joins
}

void ThreadPool::take_tasks(int thread) noexcept
{
    for (;;) {
        const int i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= tasks_) {
            return;
        }
        try {
            if (indexed_body_ != nullptr) {
                indexed_body_(context_, i, thread);
            } else {
                body_(context_, i);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(error_mutex_);
            if (!error_) {
                error_ = std::current_exception();
            }
        }
    }
}

void ThreadPool::work(const std::stop_token& stop, int thread)
{
    // Generation 0 is the pool's start: a worker that starts late still
    // sees every run from the first on.
    std::uint64_t seen = 0;
    for (;;) {
        seen = wait_for_change(generation_, seen, [&] { return stop.stop_requested(); });
        if (stop.stop_requested()) {
            return;
        }
        take_tasks(thread);
        if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            working_.notify_one();
        }
    }
}

void ThreadPool::run(int count, void (*body)(const void*, int), const void* context)
{
    body_ = body;
    indexed_body_ = nullptr;
    context_ = context;
    start_run(count);
}

void ThreadPool::run_on_threads(int count, void (*body)(const void*, int, int), const void* context)
{
    body_ = nullptr;
    indexed_body_ = body;
    context_ = context;
    start_run(count);
}

void ThreadPool::start_run(int count)
{
    tasks_ = count;
    next_.store(0, std::memory_order_relaxed);
    working_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    take_tasks(0);
    for (int left = working_.load(std::memory_order_acquire); left != 0;
         left = working_.load(std::memory_order_acquire)) {
        wait_for_change(working_, left, [] { return false; });
    }
    if (error_) {
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

PoolHandle::~PoolHandle() { reset(); }

bool PoolHandle::pool_is_ours() const noexcept { return forks_ == forks_so_far(); }

void PoolHandle::reset() noexcept
{
    // A pool from before a fork is left as it is: its threads are not in
    // this process, and ending them would wait for them forever.
    if (pool_is_ours()) {
        delete pool_;
    }
    pool_ = nullptr;
}

ThreadPool* PoolHandle::get(int threads)
{
    if (threads < 2) {
        reset();
        return nullptr;
    }
    if (pool_ != nullptr && !pool_is_ours()) {
        pool_ = nullptr;  // made before a fork (see reset)
    }
    if (pool_ == nullptr || pool_->threads() != threads) {
        const unsigned long forks = forks_so_far();
        auto* fresh = new ThreadPool(threads);
        reset();
        pool_ = fresh;
        forks_ = forks;
    }
    return pool_;
}

void engine_fft(int n, int direction, double* a, int* int_work, double* twiddle_table,
                ThreadPool* pool)
{
    fft_detail::complex_fft_on(fft_detail::active_path(), n, direction, a, int_work, twiddle_table,
                               pool);
}

void engine_fft_from(int n, int direction, const double* src, double* a, int* int_work,
                     double* twiddle_table, ThreadPool* pool)
{
    fft_detail::complex_fft_from_on(fft_detail::active_path(), n, direction, src, a, int_work,
                                    twiddle_table, pool);
}

void engine_fft_2d(int n1, int n2, int direction, double* const* a, int* int_work,
                   double* twiddle_table, ThreadPool* pool, double* column_scratch)
{
    fft_detail::complex_fft_2d_on(fft_detail::active_path(), n1, n2, direction, a, int_work,
                                  twiddle_table, pool, column_scratch);
}

std::size_t column_scratch_doubles(int n1, int n2, int threads)
{
    return static_cast<std::size_t>(fft_detail::column_scratch_doubles(n1, n2, threads));
}

}  // namespace detail

void FftWorkspace::set_threads(int count)
{
    if (count < 1 || count > max_threads) {
        throw std::invalid_argument("latfft::FftWorkspace::set_threads: count " +
                                    std::to_string(count) + " is not from 1 to " +
                                    std::to_string(max_threads));
    }
    pool_.get(count);  // starts the threads now (none for 1)
    threads_ = count;
}

}  // namespace latfft
