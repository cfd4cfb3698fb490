/*
 * Checks that the C library's allocation functions and operator new draw on one counted limit: a
 * request that would pass it is refused, and freeing gives the room back. The tests compare
 * host::heapInUse() with the limit or with an earlier reading, since the test program has
 * allocations of its own. Blocks made inside a host::OwnHeapScope stay outside the count, and
 * heapBytesInUse() must report the same figure as the limit.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <new>
#include <vector>

#include "heaplimit.h"
#include "heapstats.h"
#include "ownheap.h"

namespace {

constexpr long long kLimit = 16 << 20;  // the test's PAGREL_HEAP_LIMIT
constexpr size_t kMiB = 1 << 20;

class HeapLimit : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's allocator replaces the C library's, and the limit with it";
#endif
    }
    // Needs the heap in use to be at or below the limit; above it the negative difference would
    // become a huge size_t.
    static size_t left() { return static_cast<size_t>(kLimit - host::heapInUse()); }
};

}  // namespace

TEST_F(HeapLimit, RefusesTheFirstBlockThatWouldPassTheLimitAndFreeingMakesRoom) {
    long long start = host::heapInUse();
    std::vector<void*> blocks;
    void* block;
    while ((block = malloc(kMiB)) != nullptr) {
        blocks.push_back(block);
        ASSERT_LE(host::heapInUse(), kLimit);
        // At most 16 blocks of 1 MiB fit in 16 MiB, so a 17th ends the loop before it can eat the
        // machine's memory.
        ASSERT_LT(blocks.size(), 17u) << "the limit of 16 MiB does not hold";
    }
    EXPECT_GT(host::heapInUse() + static_cast<long long>(kMiB), kLimit) << "refused while a mebibyte still fitted";
    // Leaves up to 2 MiB for what the test program itself already holds.
    EXPECT_GE(blocks.size(), 14u);
    EXPECT_NE(malloc(left() / 2), nullptr) << "a smaller block that fits is still handed out";

    free(blocks.back());
    blocks.pop_back();
    block = malloc(kMiB);
    EXPECT_NE(block, nullptr);
    blocks.push_back(block);
    for (void* b : blocks) free(b);
    EXPECT_LT(host::heapInUse(), start + static_cast<long long>(kMiB));
}

TEST_F(HeapLimit, EveryAllocationFunctionKeepsToTheLimit) {
    struct {
        const char* name;
        std::function<void*(size_t)> allocate;
        // Most of the functions pair with free; operator new brings its own release because its
        // blocks must go back through operator delete.
        void (*release)(void*) = free;
    } functions[] = {
        {"malloc", [](size_t n) { return malloc(n); }},
        {"calloc", [](size_t n) { return calloc(n / 16, 16); }},
        {"realloc of null", [](size_t n) { return realloc(nullptr, n); }},
        {"memalign", [](size_t n) { return memalign(64, n); }},
        {"aligned_alloc", [](size_t n) { return aligned_alloc(64, n); }},
        {"posix_memalign",
         [](size_t n) {
             void* p = nullptr;
             return posix_memalign(&p, 64, n) == 0 ? p : nullptr;
         }},
        {"valloc", [](size_t n) { return valloc(n); }},
        {"operator new", [](size_t n) { return ::operator new(n, std::nothrow); }, [](void* p) { ::operator delete(p); }},
    };
    for (auto& f : functions) {
        // The 64 KiB excess outweighs small roundings, such as the up to 15 bytes calloc loses in
        // n / 16.
        EXPECT_EQ(f.allocate(left() + 64 * 1024), nullptr) << f.name;
        void* fitting = f.allocate(left() / 2);
        EXPECT_NE(fitting, nullptr) << f.name;
        // Half of nearly 16 MiB is almost 8, well over the third (about 5.3 MiB), so a function
        // whose blocks go uncounted shows up here. After the release the figure must drop under
        // the third again.
        EXPECT_GT(host::heapInUse(), kLimit / 3) << f.name << " is not counted";
        f.release(fitting);
        EXPECT_LT(host::heapInUse(), kLimit / 3) << f.name;
    }
}

TEST_F(HeapLimit, AReallocThatWouldPassTheLimitLeavesTheBlockAsItWas) {
    char* block = static_cast<char*>(malloc(kMiB));
    ASSERT_NE(block, nullptr);
    memset(block, 0x5a, kMiB);
    // Asks for 64 KiB more than the block's own size plus all that is left, so it fails even if
    // the old block's bytes are credited.
    EXPECT_EQ(realloc(block, kMiB + left() + 64 * 1024), nullptr);
    EXPECT_EQ(block[0], 0x5a);
    EXPECT_EQ(block[kMiB - 1], 0x5a);

    long long before = host::heapInUse();
    char* smaller = static_cast<char*>(realloc(block, 4096));
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(smaller[4095], 0x5a);
    // Shrinking 1 MiB to 4 KiB gives back about 1020 KiB; half a mebibyte is demanded.
    EXPECT_LT(host::heapInUse(), before - static_cast<long long>(kMiB) / 2);
    free(smaller);
}

TEST_F(HeapLimit, NewPastTheLimitThrowsAndSizesThatOverflowAreRefused) {
    EXPECT_THROW(std::vector<char>(static_cast<size_t>(kLimit)), std::bad_alloc);
    volatile size_t half = SIZE_MAX / 2;  // not folded, so the compiler does not flag the call
    // Four times SIZE_MAX / 2 does not fit in size_t, so the product must be checked before it is
    // used as a size.
    EXPECT_EQ(calloc(half, 4), nullptr);
    EXPECT_EQ(reallocarray(nullptr, half, 4), nullptr);
}

TEST_F(HeapLimit, TheStandInsOwnAllocationsAreNeitherCountedNorRefused) {
    long long start = host::heapInUse();
    // More than the whole limit, block by block in every form, while the program's heap is full.
    std::vector<void*> held;
    for (void* b; (b = malloc(kMiB)) != nullptr;) held.push_back(b);
    long long full = host::heapInUse();
    ASSERT_EQ(malloc(kMiB), nullptr);
    {
        // Declared before mine and script, so it is destroyed after them and their storage is
        // released while the scope still holds.
        host::OwnHeapScope own;
        std::vector<void*> mine;
        for (int i = 0; i < 20; ++i) {
            void* b = i % 4 == 0 ? malloc(kMiB) : i % 4 == 1 ? calloc(kMiB / 16, 16) : i % 4 == 2 ? memalign(64, kMiB)
                                                                                             : realloc(nullptr, kMiB);
            ASSERT_NE(b, nullptr) << i;
            mine.push_back(b);
        }
        // Growing an own block must stay uncounted too; the blocks now total 21 MiB, and the
        // vector below adds 16 through operator new.
        mine[0] = realloc(mine[0], 2 * kMiB);
        ASSERT_NE(mine[0], nullptr);
        std::vector<char> script(static_cast<size_t>(kLimit));
        EXPECT_EQ(host::heapInUse(), full);
        // Freeing own blocks must not lower the program's figure, which would let it allocate past
        // the limit later.
        for (void* b : mine) free(b);
        EXPECT_EQ(host::heapInUse(), full);
    }
    // Outside the scope the limit holds again, and the program's own blocks count as before.
    EXPECT_EQ(malloc(kMiB), nullptr);
    for (void* b : held) free(b);
    EXPECT_LT(host::heapInUse(), start + static_cast<long long>(kMiB));
}

// The heap's figure the program reads (the status line, the engine's budget) is the limit's own:
// neither the C library's header beside each block nor the stand-in's bookkeeping is in it.
TEST_F(HeapLimit, TheHeapInUseTheProgramReadsIsWhatTheLimitCounts) {
    std::vector<void*> small;
    // Many tiny blocks make any overhead visible: just 8 extra bytes on each would put the two
    // figures 160,000 bytes apart.
    for (int i = 0; i < 20000; ++i) small.push_back(malloc(16));
    EXPECT_EQ(heapBytesInUse(), static_cast<size_t>(host::heapInUse())) << "20,000 blocks of 16 bytes";
    {
        host::OwnHeapScope own;
        void* mine = malloc(4 * kMiB);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(heapBytesInUse(), static_cast<size_t>(host::heapInUse())) << "with 4 MiB of the stand-in's own";
        free(mine);
    }
    for (void* b : small) free(b);
    EXPECT_EQ(heapBytesInUse(), static_cast<size_t>(host::heapInUse()));
}
