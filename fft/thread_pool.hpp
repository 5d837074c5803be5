// The threads of one workspace: count - 1 workers, started once and kept
// until the pool is destroyed, that take tasks beside the calling thread.
//
// A run wakes every worker; tasks are handed out one at a time from a shared
// counter, and the run returns when every worker has left it. The caller is
// thread 0 of a run, worker k thread k. Workers poll for 50 microseconds
// before they sleep, so that the several runs of one transform (one per
// pass) follow each other without a wake-up. A task must not start another
// run on the same pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "fft/parallel_detail.hpp"

namespace latfft::detail {

class ThreadPool final : public fft_detail::TaskRunner {
public:
    // Starts count - 1 workers (count >= 1). If a thread cannot be started,
    // the ones started are ended and the std::system_error is rethrown.
    explicit ThreadPool(int count);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int threads() const noexcept override { return count_; }
    void run(int count, void (*body)(const void* context, int i), const void* context) override;
    void run_on_threads(int count, void (*body)(const void* context, int i, int thread),
                        const void* context) override;

private:
    void work(const std::stop_token& stop, int thread);
    void stop_workers() noexcept;
    void start_run(int count);
    void take_tasks(int thread) noexcept;

    const int count_;

    // The current run, written by the caller before it publishes a new
    // generation and read by the workers after they see it: one of the two
    // bodies, the other null.
    void (*body_)(const void*, int) = nullptr;
    void (*indexed_body_)(const void*, int, int) = nullptr;
    const void* context_ = nullptr;
    int tasks_ = 0;
    std::atomic<int> next_{0};
    std::atomic<int> working_{0};  // workers not yet done with the run
    std::atomic<std::uint64_t> generation_{0};

    std::mutex error_mutex_;
    std::exception_ptr error_;

    std::vector<std::jthread> workers_;
};

}  // namespace latfft::detail
