// Test seam of the allocators. Exists only in the test build of alloc.cpp
// (compiled with LATFFT_ALLOC_TEST_SEAM); the production library has none of
// it, and its heap requests go straight to std::malloc.
#pragma once

#include <cstddef>
#include <vector>

namespace latfft::alloc_detail {

// Makes the k-th heap request from now on (k >= 1) yield nothing, as a full
// heap would; k = 0 refuses none.
void refuse_request(int k);

struct HeapEvent {
    bool request;  // true: a block was obtained; false: released
    const void* block;
    std::size_t bytes;  // size of a request; 0 for a release
};

// Every request and release since the last clear, in order.
const std::vector<HeapEvent>& heap_events();
void clear_heap_events();

}  // namespace latfft::alloc_detail
