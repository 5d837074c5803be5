// Interposes glibc's allocation functions in this executable to count calls.
#include "heap_counter.hpp"

#include <atomic>
#include <cstddef>

extern "C" {
// glibc's own entry points: calling malloc from the malloc below would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
// Constant-initialized, so requests made before main, by static constructors, are counted too.
std::atomic<std::uint64_t> requests{0};
}

extern "C" {
void* malloc(std::size_t size)
{
    // Counted before the call, so a failed request counts too; relaxed order suffices because the
    // counter guards no other data.
    requests.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    requests.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size)
{
    requests.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    requests.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
// Counted once, inside memalign.
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* block = memalign(alignment, size);
    // The error is the return value, and *out keeps its old value.
    if (block == nullptr) {
        return 12;  // ENOMEM
    }
    *out = block;
    return 0;
}
}

// A running total over all threads that is never reset: callers subtract two readings.
std::uint64_t latfft::bench::heap_requests() { return requests.load(std::memory_order_relaxed); }
