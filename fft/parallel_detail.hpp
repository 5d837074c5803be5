// How the engine spreads one transform over several threads: it cuts a pass
// into tasks that touch disjoint points (butterflies of one stage, tiles of
// a permutation, rows, strips of columns) and hands them to a TaskRunner.
// Each task does exactly the operations the single-threaded pass does on
// those points, so the results are the same bits for any number of threads.
#pragma once

#include <utility>

namespace latfft::fft_detail {

class TaskRunner {
public:
    // The threads that take tasks, the calling one included (at least 1).
    virtual int threads() const noexcept = 0;

    // Calls body(context, i) once for every i in [0, count), on the calling
    // thread and the runner's own, and returns when every call has returned.
    // An exception from a call is rethrown here, once all have ended.
    virtual void run(int count, void (*body)(const void* context, int i), const void* context) = 0;

    // As run, and body's third argument is the index of the thread that
    // calls it, from 0 (the calling thread) to threads() - 1: tasks go to
    // the threads as they come free, and a task finds its thread's own
    // scratch by that index.
    virtual void run_on_threads(int count, void (*body)(const void* context, int i, int thread),
                                const void* context) = 0;

protected:
    ~TaskRunner() = default;
};

// f(i) for every i in [0, count): on `runner` when there is one with more
// than one thread and more than one task, else in order on this thread.
template <class F>
void for_each_task(TaskRunner* runner, int count, const F& f)
{
    if (runner == nullptr || count < 2 || runner->threads() < 2) {
        for (int i = 0; i < count; ++i) {
            f(i);
        }
        return;
    }
    runner->run(
        count, [](const void* context, int i) { (*static_cast<const F*>(context))(i); }, &f);
}

// f(i, thread) for every i in [0, count), thread being the index of the
// thread that runs it (0 when they all run in order on this thread).
template <class F>
void for_each_task_on_threads(TaskRunner* runner, int count, const F& f)
{
    if (runner == nullptr || count < 2 || runner->threads() < 2) {
        for (int i = 0; i < count; ++i) {
            f(i, 0);
        }
        return;
    }
    runner->run_on_threads(
        count,
        [](const void* context, int i, int thread) {
            (*static_cast<const F*>(context))(i, thread);
        },
        &f);
}

// The parallel form of a pass runs only where the runner has threads to give
// and the pass is long enough for them to gain.
inline bool parallel(const TaskRunner* runner)
{
    return runner != nullptr && runner->threads() > 1;
}

// [begin, end) of part i when `total` items are cut into `parts` runs of
// whole multiples of `unit` (the last may be shorter).
inline std::pair<int, int> part_range(int total, int parts, int i, int unit)
{
    const int units = (total + unit - 1) / unit;
    const int begin = static_cast<int>(static_cast<long long>(units) * i / parts) * unit;
    const int end = static_cast<int>(static_cast<long long>(units) * (i + 1) / parts) * unit;
    return {begin, end < total ? end : total};
}

}  // namespace latfft::fft_detail
