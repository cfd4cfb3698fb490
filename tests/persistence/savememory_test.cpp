// Saving the preferences with the heap spent: this binary carries the heap limit itself and runs
// with a limit of 16 MiB, so that a test can leave the save too little memory to make the file's
// content.
#include <gtest/gtest.h>
#include <stdlib.h>


#include "heaplimit.h"
#include "persistencetestfolder.h"
#include "pgfilereplace.h"
#include "pguser.h"

namespace {

// Takes all the heap but about `spare` bytes until released: blocks of a mebibyte, then of half
// as much, down to 64 bytes, then the last few small ones given back.
class HeapHog {
public:
    explicit HeapHog(size_t spare) {
        // Never more than twice the limit: without the limit in force the test fails, rather
        // than taking the machine's memory.
        size_t taken = 0;
        for (size_t size = size_t(1) << 20; size >= 64; size /= 2) {
            void* p;
            while (count < kMaxBlocks && taken < (size_t(32) << 20) && (p = malloc(size)) != nullptr) {
                blocks[count] = p;
                sizes[count++] = size;
                taken += size;
            }
        }
        size_t freed = 0;
        while (freed < spare && count > 0) {
            --count;
            freed += sizes[count];
            free(blocks[count]);
        }
        // The last blocks are not always the smallest (a size can fail where a smaller one after
        // it fits, as the heap counts a block's usable size): what was given back past `spare`
        // is taken again in small blocks.
        void* p;
        while (freed >= spare + 64 && count < kMaxBlocks && (p = malloc(64)) != nullptr) {
            blocks[count] = p;
            sizes[count++] = 64;
            freed -= 64;
        }
    }
    ~HeapHog() {
        while (count > 0) free(blocks[--count]);
    }

private:
    // In the object itself: a list on the heap would take room from what is being measured.
    static const size_t kMaxBlocks = 4096;
    void* blocks[kMaxBlocks];
    size_t sizes[kMaxBlocks];
    size_t count = 0;
};

std::string userXml() {
    return baseFolder() + "/user.xml";
}

}  // namespace

TEST(SaveWithoutMemory, APreferencesSaveThatRunsOutOfMemoryFailsSayingSoAndLeavesTheFileAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's, and the limit with it";
#endif
    ASSERT_STREQ(getenv("PAGREL_HEAP_LIMIT"), "16777216");
    setenv("PAGREL_HEADLESS", "1", 1);
    clearBaseFolder();
    PGUser::setDefaultOptions();
    ASSERT_TRUE(PGUser::save());
    const std::string before = readFile(userXml());
    PGUser::options.txtSize = 17;
    {
        HeapHog hog(256);
        EXPECT_FALSE(PGUser::save());
        EXPECT_STREQ(PGUser::cannotSaveText(), "Cannot save: not enough memory");
        EXPECT_FALSE(PGUser::saveIfChanged());
        EXPECT_STREQ(PGUser::cannotSaveText(), "Cannot save: not enough memory");
    }
    EXPECT_EQ(readFile(userXml()), before) << "the file keeps what it held";
    EXPECT_EQ(PGUser::options.txtSize, 17) << "memory keeps the value";
    // With memory again the same change saves, and a later failure is the medium's again.
    EXPECT_TRUE(PGUser::saveIfChanged());
    EXPECT_NE(readFile(userXml()), before);
    PGUser::options.txtSize = 18;
    long previous = limitFileSize(64);
    EXPECT_FALSE(PGUser::save());
    restoreFileSizeLimit(previous);
    EXPECT_STREQ(PGUser::cannotSaveText(), kCannotSaveText);
}
