/*
 * Checks object lifetime by reference count, the memory and file input streams built on it, and
 * the bounded string copy. Both streams share one reading contract: single bytes come back signed,
 * block reads return how many bytes were copied, and the end is reported as soon as it is known. A
 * stream is created holding one reference, and releasing it ends the test's use of it.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string.h>
#include <sys/stat.h>

#include <string>

#include "fzinstreammem.h"
#include "fzinstreamstd.h"
#include "fzrefcount.h"
#include "tempfolder.h"

namespace {

// Adds one to the caller's counter when destroyed, so a test can see the deletion without touching
// the freed object. The counter must outlive the object.
struct Tracked : FZRefCounted {
    explicit Tracked(int* deletions) : deletions(deletions) {}
    ~Tracked() override { ++*deletions; }
    int* deletions;
};


}  // namespace

TEST(RefCounted, DeletesWhenTheLastReferenceGoes) {
    int deletions = 0;
    Tracked* a = new Tracked(&deletions);
    // A new object already counts its creator, so one release without any retain deletes it.
    EXPECT_EQ(a->getRefCount(), 1);
    a->release();
    EXPECT_EQ(deletions, 1);

    Tracked* b = new Tracked(&deletions);
    b->retain();
    b->release();
    // The 1 is still from the first object: b went from 1 to 2 and back to 1, and is alive.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(b->getRefCount(), 1);
    b->release();
    EXPECT_EQ(deletions, 2);
}

TEST(InputStreamMem, ReadsBytesSignedAndReportsTheEnd) {
    char data[3] = {'a', static_cast<char>(0xff), static_cast<char>(0x80)};
    FZInputStreamMem* s = FZInputStreamMem::create(data, 3);
    EXPECT_FALSE(s->eos());
    EXPECT_EQ(s->get(), 'a');
    EXPECT_FALSE(s->eos());
    // The byte 0xff reads as -1, the same value a read past the end gives. Only eos() tells the
    // two apart, which is why it is asked again after this read.
    EXPECT_EQ(s->get(), -1);
    EXPECT_FALSE(s->eos());
    EXPECT_EQ(s->get(), -128);
    // The end shows right after the last byte is taken, with no failing read needed first.
    EXPECT_TRUE(s->eos());
    s->release();
    EXPECT_EQ(data[0], 'a');  // the caller's block is left alone
}

TEST(InputStreamMem, GetBlockCopiesExactlyAndAdvances) {
    char data[] = "abcdef";
    char out[8] = {};
    FZInputStreamMem* s = FZInputStreamMem::create(data, 6);
    EXPECT_EQ(s->getBlock(out, 0), 0);
    EXPECT_EQ(s->getBlock(out, -3), 0);  // nothing copied, and the stream does not move back
    EXPECT_EQ(s->get(), 'a');
    EXPECT_EQ(s->getBlock(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "bcde");
    EXPECT_EQ(s->get(), 'f');
    EXPECT_TRUE(s->eos());
    s->release();
}

// A decoder asks for what it expects, not for what is left: the stream gives the short count
// and never reads past its block (on the heap and exactly as long, for the address sanitizer).
TEST(InputStreamMem, ReadsNeverPassTheEndOfTheBlock) {
    char* data = new char[5];
    memcpy(data, "abcde", 5);
    FZInputStreamMem* s = FZInputStreamMem::create(data, 5);
    char out[16];
    memset(out, 'x', sizeof(out));
    EXPECT_EQ(s->getBlock(out, 3), 3);
    // Refilled so that bytes the short read must not touch are recognisable: 2 bytes arrive, and
    // the third is still 'x'.
    memset(out, 'x', sizeof(out));
    EXPECT_EQ(s->getBlock(out, 8), 2);
    EXPECT_EQ(std::string(out, 3), "dex");
    EXPECT_TRUE(s->eos());
    EXPECT_EQ(s->getBlock(out, 4), 0);
    // The position is 5 here, so adding this count to it would overflow an int; the stream must
    // still answer 0.
    EXPECT_EQ(s->getBlock(out, 0x7fffffff), 0);
    EXPECT_EQ(s->get(), -1);
    EXPECT_TRUE(s->eos());
    s->release();
    delete[] data;

    // With a length of 0 the stream is at its end from the start, and the 'z' behind the pointer
    // must not come out.
    char empty[1] = {'z'};
    FZInputStreamMem* none = FZInputStreamMem::create(empty, 0);
    EXPECT_TRUE(none->eos());
    EXPECT_EQ(none->getBlock(out, 1), 0);
    EXPECT_EQ(none->get(), -1);
    none->release();
}

TEST(InputStreamStd, ReadsAFileAndGivesAShortCountAtItsEnd) {
    TempFolder tmp;
    const std::string& dir = tmp.root();
    std::string path = dir + "/data.bin";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite("xyz\xff", 1, 4, f);
    fclose(f);

    FZInputStreamStd* s = FZInputStreamStd::create(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get(), 'x');
    char buf[16];
    // One of the four bytes is already taken, so a request for 16 gives 3. For a file it is this
    // short read that brings the end.
    EXPECT_EQ(s->getBlock(buf, 16), 3);
    // Compared as unsigned, because a plain char may be signed and would then hold -1 here.
    EXPECT_EQ(static_cast<unsigned char>(buf[2]), 0xff);
    EXPECT_TRUE(s->eos());
    EXPECT_EQ(s->get(), -1);
    s->release();
}

TEST(InputStreamStd, OpensBackslashPathsAsSlashesAndFailsOnMissingFiles) {
    TempFolder tmp;
    const std::string& dir = tmp.root();
    std::string path = dir + "/f.txt";
    FILE* f = fopen(path.c_str(), "wb");
    fputs("ok", f);
    fclose(f);

    std::string backslashed = path;
    // dir.size() is the index of the separator between the folder and the file name, so just that
    // one slash is changed.
    backslashed[dir.size()] = '\\';
    FZInputStreamStd* s = FZInputStreamStd::create(backslashed.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get(), 'o');
    s->release();

    EXPECT_EQ(FZInputStreamStd::create((dir + "/missing").c_str()), nullptr);
    EXPECT_EQ(FZInputStreamStd::create(nullptr), nullptr);
}

TEST(InputStreamStd, AReadErrorEndsTheStream) {
    // A folder opens for reading, but every read of it fails: a reader looping until the end
    // of the stream must stop.
    TempFolder tmp;
    const std::string& dir = tmp.root();
    FZInputStreamStd* s = FZInputStreamStd::create(dir.c_str());
    ASSERT_NE(s, nullptr);
    {
        char buf[8];
        int reads = 0;
        // The cap of 10 makes a stream that never ends fail the test instead of hanging it.
        while (!s->eos() && reads < 10) {
            s->get();
            s->getBlock(buf, 8);
            ++reads;
        }
        EXPECT_TRUE(s->eos());
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(s->getBlock(buf, 8), 0);
        s->release();
    }
}

TEST(InputStreamStd, CutsOverlongPathsAt4095Bytes) {
    TempFolder tmp;
    const std::string& dir = tmp.root();
    std::string folder = dir;
    // Each round adds 101 bytes, a slash and 100 letters. Stopping between 3850 and 3950 leaves
    // 144 to 244 bytes for the file name, within the usual limit of 255 for one name.
    while (folder.size() + 101 <= 3950) {
        folder += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    std::string name = folder + "/" + std::string(4095 - folder.size() - 1, 'f');
    ASSERT_EQ(name.size(), 4095u);
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("k", f);
    fclose(f);

    // The file's own path is exactly 4095 bytes, so the cut removes just "EXTRA" and the open
    // finds the file. Uncut, the path would be too long for the system to open.
    FZInputStreamStd* s = FZInputStreamStd::create((name + "EXTRA").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get(), 'k');
    s->release();
}

TEST(Mystrncpy, CopiesAtMostCountMinusOneAndTerminates) {
    struct Case {
        const char* src;
        int count;
        const char* expected;
        int result;
    } cases[] = {
        {"abcdef", 4, "abc", 4},
        {"", 10, "", 1},
        {"abc", 1, "", 1},
        {"abc", 10, "abc", 4},
        {"abc", 4, "abc", 4},
    };
    // The result counts the terminator too: "abc" with room for 10 gives 4, and "abcdef" with room
    // for 4 keeps three letters and also gives 4. With room for 1 just the terminator is written.
    for (const Case& c : cases) {
        char dst[16];
        // A copy that forgot its terminator would show up as a tail of Zs.
        memset(dst, 'Z', sizeof(dst));
        EXPECT_EQ(mystrncpy(c.src, dst, c.count), c.result) << c.src << " " << c.count;
        EXPECT_STREQ(dst, c.expected);
    }
    // No room for even the terminator: nothing is written.
    for (int count : {0, -5}) {
        // The array brings its own terminator, so the comparison below stays valid when nothing is
        // written.
        char dst[4] = {'Z', 'Z', 'Z', 0};
        EXPECT_EQ(mystrncpy("abc", dst, count), 0) << count;
        EXPECT_STREQ(dst, "ZZZ");
    }
}
