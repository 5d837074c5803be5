#include "alloc/alloc.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#ifdef LATFFT_ALLOC_TEST_SEAM
#include "alloc/alloc_detail.hpp"
#endif

namespace latfft {
namespace {

[[noreturn]] void allocation_failure()
{
    // Nothing is left to report a failed write of this line to.
    (void)std::fputs("Allocation Failure!\n", stderr);
    std::exit(1);
}

#ifdef LATFFT_ALLOC_TEST_SEAM
int requests_until_refusal = 0;
std::vector<alloc_detail::HeapEvent>& events()
{
    static std::vector<alloc_detail::HeapEvent> log;
    return log;
}
#endif

// The heap itself; the test build can make it refuse one chosen request.
void* obtain(std::size_t bytes)
{
#ifdef LATFFT_ALLOC_TEST_SEAM
    if (requests_until_refusal > 0 && --requests_until_refusal == 0) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    if (block != nullptr) {
        events().push_back({true, block, bytes});
    }
    return block;
#else
    return std::malloc(bytes);
#endif
}

// Every heap request of this file goes through here, and the failure policy
// starts where a request yields nothing.
void* heap_request(std::size_t bytes)
{
    void* block = obtain(bytes);
    if (block == nullptr) {
        allocation_failure();
    }
    return block;
}

void heap_release(void* block)
{
#ifdef LATFFT_ALLOC_TEST_SEAM
    events().push_back({false, block, 0});
#endif
    std::free(block);
}

// Size in bytes of a block of `count` elements of `element_size` bytes, the
// count being the product of `dims`. Dimensions below 1 and counts or sizes
// past INT_MAX are outside the contract and end in the failure policy: the
// products are formed in a wider type, so they cannot wrap into a block that
// is too small.
std::size_t block_bytes(std::initializer_list<int> dims, std::size_t element_size)
{
    long long count = 1;
    for (const int d : dims) {
        if (d < 1) {
            allocation_failure();
        }
        count *= d;
        if (count > INT_MAX) {
            allocation_failure();
        }
    }
    const long long bytes = count * static_cast<long long>(element_size);
    if (bytes > INT_MAX) {
        allocation_failure();
    }
    return static_cast<std::size_t>(bytes);
}

template <typename T>
T* create_vector(int n)
{
    return static_cast<T*>(heap_request(block_bytes({n}, sizeof(T))));
}

template <typename T>
T** create_matrix(int rows, int cols)
{
    const std::size_t table_bytes = block_bytes({rows}, sizeof(T*));
    const std::size_t element_bytes = block_bytes({rows, cols}, sizeof(T));
    auto** m = static_cast<T**>(heap_request(table_bytes));
    m[0] = static_cast<T*>(heap_request(element_bytes));
    for (int i = 1; i < rows; ++i) {
        m[i] = m[i - 1] + cols;
    }
    return m;
}

template <typename T>
T*** create_tensor(int planes, int rows, int cols)
{
    const std::size_t plane_bytes = block_bytes({planes}, sizeof(T**));
    const std::size_t row_bytes = block_bytes({planes, rows}, sizeof(T*));
    const std::size_t element_bytes = block_bytes({planes, rows, cols}, sizeof(T));
    auto*** t = static_cast<T***>(heap_request(plane_bytes));
    t[0] = static_cast<T**>(heap_request(row_bytes));
    for (int p = 1; p < planes; ++p) {
        t[p] = t[p - 1] + rows;
    }
    T** row_table = t[0];
    row_table[0] = static_cast<T*>(heap_request(element_bytes));
    const int row_count = planes * rows;
    for (int r = 1; r < row_count; ++r) {
        row_table[r] = row_table[r - 1] + cols;
    }
    return t;
}

// Inner blocks go first: they are found only through the tables.
template <typename T>
void release_matrix(T** m)
{
    heap_release(m[0]);
    heap_release(m);
}

template <typename T>
void release_tensor(T*** t)
{
    heap_release(t[0][0]);
    heap_release(t[0]);
    heap_release(t);
}

}  // namespace

int* create_int_vector(int n) { return create_vector<int>(n); }
void release_int_vector(int* v) { heap_release(v); }
double* create_double_vector(int n) { return create_vector<double>(n); }
void release_double_vector(double* v) { heap_release(v); }

int** create_int_matrix(int rows, int cols) { return create_matrix<int>(rows, cols); }
void release_int_matrix(int** m) { release_matrix(m); }
double** create_double_matrix(int rows, int cols) { return create_matrix<double>(rows, cols); }
void release_double_matrix(double** m) { release_matrix(m); }

int*** create_int_tensor(int planes, int rows, int cols)
{
    return create_tensor<int>(planes, rows, cols);
}
void release_int_tensor(int*** t) { release_tensor(t); }
double*** create_double_tensor(int planes, int rows, int cols)
{
    return create_tensor<double>(planes, rows, cols);
}
void release_double_tensor(double*** t) { release_tensor(t); }

#ifdef LATFFT_ALLOC_TEST_SEAM
namespace alloc_detail {
void refuse_request(int k) { requests_until_refusal = k; }
const std::vector<HeapEvent>& heap_events() { return events(); }
void clear_heap_events() { events().clear(); }
}  // namespace alloc_detail
#endif

}  // namespace latfft
