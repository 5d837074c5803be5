// Fuzzes the allocators inside their contract: every element of every block
// is written and read back through the tables, the layout is the specified
// one, and everything is released. (Sizes outside the contract end the
// process by design; the ordinary tests check those in child processes.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "alloc/alloc.hpp"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

template <typename T>
void check_matrix(T** m, int rows, int cols)
{
    for (int i = 0; i < rows; ++i) {
        if (m[i] != m[0] + static_cast<std::ptrdiff_t>(i) * cols) {
            fail("row table entry not cols elements after the previous");
        }
        for (int j = 0; j < cols; ++j) {
            m[i][j] = static_cast<T>(i * cols + j);
        }
    }
    for (int k = 0; k < rows * cols; ++k) {
        if (m[0][k] != static_cast<T>(k)) {
            fail("matrix element block is not row after row");
        }
    }
}

template <typename T>
void check_tensor(T*** t, int planes, int rows, int cols)
{
    for (int p = 0; p < planes; ++p) {
        if (t[p] != t[0] + static_cast<std::ptrdiff_t>(p) * rows) {
            fail("plane table entry not rows entries after the previous");
        }
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                t[p][i][j] = static_cast<T>((p * rows + i) * cols + j);
            }
        }
    }
    for (int k = 0; k < planes * rows * cols; ++k) {
        if (t[0][0][k] != static_cast<T>(k)) {
            fail("tensor element block is not in last-index-fastest order");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    // Dimensions 1 .. 64 each (products stay small, so each run is quick).
    const int a = 1 + data[0] % 64;
    const int b = 1 + data[1] % 64;
    const int c = 1 + data[2] % 64;

    int* iv = latfft::create_int_vector(a * b);
    double* dv = latfft::create_double_vector(a * c);
    for (int k = 0; k < a * b; ++k) {
        iv[k] = k;
    }
    for (int k = 0; k < a * c; ++k) {
        dv[k] = k;
    }
    latfft::release_int_vector(iv);
    latfft::release_double_vector(dv);

    int** im = latfft::create_int_matrix(a, b);
    double** dm = latfft::create_double_matrix(b, c);
    check_matrix(im, a, b);
    check_matrix(dm, b, c);
    latfft::release_int_matrix(im);
    latfft::release_double_matrix(dm);

    int*** it = latfft::create_int_tensor(a, b, c);
    double*** dt = latfft::create_double_tensor(c, a, b);
    check_tensor(it, a, b, c);
    check_tensor(dt, c, a, b);
    latfft::release_int_tensor(it);
    latfft::release_double_tensor(dt);
    return 0;
}
