// The Palm DOC reader: identification, PalmDOC decompression and the bounds of malformed files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>

#include <string>

#include "outputcapture.h"
#include "palm.h"
#include "textlayout.h"
#include "textdocs_support.h"

namespace {

struct Decoded {
    bool ok = false;
    std::string text;  // the whole buffer, of the reported length
    int isHtml = -1;
};

Decoded decode(const std::string& path) {
    Decoded d;
    int length = -1;
    char* text = palmdoc_decode(path.c_str(), &length, &d.isHtml);
    if (text) {
        d.ok = true;
        d.text.assign(text, (size_t)length);
        EXPECT_EQ(text[length], '\0');
        free(text);
    }
    return d;
}

Decoded decodeFile(const PalmFile& palm) {
    TempFolder folder;
    return decode(folder.file("book.pdb", palm.bytes()));
}

PalmFile compressed(const std::string& record, uint32_t textLength) {
    PalmFile f;
    f.compression = 2;
    f.textLength = textLength;
    f.records = {record};
    return f;
}

struct Decompression {
    const char* name;
    std::string record;
    std::string text;
};

void PrintTo(const Decompression& c, std::ostream* os) {
    *os << c.name;
}

class PalmDecompression : public ::testing::TestWithParam<Decompression> {};

TEST_P(PalmDecompression, DecodesTo) {
    const Decompression& c = GetParam();
    Decoded d = decodeFile(compressed(c.record, (uint32_t)c.text.size()));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalmDecompression,
    ::testing::Values(
        Decompression{"LiteralRunThenOverlappingCopy", std::string("\x03" "abc\x80\x19", 6), "abcabca"},
        Decompression{"SpacePlusLetter", "\xC1", " A"},
        Decompression{"BytesThatStandForThemselves", std::string("\x09\x7F", 2), std::string("\x09\x7F", 2)},
        Decompression{"ZeroByte", std::string("a\x00" "b", 3), std::string("a\x00" "b", 3)},
        // Distance 1, length 10: one byte repeated.
        Decompression{"RunOfOneByte", std::string("x\x80\x0F", 3), std::string(11, 'x')}),
    [](const ::testing::TestParamInfo<Decompression>& info) { return std::string(info.param.name); });

TEST(PalmDecode, RecordsAreAppendedInOrderAndEachStartsItsOwnBackReferences) {
    PalmFile f = compressed("abc", 6);
    // A copy at the start of the second record finds no output of its own to reach into.
    f.records.push_back(std::string("xy\x80\x19", 4));
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, std::string("abcxy\0", 6)) << "the copy ends the text, its record keeps what came before";
}

TEST(PalmDecode, UncompressedRecordsAreCopiedAndShortTextsEndInZeros) {
    PalmFile f;
    f.textLength = 10;
    f.records = {"Hel", "lo"};
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, std::string("Hello\0\0\0\0\0", 10));
    EXPECT_EQ(d.isHtml, 0);
}

TEST(PalmDecode, ARecordBeyondTheAnnouncedLengthIsNotCopied) {
    PalmFile f;
    f.textLength = 5;
    f.records = {"abc", "def", "g"};
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, std::string("abc\0\0", 5));
}

TEST(PalmDecode, OneRecordIsAnEmptyText) {
    PalmFile f;
    f.textLength = 0;
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, "");
    // A length announced without records to fill it stays empty rather than a block of zeros.
    f.textLength = 0x7fffffff;
    d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, "");
}

// The announced length is believed only as far as the records could fill it: no more than
// their buffers, and no more than the file's bytes, five times over when compressed.
TEST(PalmDecode, AWildAnnouncedLengthAllocatesOnlyWhatRecordsCanHold) {
    struct Case {
        const char* name;
        int compression;
        size_t emptyRecords;
    } cases[] = {{"OneRecord", 1, 0}, {"ManyEmptyRecords", 1, 10000}, {"ManyEmptyCompressed", 2, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalmFile f;
        f.compression = c.compression;
        f.textLength = 0xffffffffu;
        f.records.assign(c.emptyRecords, std::string());
        f.records.push_back("text");
        std::string bytes = f.bytes();
        TempFolder folder;
        Decoded d = decode(folder.file("wild.pdb", bytes));
        ASSERT_TRUE(d.ok);
        EXPECT_LE(d.text.size(), bytes.size() * (c.compression == 2 ? 5 : 1));
        EXPECT_EQ(d.text.substr(0, 5), std::string("text\0", 5));
    }
}

struct Identification {
    const char* type;
    const char* creator;
    bool isDocument;
    int isHtml;
};

void PrintTo(const Identification& c, std::ostream* os) {
    *os << c.type << "/" << c.creator;
}

class PalmIdentification : public ::testing::TestWithParam<Identification> {};

TEST_P(PalmIdentification, ByTypeOrCreator) {
    const Identification& c = GetParam();
    PalmFile f;
    f.type = c.type;
    f.creator = c.creator;
    f.textLength = 2;
    f.records = {"hi"};
    TempFolder folder;
    std::string path = folder.file("x.pdb", f.bytes());
    EXPECT_EQ(palmdoc_is_palmdoc(path.c_str()), c.isDocument ? 1 : 0);
    captureStdout();
    Decoded d = decode(path);
    std::string said = capturedStdout();
    EXPECT_EQ(d.ok, c.isDocument);
    if (c.isDocument) {
        EXPECT_EQ(d.isHtml, c.isHtml);
        EXPECT_EQ(said, "");
    } else {
        EXPECT_EQ(said, path + " is not a Palm Doc file\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PalmIdentification,
                         ::testing::Values(Identification{"TEXt", "abcd", true, 0},
                                           Identification{"abcd", "REAd", true, 0},
                                           Identification{"BOOK", "abcd", true, 1},
                                           Identification{"abcd", "MOBI", true, 1},
                                           Identification{"TEXt", "MOBI", true, 1},
                                           Identification{"text", "read", false, 0},
                                           Identification{"DATA", "appl", false, 0}),
                         [](const ::testing::TestParamInfo<Identification>& info) {
                             return std::string(info.param.type) + "_" + info.param.creator;
                         });

TEST(PalmIdentification, FilesShorterThanTheHeaderOrMissingAreNotDocuments) {
    TempFolder folder;
    std::string full = PalmFile().bytes();
    std::string shortPath = folder.file("short.pdb", full.substr(0, 77));
    EXPECT_EQ(palmdoc_is_palmdoc(shortPath.c_str()), 0);
    EXPECT_FALSE(decode(shortPath).ok);
    EXPECT_EQ(palmdoc_is_palmdoc(folder.at("missing.pdb").c_str()), 0);
    EXPECT_FALSE(decode(folder.at("missing.pdb")).ok);
}

TEST(PalmDecode, UnknownCompressionIsRefusedWithItsMessage) {
    PalmFile f;
    f.compression = 3;
    f.textLength = 2;
    f.records = {"hi"};
    captureStdout();
    Decoded d = decodeFile(f);
    EXPECT_EQ(capturedStdout(), "error: unknown file compression type: 3\n");
    EXPECT_FALSE(d.ok);
}

TEST(PalmDecode, ARecordListOrRecordBeyondTheFileFailsSilently) {
    PalmFile f;
    f.textLength = 4;
    f.records = {"text"};
    std::string bytes = f.bytes();
    TempFolder folder;
    // The list announces 200 records but holds two entries.
    std::string manyRecords = bytes;
    manyRecords[76] = 0;
    manyRecords[77] = (char)200;
    captureStdout();
    EXPECT_FALSE(decode(folder.file("list.pdb", manyRecords)).ok);
    // Record 1 runs past the end of the file: its read comes up short.
    PalmFile two;
    two.textLength = 8;
    two.records = {"text", "more"};
    std::string cut = two.bytes();
    cut[78 + 8 * 2 + 2] = 0x10;
    EXPECT_FALSE(decode(folder.file("cut.pdb", cut)).ok);
    // No record at all: not even the document header.
    std::string none = bytes.substr(0, 78);
    none[76] = none[77] = 0;
    EXPECT_FALSE(decode(folder.file("none.pdb", none)).ok);
    EXPECT_EQ(capturedStdout(), "");
}

// A book cut short (a copy broken off, a full card) shows the records that are whole, and no
// more: the text ends where they do.
TEST(PalmDecode, ABookCutShortShowsTheRecordsThatAreWhole) {
    for (int compression : {1, 2}) {
        SCOPED_TRACE(compression);
        PalmFile f;
        f.compression = compression;
        std::string whole;
        for (int i = 0; i < 10; ++i) {
            // Literal bytes only, so that either compression stores them as they are.
            std::string record(400, char('a' + i));
            f.records.push_back(record);
            whole += record;
        }
        f.textLength = (uint32_t)whole.size();
        std::string bytes = f.bytes();
        TempFolder folder;
        Decoded full = decode(folder.file("whole.pdb", bytes));
        ASSERT_TRUE(full.ok);
        ASSERT_EQ(full.text, whole);
        // Cut at 90 %: inside the last record but one, so eight are whole (the last record runs
        // to the file's end and is never known to be cut).
        Decoded cut = decode(folder.file("cut.pdb", bytes.substr(0, bytes.size() * 9 / 10)));
        ASSERT_TRUE(cut.ok);
        EXPECT_EQ(cut.text, whole.substr(0, 8 * 400));
    }
}

// Malformed records are shown as far as they decode: the record's bytes before the fault
// are kept and nothing after it is read. The sanitizer build checks that no case reads or
// writes outside the record buffers.
struct Malformed {
    const char* name;
    std::string record;
    std::string kept;
};

void PrintTo(const Malformed& c, std::ostream* os) {
    *os << c.name;
}

class PalmMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(PalmMalformed, KeepsWhatDecodedBeforeTheFault) {
    const Malformed& c = GetParam();
    PalmFile f = compressed(c.record, 20000);
    f.records.push_back("never");
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    ASSERT_GT(d.text.size(), c.kept.size());
    EXPECT_EQ(d.text.substr(0, c.kept.size() + 1), c.kept + std::string(1, '\0'));
    EXPECT_EQ(d.text.find("never"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalmMalformed,
    ::testing::Values(
        Malformed{"DistanceZero", std::string("ab\x80\x00" "cd", 6), "ab"},
        Malformed{"DistanceBeforeTheRecordsStart", std::string("ab\x80\x18" "cd", 6), "ab"},
        Malformed{"FarthestDistance", std::string("ab\xBF\xFF", 4), "ab"},
        Malformed{"LiteralRunCutOff", std::string("ab\x08" "xyz", 6), "ab"},
        Malformed{"PairCutOff", std::string("ab\x80", 3), "ab"},
        Malformed{"CopiesPastTheOutputBuffer",
                  // 1 byte, then 600 copies of 10: 6001 bytes of 'z', one more than fits.
                  [] {
                      std::string r = "z";
                      for (int i = 0; i < 600; i++) r += std::string("\x80\x0F", 2);
                      return r;
                  }(),
                  std::string(5991, 'z')},
        Malformed{"SpacePairPastTheOutputBuffer",
                  [] { return std::string(5999, 'a') + "\xC1"; }(), std::string(5999, 'a')}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(PalmMalformed, ARecordLongerThanItsBufferIsCutThereAndEndsTheText) {
    PalmFile f;
    f.textLength = 20000;
    f.records = {std::string(7000, 'q'), "never"};
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text.find_first_not_of('q'), (size_t)kPalmRecordBytes);
    EXPECT_EQ(d.text.find("never"), std::string::npos);
}

TEST(PalmMalformed, ARecordEndingBeforeItStartsEndsTheText) {
    PalmFile f;
    f.textLength = 20;
    f.records = {"first", "second", "third"};
    std::string bytes = f.bytes();
    // Record 3's offset (entry 3) moved before record 2's: record 2 ends before it starts.
    bytes[78 + 8 * 3 + 3] = (char)(bytes[78 + 8 * 2 + 3] - 1);
    TempFolder folder;
    Decoded d = decode(folder.file("back.pdb", bytes));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, std::string("first") + std::string(15, '\0'));

    // The last record starting past the end of the file ends before it starts too.
    PalmFile one;
    one.textLength = 4;
    one.records = {"text"};
    bytes = one.bytes();
    bytes[78 + 8] = 0x7f;
    d = decode(folder.file("far.pdb", bytes));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, std::string(4, '\0'));
}

TEST(PalmDecompress, NeverWritesPastTheCapacityItIsGiven) {
    // A direct call with a tight buffer and guard bytes after it.
    unsigned char out[8 + 4];
    memset(out, 0xEE, sizeof out);
    bool intact = true;
    const unsigned char in[] = {'a', 0x80, 0x0F};
    EXPECT_EQ(palmdoc_decompress(in, 3, out, 8, intact), 1);
    EXPECT_FALSE(intact);
    EXPECT_EQ(out[8], 0xEE);
    const unsigned char literal[] = {0x05, '1', '2', '3', '4', '5'};
    EXPECT_EQ(palmdoc_decompress(literal, 6, out, 4, intact), 0);
    EXPECT_FALSE(intact);
    EXPECT_EQ(out[4], 0xEE);
    EXPECT_EQ(palmdoc_decompress(literal, 6, out, 8, intact), 5);
    EXPECT_TRUE(intact);
}

// A Palm DOC text is read up to the same 4 MiB as plain text: records past the cap are not
// copied, whatever length record 0 announces.
TEST(PalmDecode, TheTextIsCappedAtFourMebibytesLikePlainText) {
    PalmFile f;
    f.textLength = 8u << 20;
    for (int i = 0; i < 1100; i++) f.records.push_back(std::string(4096, (char)('a' + i % 26)));
    Decoded d = decodeFile(f);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.text.size(), (size_t)kTextByteCap);
    for (int i = 0; i < 1024; i++) ASSERT_EQ(d.text[(size_t)4096 * i + 4095], (char)('a' + i % 26)) << "record " << i + 1;
}

// Record offsets are unsigned 32-bit values, and the last record is read to the end of the
// file without asking its size: a record stored past 2 GiB (in a sparse file) is found.
TEST(PalmDecode, ARecordPastTwoGibibytesIsRead) {
    PalmFile f;
    f.textLength = 9;
    f.records = {"far away!"};
    std::string bytes = f.bytes();
    const uint32_t far = 0x80000010u;
    bytes.resize(bytes.size() - 9);
    for (int i = 0; i < 4; i++) bytes[78 + 8 + i] = (char)(far >> (24 - 8 * i));
    TempFolder folder;
    std::string path = folder.file("far.pdb", bytes);
    FILE* out = fopen(path.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    bool written = fseeko(out, (off_t)far, SEEK_SET) == 0 && fwrite("far away!", 1, 9, out) == 9;
    fclose(out);
    if (!written) GTEST_SKIP() << "no file past 2 GiB here";
    Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.text, "far away!");
}

}  // namespace
