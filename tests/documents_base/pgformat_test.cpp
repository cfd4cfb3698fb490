// Telling EPUB, comic books, XPS and pictures from text by their bytes.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "mudocfixtures.h"
#include "pgformat.h"
#include "zipwriter.h"

namespace {

// `magic` is null in the rows where no format is expected, and a failure prints `what` to tell the
// rows apart. Because `bytes` is a std::string, a literal with zeros inside needs the constructor
// that takes a length, as in the TIFF rows: the plain conversion ends at the first zero.
struct FormatCase {
    const char* what;
    std::string bytes;
    const char* name;
    PGFormat format;
    const char* magic;
};

// Wraps the bytes in a read-only memory stream, so the guess sees a FILE as it would for a real
// document, and hands the name over separately. The const_cast is needed only for fmemopen's
// signature, as mode "rb" does not write. If no stream can be had, the returned magic is a message
// instead of null, so even a row that expects None fails visibly.
PGFormatGuess guessOf(const std::string& bytes, const char* name) {
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!f) return {PGFormat::None, "fmemopen failed"};
    PGFormatGuess guess = guessFormatOfFile(f, name);
    fclose(f);
    return guess;
}

std::string epub() {
    return epubOf({{"One", numberedParagraphs(1, 2)}});
}

TEST(FormatGuess, ByTheBytesWithTheNameOnlyBreakingTies) {
    std::string book = epub();
    // An e-book whose "mimetype" entry is not first still has its container file.
    std::string lateMimetype = zipOf({{"META-INF/container.xml", "<container/>"}, {"mimetype", "application/epub+zip"}});
    std::string comic = cbzOf(2, {0xff0000}, 20, 30);
    std::string xps = zipOf({{"[Content_Types].xml", "<Types/>"}, {"FixedDocumentSequence.fdseq", "<x/>"},
                             {"Documents/1/Pages/1.fpage", "<FixedPage/>"}});
    std::string otherZip = zipOf({{"readme.txt", "plain words"}});
    // The size field of a bitmap's info header starts at byte 14, after 2 + 12 bytes, and holds 40
    // (0x28) in little-endian order. In the row with "BMW cars" the same place holds letters,
    // which is what keeps that text from passing as a picture.
    std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(40, '\0');
    // Where bytes and name disagree, recognisable bytes win: a comic called comic.epub stays a
    // comic. The name counts only once the bytes show an archive of no known kind, so words called
    // book.epub give None. A tar needs a picture among its entries, and the "ustar" mark alone is
    // not enough.
    const FormatCase cases[] = {
        {"EPUB", book, "book.epub", PGFormat::EPUB, "epub"},
        {"EPUB named as text", book, "notes.txt", PGFormat::EPUB, "epub"},
        {"EPUB with mimetype later", lateMimetype, "x", PGFormat::EPUB, "epub"},
        {"comic book", comic, "comic.cbz", PGFormat::ComicBook, "cbz"},
        {"comic book named EPUB", comic, "comic.epub", PGFormat::ComicBook, "cbz"},
        {"XPS", xps, "page.xps", PGFormat::XPS, "xps"},
        {"XPS named as zip", xps, "page.zip", PGFormat::XPS, "xps"},
        {"PNG named as text", pngPicture(4, 4, 0x00ff00), "a.txt", PGFormat::Picture, "png"},
        {"JPEG", jpegPicture(8, 8, 0x0000ff), "photo", PGFormat::Picture, "jpg"},
        {"GIF", "GIF89a\x01\0\x01\0", "g", PGFormat::Picture, "gif"},
        {"TIFF little-endian", std::string("II*\0", 4) + "rest", "t", PGFormat::Picture, "tif"},
        {"TIFF big-endian", std::string("MM\0*", 4) + "rest", "t", PGFormat::Picture, "tif"},
        {"JPEG 2000", std::string("\0\0\0\x0cjP  \r\n\x87\n", 12), "j", PGFormat::Picture, "jp2"},
        {"bitmap", bmp, "b", PGFormat::Picture, "bmp"},
        // Text that starts like a bitmap's signature is text.
        {"text starting BM", "BMW cars and other things, in a list of words.", "cars.bmp", PGFormat::None, nullptr},
        {"plain text", "Just words.\n", "book.epub", PGFormat::None, nullptr},
        {"empty file", "", "empty.cbz", PGFormat::None, nullptr},
        // Archives that are none of the three: the name decides, and any other is no text.
        {"other archive named EPUB", otherZip, "book.epub", PGFormat::EPUB, "epub"},
        {"other archive named XPS", otherZip, "doc.oxps", PGFormat::XPS, "xps"},
        {"other archive", otherZip, "files.zip", PGFormat::ComicBook, "cbz"},
        {"archive cut before its directory", book.substr(0, book.size() / 2), "cut.epub", PGFormat::EPUB, "epub"},
        {"comic cut before its directory", comic.substr(0, 200), "cut.cbz", PGFormat::ComicBook, "cbz"},
        {"archive head only", "PK\3\4", "x.txt", PGFormat::ComicBook, "cbz"},
        {"comic book in tar", tarOf({{"notes.txt", "x"}, {"p1.png", pngPicture(4, 4, 0)}}), "c.cbt", PGFormat::ComicBook,
         "cbz"},
        {"comic book in an old tar", tarOf({{"p1.jpg", jpegPicture(8, 8, 0)}}, false), "c", PGFormat::ComicBook, "cbz"},
        {"tar of text", tarOf({{"a.txt", "words"}, {"b.txt", "more"}}), "t.cbt", PGFormat::None, nullptr},
        {"text with ustar at 257", std::string(257, 'a') + "ustar " + std::string(600, 'b'), "t.cbt", PGFormat::None,
         nullptr},
    };
    for (const FormatCase& c : cases) {
        PGFormatGuess guess = guessOf(c.bytes, c.name);
        EXPECT_EQ(guess.format, c.format) << c.what;
        // The expected magic is compared as text, since two equal strings may lie at different
        // addresses. A null gets its own check of the pointer.
        if (c.magic)
            EXPECT_STREQ(guess.mupdfMagic, c.magic) << c.what;
        else
            EXPECT_EQ(guess.mupdfMagic, nullptr) << c.what;
    }
}

TEST(FormatGuess, ADirectoryThatLiesAboutItsPlaceIsNotFollowed) {
    std::string comic = cbzOf(1, {0x123456}, 8, 8);
    // The end record's directory size and offset, pointing past the end and at absurd sizes.
    for (unsigned offset : {0xffffffffu, 0x7fffffffu, static_cast<unsigned>(comic.size())}) {
        std::string bad = comic;
        // The end record takes 22 bytes when the archive has no comment, so it starts that far
        // before the end of the file. Its directory size is at byte 12 and the directory's offset
        // at byte 16, four bytes each.
        size_t end = bad.size() - 22;
        for (int i = 0; i < 4; ++i) bad[end + 12 + i] = static_cast<char>(0xff);
        // The offset is written lowest byte first: 0x7fffffff becomes ff ff ff 7f. The third
        // offset, the file's own size, is the first position outside it.
        for (int i = 0; i < 4; ++i) bad[end + 16 + i] = static_cast<char>((offset >> (8 * i)) & 0xff);
        // Without a readable directory only the name is left.
        EXPECT_EQ(guessOf(bad, "x.cbz").format, PGFormat::ComicBook);
        EXPECT_EQ(guessOf(bad, "x.epub").format, PGFormat::EPUB);
    }
    // Entry names longer than what is left of the directory end the listing.
    std::string cut = zipOf({{"META-INF/container.xml", "x"}});
    // Finds the header of the only directory entry. Bytes 28 and 29 of it are the length of the
    // entry's name, which becomes 65535.
    size_t dir = cut.find("PK\1\2");
    ASSERT_NE(dir, std::string::npos);
    cut[dir + 28] = static_cast<char>(0xff);
    cut[dir + 29] = static_cast<char>(0xff);
    // The name that points to an EPUB must not be taken from the damaged entry. What remains is an
    // archive of unknown kind, and with a .zip name that counts as a comic book.
    EXPECT_EQ(guessOf(cut, "x.zip").format, PGFormat::ComicBook);
}

TEST(FormatGuess, AMissingFileIsNone) {
    // This goes through the function that takes a path. The .epub ending must not decide when
    // there is no file to read.
    EXPECT_EQ(guessFormat("/no/such/file.epub").format, PGFormat::None);
}

}  // namespace
