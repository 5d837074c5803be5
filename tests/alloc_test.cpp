// Layout, heap traffic and the failure policy of the array allocators.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "alloc/alloc.hpp"
#include "alloc/alloc_detail.hpp"
#include "child_process.hpp"

namespace latfft::test {
namespace {

using alloc_detail::clear_heap_events;
using alloc_detail::heap_events;
using alloc_detail::HeapEvent;

// Filters the allocators' event log down to the byte sizes asked for, in the order logged, so a
// test can compare everything its creates requested with one list. The log carries on across
// calls, so callers run clear_heap_events first or earlier requests show up here too.
std::vector<std::size_t> request_sizes()
{
    std::vector<std::size_t> sizes;
    for (const HeapEvent& e : heap_events()) {
        if (e.request) {
            sizes.push_back(e.bytes);
        }
    }
    return sizes;
}

// The counterpart for releases: block addresses in release order. Callers only compare the
// addresses, since the blocks are already gone.
std::vector<const void*> released_blocks()
{
    std::vector<const void*> blocks;
    for (const HeapEvent& e : heap_events()) {
        if (!e.request) {
            blocks.push_back(e.block);
        }
    }
    return blocks;
}

TEST(Allocators, VectorsAreOneWritableBlock)
{
    clear_heap_events();
    int* iv = create_int_vector(5);
    double* dv = create_double_vector(7);
    for (int i = 0; i < 5; ++i) {
        iv[i] = i;
    }
    for (int i = 0; i < 7; ++i) {
        dv[i] = i;
    }
    // The whole list must be equal, so an extra request or a size with room for a header would
    // fail as well as a wrong size.
    EXPECT_EQ(request_sizes(), (std::vector<std::size_t>{5 * sizeof(int), 7 * sizeof(double)}));
    release_int_vector(iv);
    release_double_vector(dv);
    EXPECT_EQ(released_blocks(), (std::vector<const void*>{iv, dv}));
}

TEST(Allocators, MatrixRowsChainOverOneBlockAndReleaseElementsFirst)
{
    clear_heap_events();
    double** m = create_double_matrix(4, 8);
    // 4 x 8 doubles take two requests: a table of 4 row pointers, then 32 elements in one block.
    EXPECT_EQ(request_sizes(),
              (std::vector<std::size_t>{4 * sizeof(double*), 32 * sizeof(double)}));
    EXPECT_EQ(heap_events()[0].block, m);
    EXPECT_EQ(heap_events()[1].block, m[0]);
    // Written through the row table and read back below through m[0] alone, which works only if
    // the rows lie end to end. Flat element 13 is row 1, column 5, so it must read 10 * 1 + 5 =
    // 15.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m[i], m[0] + 8 * i) << "row " << i;
        for (int j = 0; j < 8; ++j) {
            m[i][j] = 10 * i + j;
        }
    }
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(m[0][k], 10 * (k / 8) + k % 8) << "flat element " << k;
    }
    // Saved now because m[0] lives in the row table, which the release gives back. The log is then
    // cleared so that what follows sees only the release's own events.
    double* elements = m[0];
    clear_heap_events();
    release_double_matrix(m);
    // The elements go before the table: the table holds their address, and reading it after its
    // own release would be a use after free.
    EXPECT_EQ(released_blocks(), (std::vector<const void*>{elements, m}));
    EXPECT_EQ(request_sizes().size(), 0U);
}

TEST(Allocators, TensorTablesChainOverOneBlockAndReleaseInnermostFirst)
{
    clear_heap_events();
    int*** t = create_int_tensor(2, 3, 4);
    EXPECT_EQ(request_sizes(),
              (std::vector<std::size_t>{2 * sizeof(int**), 6 * sizeof(int*), 24 * sizeof(int)}));
    // Plane 1 starts at the fourth entry of the shared row table, right after plane 0's three
    // rows.
    EXPECT_EQ(t[1], t[0] + 3);
    // Indexes t[0] past plane 0's own three rows on purpose: all six row pointers form one table,
    // each 4 ints after the previous one.
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(t[0][r], t[0][0] + 4 * r) << "row table entry " << r;
    }
    // (1 * 3 + 2) * 4 + 3 = 23, the last of 24 elements.
    EXPECT_EQ(&t[1][2][3], t[0][0] + 23) << "[1][2][3] is the last element";
    // Each element gets its own flat index, so the loop after this one expects exactly k at
    // position k.
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                t[p][i][j] = (p * 3 + i) * 4 + j;
            }
        }
    }
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(t[0][0][k], k);
    }
    const void* elements = t[0][0];
    const void* rows = t[0];
    clear_heap_events();
    release_int_tensor(t);
    EXPECT_EQ(released_blocks(), (std::vector<const void*>{elements, rows, t}));
}

TEST(Allocators, FirstDimensionOnePointsStraightAtTheNextBlock)
{
    clear_heap_events();
    int** m = create_int_matrix(1, 3);
    double*** t = create_double_tensor(1, 1, 5);
    // Two blocks for the matrix (events 0 and 1) and three for the tensor (2 to 4). This is an
    // ASSERT because the checks below index the log up to 4.
    ASSERT_EQ(heap_events().size(), 5U);
    EXPECT_EQ(heap_events()[1].block, m[0]);
    EXPECT_EQ(heap_events()[3].block, t[0]);
    EXPECT_EQ(heap_events()[4].block, t[0][0]);
    m[0][2] = 7;
    t[0][0][4] = 7.5;
    release_int_matrix(m);
    release_double_tensor(t);
    EXPECT_EQ(released_blocks().size(), 5U);
}

// --- Failure policy, in child processes ----------------------------------

void expect_failure_policy(const ChildResult& r, const std::string& out_before)
{
    // A refusal must end the child by exit with status 1, not by a signal. The child's stdout is a
    // file and therefore buffered, so the earlier text arrives only if the exit flushes stdio;
    // _exit or abort would lose it. The exact match also rejects the text printed when a create
    // returns.
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Allocation Failure!\n");
    EXPECT_EQ(r.out, out_before) << "output written before the failure must still arrive";
}

// Refuses the k-th request of one create; the create must not return.
void refused_create(int k, const std::function<const void*()>& create)
{
    std::printf("before\n");  // buffered: flushed by the ordinary exit
    // Armed directly before the create, with k counted from 1.
    alloc_detail::refuse_request(k);
    const void* result = create();
    // Reached only when the create returns; the extra output then breaks the parent's exact
    // comparison.
    std::printf("returned %p\n", result);
}

TEST(AllocatorFailure, EveryRequestOfEveryCreateIsTested)
{
    struct Case {
        const char* name;
        // The number of blocks one create asks for: 1 for a vector, 2 for a matrix, 3 for a
        // tensor. It bounds the loop over k below.
        int requests;
        std::function<const void*()> create;
    };
    const Case cases[] = {
        {"int vector", 1, [] { return static_cast<const void*>(create_int_vector(4)); }},
        {"double vector", 1, [] { return static_cast<const void*>(create_double_vector(4)); }},
        {"int matrix", 2, [] { return static_cast<const void*>(create_int_matrix(4, 8)); }},
        {"double matrix", 2, [] { return static_cast<const void*>(create_double_matrix(4, 8)); }},
        {"int tensor", 3, [] { return static_cast<const void*>(create_int_tensor(2, 3, 4)); }},
        {"double tensor", 3,
         [] { return static_cast<const void*>(create_double_tensor(2, 3, 4)); }},
    };
    for (const Case& c : cases) {
        // Each refusal needs its own child, because the failure policy ends the process.
        for (int k = 1; k <= c.requests; ++k) {
            SCOPED_TRACE(::testing::Message() << c.name << ", request " << k << " refused");
            expect_failure_policy(run_in_child([&] { refused_create(k, c.create); }), "before\n");
        }
        // The request after the last one is not part of the create.
        const ChildResult ok = run_in_child([&] { refused_create(c.requests + 1, c.create); });
        // For a matrix this refuses request 3, which the create never makes, so the child returns
        // normally and exits with 0. Its output is not compared because it contains an address.
        EXPECT_EQ(ok.status, 0) << c.name;
        EXPECT_EQ(ok.err, "") << c.name;
    }
}

TEST(AllocatorFailure, SizesOutsideTheContractAreRefusedBeforeAnyRequest)
{
    struct Case {
        const char* name;
        std::function<const void*()> create;
    };
    // With 4-byte ints, 2^29 + 1 elements need 2^31 + 4 bytes, just over INT_MAX. 65536 * 65537 is
    // 2^32 + 65536, which a wrapped 32-bit product would turn into a plausible 65536. In the last
    // case 2^28 row pointers of 8 bytes already make 2^31 bytes.
    const Case cases[] = {
        {"vector of 0", [] { return static_cast<const void*>(create_double_vector(0)); }},
        {"vector of -1", [] { return static_cast<const void*>(create_int_vector(-1)); }},
        {"matrix with 0 columns", [] { return static_cast<const void*>(create_int_matrix(3, 0)); }},
        {"matrix with -2 rows",
         [] { return static_cast<const void*>(create_double_matrix(-2, 4)); }},
        {"tensor with 0 planes",
         [] { return static_cast<const void*>(create_int_tensor(0, 2, 2)); }},
        // Byte sizes past INT_MAX although the element count fits.
        {"int vector of 2^29 + 1",
         [] { return static_cast<const void*>(create_int_vector((1 << 29) + 1)); }},
        {"double vector of INT_MAX",
         [] { return static_cast<const void*>(create_double_vector(INT_MAX)); }},
        // Products that would wrap a 32-bit int into a small positive size.
        {"int matrix 65536 x 65537",
         [] { return static_cast<const void*>(create_int_matrix(65536, 65537)); }},
        {"double matrix 2^16 x 2^16",
         [] { return static_cast<const void*>(create_double_matrix(1 << 16, 1 << 16)); }},
        {"int tensor 2^11 cubed",
         [] { return static_cast<const void*>(create_int_tensor(1 << 11, 1 << 11, 1 << 11)); }},
        {"double tensor 1 x 2^28 x 1 (row table too large)",
         [] { return static_cast<const void*>(create_double_tensor(1, 1 << 28, 1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = run_in_child([&] {
            std::printf("before\n");
            alloc_detail::clear_heap_events();
            const void* result = c.create();
            // Printed only if the create wrongly returns; the request count then shows in the
            // failed comparison.
            std::printf("returned %p after %zu requests\n", result, heap_events().size());
        });
        expect_failure_policy(r, "before\n");
    }
}

}  // namespace
}  // namespace latfft::test
