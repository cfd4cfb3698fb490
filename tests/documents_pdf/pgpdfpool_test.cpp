#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "heapcount.h"
#include "fzscreen.h"
#include "pgpdfpool.h"

// Freed twice or never freed shows up under AddressSanitizer; the table is checked here.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(alloc_allocs.empty()); }
    void TearDown() override {
        pgpool_fail_after(-1);
        pgfree_all();
    }
};

TEST_F(PoolTest, EveryLiveBlockIsRecordedWithItsSize) {
    void* a = pgmalloc(nullptr, 24);
    void* b = pgmalloc(nullptr, 1000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2u, alloc_allocs.size());
    EXPECT_EQ(24, alloc_allocs[a]);
    EXPECT_EQ(1000, alloc_allocs[b]);
    pgfree(nullptr, a);
    EXPECT_EQ(0u, alloc_allocs.count(a));
    EXPECT_EQ(1u, alloc_allocs.size());
}

TEST_F(PoolTest, FreeingABlockForgottenByAResetStillReleasesIt) {
    void* old = pgmalloc(nullptr, 64);
    // The reset forgets the block without freeing it, so old stays a valid block and pgfree has to
    // accept it with no record to find.
    pgpool_reset();
    EXPECT_TRUE(alloc_allocs.empty());
    void* fresh = pgmalloc(nullptr, 8);
    pgfree(nullptr, old);
    EXPECT_EQ(1u, alloc_allocs.size());
    EXPECT_EQ(1u, alloc_allocs.count(fresh));
}

TEST_F(PoolTest, ReallocOfNullAllocatesAndARealloctionMovesTheRecord) {
    void* a = pgrealloc(nullptr, nullptr, 40);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(40, alloc_allocs[a]);
    void* b = pgrealloc(nullptr, a, 1 << 20);
    ASSERT_NE(nullptr, b);
    // A count of 1 means the record under the old address is gone, wherever the block of 1048576
    // bytes ended up.
    EXPECT_EQ(1u, alloc_allocs.size());
    EXPECT_EQ(1 << 20, alloc_allocs[b]);
}

TEST_F(PoolTest, ReallocToZeroFreesAndForgets) {
    void* a = pgmalloc(nullptr, 40);
    EXPECT_EQ(nullptr, pgrealloc(nullptr, a, 0));
    EXPECT_TRUE(alloc_allocs.empty());
}

TEST_F(PoolTest, AFailedReallocKeepsTheOldBlockRecorded) {
    void* a = pgmalloc(nullptr, 40);
    pgpool_fail_after(0);
    EXPECT_EQ(nullptr, pgrealloc(nullptr, a, 400));
    EXPECT_EQ(nullptr, pgmalloc(nullptr, 4));
    // The call returns what is left of the previous allowance, here 0, and -1 lifts the limit so
    // that later allocations succeed again.
    EXPECT_EQ(0, pgpool_fail_after(-1));
    ASSERT_EQ(1u, alloc_allocs.count(a));
    EXPECT_EQ(40, alloc_allocs[a]);
}

TEST_F(PoolTest, RefusesOnlyAfterTheAllowance) {
    pgpool_fail_after(2);
    void* a = pgmalloc(nullptr, 4);
    void* b = pgmalloc(nullptr, 4);
    void* c = pgmalloc(nullptr, 4);
    EXPECT_TRUE(a && b);
    EXPECT_EQ(nullptr, c);
    EXPECT_EQ(0, pgpool_fail_after(-1));
    EXPECT_NE(nullptr, pgmalloc(nullptr, 4));
}

TEST_F(PoolTest, FreeAllReleasesTheRestOnceAndABlockFreedBeforeIsNotFreedAgain) {
    void* freedEarly = pgmalloc(nullptr, 16);
    // Only the table still knows the addresses of this block and the next, so pgfree_all has to
    // find them there.
    pgmalloc(nullptr, 32);
    pgmalloc(nullptr, 48);
    pgfree(nullptr, freedEarly);
    pgfree_all();
    EXPECT_TRUE(alloc_allocs.empty());
    pgfree_all();
    EXPECT_TRUE(alloc_allocs.empty());
}

TEST_F(PoolTest, RecordingTakesNothingFromTheHeapAndBlocksAreAlignedAsTheHeapsOwn) {
    std::vector<void*> blocks(1000);
    // Counted once the vector has its storage, so the difference covers the calls on the pool
    // alone.
    long before = heapAllocations();
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = pgmalloc(nullptr, 1 + i % 100);
        ASSERT_NE(nullptr, blocks[i]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % alignof(max_align_t));
        memset(blocks[i], 0xa5, 1 + i % 100);
    }
    // The 500 even entries grow to 300 bytes and the 500 odd ones are freed, which leaves 500
    // records.
    for (size_t i = 0; i < blocks.size(); i += 2) blocks[i] = pgrealloc(nullptr, blocks[i], 300);
    for (size_t i = 1; i < blocks.size(); i += 2) pgfree(nullptr, blocks[i]);
    EXPECT_EQ(before, heapAllocations());
    EXPECT_EQ(500u, alloc_allocs.size());
}

TEST_F(PoolTest, LiveBytesFollowEveryCallAndThePeakStaysUntilReset) {
    void* a = pgmalloc(nullptr, 100);
    void* b = pgmalloc(nullptr, 50);
    EXPECT_EQ(150u, alloc_allocs.bytes());
    // The old 100 bytes leave the total as the 1000 come in: 150 - 100 + 1000 = 1050. The peak
    // checked below is also 1050, so old and new are not counted side by side.
    a = pgrealloc(nullptr, a, 1000);
    EXPECT_EQ(1050u, alloc_allocs.bytes());
    pgfree(nullptr, a);
    EXPECT_EQ(50u, alloc_allocs.bytes());
    EXPECT_EQ(1050u, alloc_allocs.peakBytes());
    alloc_allocs.resetPeak();
    EXPECT_EQ(50u, alloc_allocs.peakBytes());
    pgfree(nullptr, b);
    EXPECT_EQ(0u, alloc_allocs.bytes());
}

// A block from before the reset is in no table; resizing it makes it one of the new document's.
TEST_F(PoolTest, ReallocOfABlockForgottenByAResetRecordsTheResult) {
    void* old = pgmalloc(nullptr, 64);
    void* kept = pgmalloc(nullptr, 16);
    pgpool_reset();
    void* fresh = pgmalloc(nullptr, 8);
    void* moved = pgrealloc(nullptr, old, 4096);
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(2u, alloc_allocs.size());
    EXPECT_EQ(4096, alloc_allocs[moved]);
    EXPECT_EQ(8, alloc_allocs[fresh]);
    EXPECT_EQ(0u, alloc_allocs.count(kept));
    pgfree(nullptr, kept);
    EXPECT_EQ(2u, alloc_allocs.size());
}

TEST_F(PoolTest, AnImpossibleSizeIsRefused) {
    // Adding more than 8 bytes of bookkeeping to this size would wrap past SIZE_MAX to a tiny
    // request, so it must be refused before any such sum.
    EXPECT_EQ(nullptr, pgmalloc(nullptr, SIZE_MAX - 8));
    void* a = pgmalloc(nullptr, 8);
    EXPECT_EQ(nullptr, pgrealloc(nullptr, a, SIZE_MAX - 8));
    EXPECT_EQ(8, alloc_allocs[a]);
}

TEST_F(PoolTest, NothingPassesTheEnginesBudget) {
    // The room is the budget less what the rest of the program holds, and each block costs its
    // record and the heap's header besides its bytes. The heap's own rounding of large blocks
    // counts with the rest of the program: the room is met within a few pages.
    const size_t slack = 64u << 10;
    const size_t room = pgpool_room();
    ASSERT_GT(room, kPoolBudget / 2);
    ASSERT_LE(room, kPoolBudget);
    const size_t half = room / 2;
    void* a = pgmalloc(nullptr, half);
    ASSERT_NE(nullptr, a);
    void* b = pgmalloc(nullptr, room - half - 3 * slack);
    ASSERT_NE(nullptr, b);
    // Bytes up to the budget are still given; past it nothing is.
    void* c = pgmalloc(nullptr, slack);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(nullptr, pgmalloc(nullptr, 2 * slack));
    EXPECT_LE(pgpool_engine_heap(), room);
    // A realloc counts what it gives back: shrinking works, growing past the budget does not
    // and leaves the block as it was.
    void* smaller = pgrealloc(nullptr, b, 1000);
    ASSERT_NE(nullptr, smaller);
    EXPECT_EQ(nullptr, pgrealloc(nullptr, a, room));
    EXPECT_EQ(int(half), alloc_allocs[a]);
    void* grown = pgrealloc(nullptr, smaller, room - half - 3 * slack);
    EXPECT_NE(nullptr, grown);
    EXPECT_LE(pgpool_engine_heap(), room);
    // A single request larger than the budget never reaches the heap.
    pgfree_all();
    EXPECT_EQ(nullptr, pgmalloc(nullptr, kPoolBudget + 1));
}

// The engine leaves the reserve free of the heap the program holds: what the rest of the program
// takes while the engine is at its budget is taken off the engine's room, so that the program's
// own steps (a menu, a save) always find the reserve.
TEST_F(PoolTest, TheEngineLeavesTheReserveBesideWhatTheProgramHolds) {
    size_t room = pgpool_room();
    std::vector<char> held(4u << 20, 1);  // the program takes 4 MiB
    size_t after = pgpool_room();
    EXPECT_NEAR(double(room - after), double(4u << 20), double(64u << 10))
        << "the program's own blocks come off the engine's room";
    // Filled up, the engine leaves the reserve free of the heap.
    std::vector<void*> blocks;
    for (void* p; (p = pgmalloc(nullptr, 256u << 10)) != nullptr;) blocks.push_back(p);
    EXPECT_GT(blocks.size(), 8u);
    size_t inUse = size_t(FZScreen::getUsedMemory());
    ASSERT_LT(inUse, kHeapBytes);
    const size_t reserve = programReserve(0);  // no bookmark store read in this test
    EXPECT_GE(kHeapBytes - inUse, reserve - (64u << 10));
    EXPECT_LE(kHeapBytes - inUse, reserve + (320u << 10)) << "less than a block more";
    pgfree_all();
}
