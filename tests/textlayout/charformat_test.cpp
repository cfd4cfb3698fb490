// Character formats on FreeType: strike choice and size steps, heights, glyph lookup through
// the font codepage, control characters, and copying glyphs into the page.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "heapcount.h"
#include "resources.h"
#include "textlayout.h"

#include FT_BITMAP_H

namespace {

// The outline fonts are read from these fixed paths, so the tests that use them need the DejaVu
// fonts installed there.
const char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Gives each test a FreeType library of its own and two ways to make a format in it. The
// unique_ptr locals of a test body are destroyed before TearDown closes the library, so a format
// should not be kept in a fixture member without resetting it first.
class CharFormat : public ::testing::Test {
protected:
    FT_Library library = nullptr;
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
    void TearDown() override { FT_Done_FreeType(library); }

    std::unique_ptr<LCharFormatImpl> builtIn(int size, const char* codepage = "CP1251") {
        // A nonzero length makes create take the pointer as font data in memory; the 0 passed by
        // file() below makes it a path. A refused font comes back as null, hence the ASSERT_TRUE
        // checks in the tests.
        LCharFormat* f = LCharFormat::create(library, reinterpret_cast<char*>(res_txtfont), size_res_txtfont,
                                             size, const_cast<char*>(codepage));
        return std::unique_ptr<LCharFormatImpl>(static_cast<LCharFormatImpl*>(f));
    }
    std::unique_ptr<LCharFormatImpl> file(const char* path, int size, const char* codepage = "UTF-16") {
        LCharFormat* f = LCharFormat::create(library, const_cast<char*>(path), 0, size, const_cast<char*>(codepage));
        return std::unique_ptr<LCharFormatImpl>(static_cast<LCharFormatImpl*>(f));
    }
};

TEST_F(CharFormat, BuiltInFontIsSixOneBitStrikesInTheirOwnFaces) {
    std::unique_ptr<LCharFormatImpl> f = builtIn(13);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->scalable);
    EXPECT_EQ(f->face->num_faces, 6);
    // Each pair is a pixel height and the index of the face that holds it, in rising order of
    // height.
    std::vector<std::pair<int, int> > want = {{13, 0}, {16, 1}, {19, 2}, {21, 3}, {27, 4}, {35, 5}};
    EXPECT_EQ(f->strikes, want);
    // The faces are opened again directly through FreeType, so the font data is checked
    // independently of the format's own bookkeeping.
    for (int i = 0; i < 6; i++) {
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(library, res_txtfont, size_res_txtfont, i, &face), 0);
        EXPECT_FALSE(FT_IS_SCALABLE(face));
        ASSERT_EQ(face->num_fixed_sizes, 1);
        EXPECT_EQ(face->available_sizes[0].height, want[i].first);
        // A face without outlines accepts only a size that matches one of its strikes, so success
        // here confirms the height.
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, want[i].first), 0);
        // The font's one map is indexed by Windows-1251 bytes (FreeType leaves it unselected).
        ASSERT_EQ(face->num_charmaps, 1);
        // Without a selected map the character lookups below would all give glyph 0.
        ASSERT_EQ(FT_Set_Charmap(face, face->charmaps[0]), 0);
        ASSERT_EQ(FT_Load_Char(face, 0xC6, FT_LOAD_RENDER), 0);
        EXPECT_EQ(face->glyph->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
        // Bytes below 32 have no glyph of their own and fall to glyph 0; all the 224 others must
        // have one.
        for (unsigned byte = 0; byte < 256; byte++) {
            if (byte < 32)
                EXPECT_EQ(FT_Get_Char_Index(face, byte), 0u) << "byte " << byte;
            else
                EXPECT_NE(FT_Get_Char_Index(face, byte), 0u) << "byte " << byte;
        }
        FT_Done_Face(face);
    }
}

// Both readers take little-endian values byte by byte, so neither alignment nor the host's byte
// order matters: bytes 34 12 give 0x1234. They check no bounds; the caller does that first.
unsigned u16At(const unsigned char* b, size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned u32At(const unsigned char* b, size_t at) { return u16At(b, at) | (u16At(b, at + 2) << 16); }

// FreeType opens bare FNT files and other containers too; the file itself must be the
// Windows font library: an MZ stub leading to an NE header whose resource table holds a
// FONTDIR and one FONT per strike.
TEST(BuiltInFontFile, IsANewExecutableWithAFontResourcePerStrike) {
    const unsigned char* b = res_txtfont;
    const size_t size = (size_t)size_res_txtfont;
    ASSERT_GT(size, 0x40u);
    EXPECT_EQ(b[0], 'M');
    EXPECT_EQ(b[1], 'Z');
    // The 32-bit value at 0x3c of the MZ header is the file offset of the NE header.
    size_t ne = u32At(b, 0x3c);
    ASSERT_LT(ne + 0x40, size);
    EXPECT_EQ(b[ne], 'N');
    EXPECT_EQ(b[ne + 1], 'E');

    // The field at 0x24 counts from the start of the NE header, not of the file.
    size_t table = ne + u16At(b, ne + 0x24);
    ASSERT_LT(table + 2, size);
    // Resource offsets and lengths are stored in units of 1 << shift. With a shift of 4, a stored
    // 0x10 means byte 0x100.
    unsigned shift = u16At(b, table);
    int fontDirs = 0;
    std::vector<size_t> fonts, fontLengths;
    // Each block is an 8-byte head with a type and a count, followed by that many 12-byte records.
    // A type of 0 ends the table, and the bounds in both loops stop a damaged count from reading
    // past the data.
    for (size_t at = table + 2; at + 8 <= size;) {
        unsigned type = u16At(b, at);
        if (type == 0) break;
        unsigned count = u16At(b, at + 2);
        at += 8;
        for (unsigned i = 0; i < count && at + 12 <= size; i++, at += 12) {
            size_t offset = (size_t)u16At(b, at) << shift, length = (size_t)u16At(b, at + 2) << shift;
            ASSERT_LE(offset + length, size);
            // The high bit marks a numeric resource type; 7 is a font directory and 8 a font.
            if (type == 0x8007) fontDirs++;
            if (type == 0x8008) {
                fonts.push_back(offset);
                fontLengths.push_back(length);
            }
        }
    }
    EXPECT_EQ(fontDirs, 1);
    ASSERT_EQ(fonts.size(), 6u);
    const int heights[] = {13, 16, 19, 21, 27, 35};
    for (size_t i = 0; i < fonts.size(); i++) {
        const unsigned char* fnt = b + fonts[i];
        // The header fields read below end at byte 96, so this check covers them all.
        ASSERT_GE(fontLengths[i], 118u);
        unsigned version = u16At(fnt, 0);
        EXPECT_TRUE(version == 0x200 || version == 0x300) << "strike " << i;
        // The resource length is rounded up to the alignment unit, so the size the font states for
        // itself may be smaller but never larger.
        EXPECT_LE(u32At(fnt, 2), fontLengths[i]) << "strike " << i;
        EXPECT_EQ(u16At(fnt, 66) & 1, 0u) << "a raster font, one bit per pixel";
        EXPECT_EQ(b[fonts[i] + 85], 204) << "Windows-1251 charset, strike " << i;
        EXPECT_EQ((int)u16At(fnt, 88), heights[i]);
        // First and last character, the same range of 32 to 255 that the lookup test above finds
        // glyphs for.
        EXPECT_EQ(fnt[95], 32);
        EXPECT_EQ(fnt[96], 255);
    }
}

// Size 14 is one away from 13 and two from 16, so it gets 13. Size 20 lies midway between 19 and
// 21 and goes up to 21. Sizes beyond either end get the outermost strike.
TEST_F(CharFormat, ChoosesTheNearestStrikeWithTiesGoingUp) {
    struct Case {
        int requested, strike;
    } cases[] = {{11, 13}, {14, 13}, {15, 16}, {20, 21}, {13, 13}, {40, 35}, {1, 13}, {100, 35}};
    for (const Case& c : cases) {
        std::unique_ptr<LCharFormatImpl> f = builtIn(c.requested);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->size, c.strike) << "requested " << c.requested;
        // The chain knows only the strikes in the table, 13, 16, 21 and 35; a case that lands on
        // 19 or 27 needs a branch of its own.
        EXPECT_EQ(f->faceIndex, c.strike == 13 ? 0 : c.strike == 16 ? 1 : c.strike == 21 ? 3 : 5);
        EXPECT_EQ(f->face->size->metrics.y_ppem, c.strike);
    }
}

// Steps a format `count` times and lists the sizes reached.
std::vector<int> steps(LCharFormatImpl& f, bool up, int count) {
    std::vector<int> sizes;
    for (int i = 0; i < count; i++) {
        if (up)
            f.increase();
        else
            f.decrease();
        // The size is recorded even when the step changed nothing, so a limit shows up as a
        // repeated value.
        sizes.push_back(f.size);
    }
    return sizes;
}

// A bitmap font moves one strike per step and stays put at either end. An outline font multiplies
// or divides by 6/5 in whole numbers: 11 * 6 / 5 is 13, then 15, 18, 21.
TEST_F(CharFormat, SizeStepsWalkTheStrikesOrScaleBySixFifths) {
    std::unique_ptr<LCharFormatImpl> bitmap = builtIn(13);
    EXPECT_EQ(steps(*bitmap, true, 6), (std::vector<int>{16, 19, 21, 27, 35, 35}));
    EXPECT_EQ(bitmap->faceIndex, 5);
    EXPECT_EQ(steps(*bitmap, false, 6), (std::vector<int>{27, 21, 19, 16, 13, 13}));
    EXPECT_EQ(bitmap->faceIndex, 0);

    std::unique_ptr<LCharFormatImpl> up = file(kSans, 11);
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->scalable);
    // From 43 the next size would be 51, and that step is not taken.
    EXPECT_EQ(steps(*up, true, 9), (std::vector<int>{13, 15, 18, 21, 25, 30, 36, 43, 43}));
    std::unique_ptr<LCharFormatImpl> down = file(kSerif, 11);
    // 11 * 5 / 6 is 9, then 7, 5 and 4. The next would be 3, which is refused, so 4 repeats.
    EXPECT_EQ(steps(*down, false, 5), (std::vector<int>{9, 7, 5, 4, 4}));
    std::unique_ptr<LCharFormatImpl> five = file(kSerif, 5);
    EXPECT_EQ(steps(*five, false, 2), (std::vector<int>{4, 4}));
    // 4 * 6 / 5 truncates back to 4, so a step up from there changes nothing.
    EXPECT_EQ(steps(*five, true, 1), (std::vector<int>{4}));
    std::unique_ptr<LCharFormatImpl> forty = file(kSerif, 40);
    // 40 reaches 48, but 57 is refused.
    EXPECT_EQ(steps(*forty, true, 2), (std::vector<int>{48, 48}));
    // A size from the preferences as it is steps down without wrapping.
    std::unique_ptr<LCharFormatImpl> huge = file(kSerif, INT_MAX);
    // The product is reckoned in 64 bits, since INT_MAX * 5 does not fit an int; the quotient is
    // 1789569705.
    EXPECT_EQ(steps(*huge, false, 1), (std::vector<int>{(int)(INT_MAX * 5LL / 6)}));
}

// FreeType takes pixel sizes as unsigned, so a negative size passed straight on would turn into an
// enormous one. The checks on y_ppem and on the advance rule that out, both at first and after a
// step up.
TEST_F(CharFormat, SizesBelowOneGetTheSmallestGlyphsNotTheLargest) {
    for (int size : {0, -5, INT_MIN}) {
        std::unique_ptr<LCharFormatImpl> f = file(kSerif, size);
        ASSERT_TRUE(f);
        EXPECT_LE(f->face->size->metrics.y_ppem, 1) << "size " << size;
        f->increase();
        EXPECT_LE(f->face->size->metrics.y_ppem, 1) << "size " << size << " after a step up";
        std::vector<unsigned char> page(32 * 32, 0);
        // The last argument is the baseline row and has to agree with the row in the pointer given
        // to draw, 16 in both places here.
        f->setClip(page.data(), 32, 16);
        unsigned short w = 'W';
        f->draw(page.data() + 16 * 32 + 8, 32, &w);
        int advance, height;
        f->mesure(&w, advance, height);
        // Advances are in 64ths of a pixel, so the bound is two pixels.
        EXPECT_LE(advance, 2 * 64) << "size " << size;
    }
}

// Advances and bitmaps depend on the size and must go when it changes, or text would be laid out
// with old widths. Glyph indices are kept, although this step moves from the face of strike 13 to
// that of strike 16.
TEST_F(CharFormat, SizeStepsDropAdvancesAndBitmapsButKeepGlyphIndices) {
    std::unique_ptr<LCharFormatImpl> f = builtIn(13);
    unsigned short m = 'm';
    int advance13, h;
    // Measuring fills the advance cache and drawing the bitmap cache, so both have something to
    // lose in the step.
    f->mesure(&m, advance13, h);
    std::vector<unsigned char> page(64 * 64, 0);
    f->setClip(page.data(), 64, 40);
    f->draw(page.data() + 40 * 64 + 2, 64, &m);
    EXPECT_EQ(f->bitmaps.size(), 1u);
    f->increase();
    EXPECT_TRUE(f->advances.empty());
    EXPECT_TRUE(f->bitmaps.empty());
    EXPECT_EQ(f->glyphIndices.count('m'), 1u);
    int advance16;
    f->mesure(&m, advance16, h);
    EXPECT_GT(advance16, advance13);
}

// The height is size * 6 / 5 in whole numbers plus the gap: 16 gives 19, and a gap of 2 makes it
// 21. A gap of -13 at size 11 brings it to exactly 0.
TEST_F(CharFormat, HeightIsSixFifthsOfTheSizePlusTheLinesGap) {
    struct Case {
        const char* font;
        int size, gap, height;
    } cases[] = {
        {kSans, 11, 0, 13}, {kSans, 20, 0, 24}, {kSans, 11, 3, 16}, {kSans, 11, -13, 0},
        {nullptr, 13, 0, 15}, {nullptr, 35, 0, 42}, {nullptr, 16, 2, 21},
        // Values from the preferences as they are stop at the largest height.
        {kSans, 11, INT_MAX - 5, INT_MAX}, {nullptr, 16, INT_MAX, INT_MAX}, {kSans, 2000000000, 0, INT_MAX},
    };
    for (const Case& c : cases) {
        std::unique_ptr<LCharFormatImpl> f = c.font ? file(c.font, c.size) : builtIn(c.size);
        ASSERT_TRUE(f);
        f->linesGap = c.gap;
        int advance, height;
        // A letter, a full stop, a line feed and a Cyrillic letter must all report the same
        // height, because it belongs to the line and not to the glyph.
        for (unsigned short code : {(unsigned short)'W', (unsigned short)'.', (unsigned short)10, (unsigned short)0x0436}) {
            f->mesure(&code, advance, height);
            EXPECT_EQ(height, c.height) << "size " << c.size << " gap " << c.gap << " code " << code;
        }
    }
}

// In Windows-1251 the letter U+0416 is byte 0xC6, and the font's map is indexed by such bytes. The
// format must therefore convert the code before it asks FreeType.
TEST_F(CharFormat, LooksUpCharactersThroughTheFontCodepage) {
    std::unique_ptr<LCharFormatImpl> cp1251 = builtIn(16, "CP1251");
    int zhe = cp1251->getGlyph(0x0416);
    EXPECT_NE(zhe, 0);
    EXPECT_EQ((unsigned)zhe, FT_Get_Char_Index(cp1251->face, 0xC6));
    // The cache is keyed by the Unicode code, not by the converted byte.
    EXPECT_EQ(cp1251->glyphIndices.at(0x0416), zhe);
    EXPECT_EQ((unsigned)cp1251->getGlyph('A'), FT_Get_Char_Index(cp1251->face, 'A'));
    EXPECT_EQ((unsigned)cp1251->getGlyph(0x0451), FT_Get_Char_Index(cp1251->face, 0xB8));  // ё

    // "UTF-16" means no conversion: the code itself is looked up.
    std::unique_ptr<LCharFormatImpl> direct = builtIn(16, "UTF-16");
    EXPECT_EQ(direct->codepage, nullptr);
    EXPECT_EQ((unsigned)direct->getGlyph(0x0416), FT_Get_Char_Index(direct->face, 0x0416));
    std::unique_ptr<LCharFormatImpl> unicode = file(kSerif, 16, "UTF-16");
    EXPECT_NE(unicode->getGlyph(0x0416), 0);
    EXPECT_EQ((unsigned)unicode->getGlyph(0x0416), FT_Get_Char_Index(unicode->face, 0x0416));

    // Two bytes out are read little-endian: U+4100 in UCS-2BE is 41 00, looked up as 'A'.
    std::unique_ptr<LCharFormatImpl> twoBytes = builtIn(16, "UCS-2BE");
    EXPECT_NE(twoBytes->getGlyph(0x4100), 0);
    EXPECT_EQ((unsigned)twoBytes->getGlyph(0x4100), FT_Get_Char_Index(twoBytes->face, 'A'));
}

// Pixels of one character drawn by a format, on a page of its own.
std::vector<unsigned char> drawnAlone(LCharFormat* f, unsigned short code) {
    std::vector<unsigned char> page(64 * 64, 0);
    f->setClip(page.data(), 64, 44);
    f->draw(page.data() + 44 * 64 + 8, 64, &code);
    // The clip is withdrawn before the page leaves this function, so the format holds no pointer
    // into a buffer that is no longer its own to draw on.
    f->setClip(nullptr, 0, 0);
    return page;
}

TEST_F(CharFormat, KeepsItsOwnCopyOfTheCodepageName) {
    // The name handed over dies with its caller's call; glyphs first looked up afterwards still
    // go through the codepage.
    std::string* name = new std::string("CP1251");
    LCharFormat* made = LCharFormat::create(library, reinterpret_cast<char*>(res_txtfont), size_res_txtfont, 16,
                                            &(*name)[0]);
    ASSERT_NE(made, nullptr);
    std::unique_ptr<LCharFormatImpl> f(static_cast<LCharFormatImpl*>(made));
    // The name is overwritten before it is freed. Freed memory may keep its old contents, and a
    // format that had only stored the pointer could then still appear to work.
    name->assign(name->size(), 'x');
    delete name;
    EXPECT_STREQ(f->codepage, "CP1251");
    EXPECT_EQ((unsigned)f->getGlyph(0x0416), FT_Get_Char_Index(f->face, 0xC6));
    EXPECT_NE(f->getGlyph(0x0416), 0);
}

// If the codepage were applied here, U+0416 would become 0xC6, which a Unicode map takes as a
// different letter. The last codepage in the list does not exist, so a conversion that cannot even
// be opened must not matter either.
TEST_F(CharFormat, AFaceWithAUnicodeMapIsLookedUpByUnicodeWhateverTheCodepage) {
    std::unique_ptr<LCharFormatImpl> unicode = file(kSans, 20, "UTF-16");
    ASSERT_TRUE(unicode);
    EXPECT_TRUE(unicode->unicodeMap);
    std::vector<unsigned char> want = drawnAlone(unicode.get(), 0x0416);
    int ink = 0;
    // Counting strongly covered pixels makes sure the reference is not blank; otherwise the
    // comparisons below could pass with nothing drawn.
    for (unsigned char p : want) ink += p > 128;
    ASSERT_GT(ink, 20);
    for (const char* codepage : {"CP1251", "KOI8-R", "UCS-2BE", "NO-SUCH-CODEPAGE"}) {
        std::unique_ptr<LCharFormatImpl> f = file(kSans, 20, codepage);
        ASSERT_TRUE(f) << codepage;
        EXPECT_EQ((unsigned)f->getGlyph(0x0416), FT_Get_Char_Index(f->face, 0x0416)) << codepage;
        EXPECT_EQ((unsigned)f->getGlyph('A'), FT_Get_Char_Index(f->face, 'A')) << codepage;
        EXPECT_EQ(drawnAlone(f.get(), 0x0416), want) << codepage;
    }
    // The built-in font, a Windows bitmap font indexed by Windows-1251 bytes, keeps its codepage.
    std::unique_ptr<LCharFormatImpl> bytes = builtIn(16, "CP1251");
    EXPECT_FALSE(bytes->unicodeMap);
    EXPECT_EQ((unsigned)bytes->getGlyph(0x0416), FT_Get_Char_Index(bytes->face, 0xC6));
}

TEST_F(CharFormat, AGlyphThatFailsToLoadIsNotCachedAndTriedAgain) {
    std::unique_ptr<LCharFormatImpl> f = file(kSerif, 16);
    unsigned short a = 'A';
    // An index past the end of the face is planted in the lookup cache, which makes loading the
    // glyph fail while the lookup itself succeeds.
    f->glyphIndices['A'] = (int)f->face->num_glyphs + 10;  // no such glyph
    // Starting from -1 shows that a failed measurement really writes 0.
    int advance = -1, height;
    f->mesure(&a, advance, height);
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(f->advances.count('A'), 0u);
    std::vector<unsigned char> page(32 * 32, 7);
    f->setClip(page.data(), 32, 20);
    f->draw(page.data() + 20 * 32 + 4, 32, &a);
    EXPECT_EQ(f->bitmaps.count('A'), 0u);
    // The 7s are a value the page could not get from cleared background, so a failed draw is seen
    // to leave it alone.
    for (unsigned char p : page) ASSERT_EQ(p, 7);

    // With the right index back in place the same format must measure and draw, which proves that
    // the failure was not remembered.
    f->glyphIndices['A'] = (int)FT_Get_Char_Index(f->face, 'A');
    f->mesure(&a, advance, height);
    EXPECT_GT(advance, 0);
    f->draw(page.data() + 20 * 32 + 4, 32, &a);
    EXPECT_EQ(f->bitmaps.count('A'), 1u);
}

// With the heap spent, glyphs are still looked up, measured and drawn, only not kept.
TEST_F(CharFormat, WithoutMemoryForItsCachesAGlyphIsMeasuredAndDrawnAllTheSame) {
    for (bool builtInFont : {true, false}) {
        SCOPED_TRACE(builtInFont ? "built-in font" : "DejaVu Serif");
        // One format runs with memory to spare and provides the expected advance and pixels; the
        // other meets the character for the first time while the heap refuses.
        std::unique_ptr<LCharFormatImpl> cached = builtInFont ? builtIn(16) : file(kSerif, 16);
        std::unique_ptr<LCharFormatImpl> fresh = builtInFont ? builtIn(16) : file(kSerif, 16);
        ASSERT_TRUE(cached && fresh);
        unsigned short letter = 0x416;  // Cyrillic Zhe, in both faces
        int cachedAdvance = 0, height;
        cached->mesure(&letter, cachedAdvance, height);
        std::vector<unsigned char> cachedPage(32 * 32, 0);
        cached->setClip(cachedPage.data(), 32, 24);
        cached->draw(cachedPage.data() + 24 * 32 + 4, 32, &letter);

        int advance = -1;
        std::vector<unsigned char> page(32 * 32, 0);
        fresh->setClip(page.data(), 32, 24);
        // Only the two calls under test run without memory. The pages are allocated before, and
        // the expectations, which may allocate themselves, wait until the heap is open again.
        refuseHeapAllocations(true);
        fresh->mesure(&letter, advance, height);
        fresh->draw(page.data() + 24 * 32 + 4, 32, &letter);
        refuseHeapAllocations(false);
        EXPECT_GT(cachedAdvance, 0);
        EXPECT_EQ(advance, cachedAdvance);
        EXPECT_EQ(page, cachedPage);
        // Rules out that the pages agree merely because both are empty.
        EXPECT_NE(page, std::vector<unsigned char>(32 * 32, 0));
        // Empty caches confirm that the allocations were indeed refused and that no half-made
        // entry stayed behind.
        EXPECT_TRUE(fresh->glyphIndices.empty() && fresh->advances.empty() && fresh->bitmaps.empty());
    }
}

TEST_F(CharFormat, CharactersOutsideTheCodepageGetTheirBaseLetterOrTheMissingGlyph) {
    std::unique_ptr<LCharFormatImpl> f = builtIn(16, "CP1251");
    // Æ (U+00C6) has no Windows-1251 byte; its code must not be taken as the byte 0xC6 (Ж). It and
    // the other Western letters the codepage lacks show their base letter.
    struct Case {
        int code;
        unsigned short base;
    } western[] = {{0x00C6, 'A'}, {0x00FC, 'u'}, {0x00D6, 'O'}, {0x00DF, 's'}, {0x00E9, 'e'},
                   {0x00F1, 'n'}, {0x0100, 'A'}, {0x0153, 'o'}, {0x017E, 'z'}, {0x017F, 's'}};
    for (const Case& c : western)
        EXPECT_EQ((unsigned)f->getGlyph(c.code), FT_Get_Char_Index(f->face, c.base)) << "code " << c.code;
    EXPECT_NE(f->getGlyph(0x00C6), f->getGlyph(0x0416));
    // An ideograph, a Greek letter, a letter and a sign with no base letter to fall back on, and a
    // lone surrogate all end at glyph 0.
    for (int code : {0x4E00, 0x03A9, 0x00DE, 0x00F7, 0xD800}) EXPECT_EQ(f->getGlyph(code), 0) << "code " << code;
    // Glyph 0 of the built-in font is a visible box, not a blank.
    unsigned short ae = 0x03A9;
    std::vector<unsigned char> page(64 * 64, 0);
    f->setClip(page.data(), 64, 40);
    f->draw(page.data() + 40 * 64 + 4, 64, &ae);
    int ink = 0;
    for (unsigned char p : page) ink += p == 255;
    EXPECT_GT(ink, 10);
}

TEST_F(CharFormat, TabIsFourSpacesAndControlsAreEmpty) {
    for (bool bitmapFont : {true, false}) {
        std::unique_ptr<LCharFormatImpl> f = bitmapFont ? builtIn(16) : file(kSerif, 16);
        unsigned short space = ' ', tab = 9;
        int spaceAdvance, tabAdvance, h;
        f->mesure(&space, spaceAdvance, h);
        f->mesure(&tab, tabAdvance, h);
        EXPECT_GT(spaceAdvance, 0);
        // The tab is compared with the measured space, so the rule holds in both fonts whatever
        // their space width is.
        EXPECT_EQ(tabAdvance, 4 * spaceAdvance);
        std::vector<unsigned char> page(64 * 64, 7);
        f->setClip(page.data(), 64, 40);
        for (unsigned short code : {(unsigned short)9, (unsigned short)10, (unsigned short)13, (unsigned short)1,
                                    (unsigned short)31}) {
            int advance = -1;
            // The tab's width is checked above; the other controls must have none.
            if (code != 9) {
                f->mesure(&code, advance, h);
                EXPECT_EQ(advance, 0) << "code " << code;
            }
            f->draw(page.data() + 40 * 64 + 10, 64, &code);
        }
        // Even the tab, which has a width, may not touch the page: clearing its background to 0
        // would show against the 7s.
        for (unsigned char p : page) ASSERT_EQ(p, 7);
    }
}

TEST_F(CharFormat, RejectsPathsOf512BytesAndMissingFiles) {
    // Both name a font that exists, behind a run of slashes.
    std::string tail = std::string(kSerif).substr(1);
    // Repeated slashes do not change which file a path names, so both paths lead to the same font
    // and only their length differs. 511 bytes plus the terminator make 512; one more slash is too
    // many.
    std::string fits = std::string(511 - tail.size(), '/') + tail;
    std::string tooLong = "/" + fits;
    ASSERT_EQ(tooLong.size(), 512u);
    std::unique_ptr<LCharFormatImpl> opened = file(fits.c_str(), 12);
    ASSERT_TRUE(opened);
    EXPECT_STREQ(opened->fileName, fits.c_str());
    EXPECT_EQ(LCharFormat::create(library, &tooLong[0], 0, 12, nullptr), nullptr);
    EXPECT_EQ(LCharFormat::create(library, const_cast<char*>("/no/such/font.ttf"), 0, 12, nullptr), nullptr);
    // Passed with its length, this is taken as font data, so it covers the refusal of unreadable
    // memory next to that of a missing file.
    char junk[64] = "not a font at all";
    EXPECT_EQ(LCharFormat::create(library, junk, sizeof(junk), 12, nullptr), nullptr);
}

TEST_F(CharFormat, OutlineGlyphsAreCopiedAsOpaqueCoverage) {
    std::unique_ptr<LCharFormatImpl> f = file(kSerif, 20);
    std::vector<unsigned char> page(40 * 40, 9);
    f->setClip(page.data(), 40, 30);
    unsigned short h = 'H';
    f->draw(page.data() + 30 * 40 + 5, 40, &h);
    // The lookup with at() also requires that drawing has cached the bitmap.
    const LBitmap& g = f->bitmaps.at('H');
    EXPECT_EQ(g.bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
    int full = 0, cleared = 0;
    for (unsigned r = 0; r < g.bitmap.rows; r++)
        for (unsigned c = 0; c < g.bitmap.width; c++) {
            // The pen is at row 30, column 5. The bitmap starts `top` rows above it and `left`
            // columns to its right, so this maps bitmap cell (r, c) to its place on the page.
            unsigned char v = page[(30 - g.top + r) * 40 + 5 + g.left + c];
            EXPECT_EQ(v, g.bitmap.buffer[r * g.bitmap.pitch + c]);
            full += v == 255;
            cleared += v == 0;
        }
    EXPECT_GT(full, 20);
    EXPECT_GT(cleared, 20);  // the glyph's background overwrote what the page held
    EXPECT_EQ(page[0], 9);
}

// A mono glyph of rows with 2 bytes pitch but 9 pixels wide.
struct MonoGlyph {
    // The first row has nine set bits, the last of them in the second byte. The second row sets
    // only pixels 0 and 7.
    unsigned char rows[2][2] = {{0xff, 0x80}, {0x81, 0x00}};
    LBitmap glyph;
    MonoGlyph() {
        FT_Bitmap_Init(&glyph.bitmap);
        glyph.bitmap.rows = 2;
        glyph.bitmap.width = 9;
        glyph.bitmap.pitch = 2;
        // The bitmap points into this very object, so a copy would still refer to the rows of the
        // original.
        glyph.bitmap.buffer = &rows[0][0];
        glyph.bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
        glyph.left = 1;
        glyph.top = 2;
    }
};

// A grey glyph of 5 x 3 pixels of coverage 200, its top-left at (left, top) from the pen.
struct GreyGlyph {
    unsigned char coverage[3 * 5];
    LBitmap glyph;
    GreyGlyph(int left, int top) {
        memset(coverage, 200, sizeof(coverage));
        FT_Bitmap_Init(&glyph.bitmap);
        glyph.bitmap.rows = 3;
        glyph.bitmap.width = 5;
        glyph.bitmap.pitch = 5;
        // As with the mono glyph, the buffer is a member, so the object must stay where it was
        // made.
        glyph.bitmap.buffer = coverage;
        glyph.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        glyph.left = left;
        glyph.top = top;
    }
};

TEST(DrawBitmap, ExpandsEveryByteOfAMonoRow) {
    MonoGlyph m;
    const int pitch = 20;
    std::vector<unsigned char> page(pitch * 4, 7);
    // The pen is at row 3, column 2. With top 2 and left 1 the glyph begins at row 1, column 3.
    drawBitmap(page.data() + 3 * pitch + 2, pitch, m.glyph);
    // 0xa5 is 10100101 in binary, and entry 0 belongs to the highest bit: ink, background, and so
    // on to ink in entry 7.
    EXPECT_EQ(monoExpandTable[0xa5][0], 0xff);
    EXPECT_EQ(monoExpandTable[0xa5][1], 0x00);
    EXPECT_EQ(monoExpandTable[0xa5][7], 0xff);
    std::string row1, row2;
    for (int x = 0; x < pitch; x++) {
        // Ink is shown as #, cleared background as a dot and untouched page as ~.
        row1 += page[1 * pitch + x] == 255 ? '#' : page[1 * pitch + x] == 0 ? '.' : '~';
        row2 += page[2 * pitch + x] == 255 ? '#' : page[2 * pitch + x] == 0 ? '.' : '~';
    }
    // 16 pixels per row from column 3: nine of ink or background, seven more of background.
    EXPECT_EQ(row1, "~~~#########.......~");
    EXPECT_EQ(row2, "~~~#......#........~");
    // The rows directly above and below the glyph must keep their 7s.
    for (int x = 0; x < pitch; x++) {
        EXPECT_EQ(page[x], 7);
        EXPECT_EQ(page[3 * pitch + x], 7);
    }
}

TEST(DrawBitmap, NeverWritesOutsideThePage) {
    // The page sits inside a larger buffer whose margin must stay untouched.
    const int pitch = 12, rows = 6, margin = 64;
    struct Case {
        int baseline, column;
    } cases[] = {{0, 4}, {1, 4}, {6, 4}, {7, 4}, {-3, 4}, {30, 4}, {3, -5}, {3, -9}, {3, 8}, {3, 11},
                 {3, 12}, {3, 40}, {5, -2}, {0, 10}};
    for (const Case& c : cases) {
        for (int mono = 0; mono < 2; mono++) {
            // The glyphs write only 0, 200 or 255, so a 7 marks a byte that nothing has touched.
            std::vector<unsigned char> buffer(margin + pitch * rows + margin, 7);
            unsigned char* page = buffer.data() + margin;
            MonoGlyph m;
            GreyGlyph g(0, 3);
            LBitmap& glyph = mono ? m.glyph : g.glyph;
            LClip clip{page, rows, c.baseline};
            drawBitmap(page + (long)c.baseline * pitch + c.column, pitch, glyph, &clip);
            for (int i = 0; i < margin; i++) {
                ASSERT_EQ(buffer[i], 7) << "before the page, baseline " << c.baseline << " column " << c.column;
                ASSERT_EQ(buffer[margin + pitch * rows + i], 7)
                    << "after the page, baseline " << c.baseline << " column " << c.column;
            }
            // Inside the page exactly the glyph's visible part changed, on its own rows.
            for (int y = 0; y < rows; y++)
                for (int x = 0; x < pitch; x++) {
                    // Turns a page position back into a glyph position. For the grey glyph with
                    // top 3 and baseline 1, page row 0 gives gy 2, so only the glyph's last row is
                    // visible; with baseline 0 nothing is.
                    int gx = x - c.column - glyph.left, gy = y - (c.baseline - glyph.top);
                    // Mono rows are written in whole bytes, so the 9-pixel glyph covers 16
                    // columns.
                    int span = mono ? 16 : 5;
                    bool covered = gx >= 0 && gx < span && gy >= 0 && gy < (int)glyph.bitmap.rows;
                    unsigned char v = page[y * pitch + x];
                    if (!covered) {
                        ASSERT_EQ(v, 7) << "baseline " << c.baseline << " column " << c.column << " at " << x << "," << y;
                    } else if (!mono) {
                        ASSERT_EQ(v, 200);
                    } else {
                        // The highest bit is the leftmost pixel: gx 8 reads bit 7 of the second
                        // byte.
                        int bit = (m.rows[gy][gx / 8] >> (7 - gx % 8)) & 1;
                        ASSERT_EQ(v, bit ? 255 : 0);
                    }
                }
        }
    }
}

// Offsets and baselines of any value are reckoned without wrapping, on 32-bit targets too,
// and find the glyph wholly outside the page.
TEST(DrawBitmap, WildOffsetsAndBaselinesDrawNothing) {
    const int pitch = 12, rows = 6;
    struct Case {
        int baseline, left, top;
    } cases[] = {{3, INT_MAX, 3},       {3, INT_MIN, 3},       {3, 0, INT_MIN},       {3, 0, INT_MAX},
                 {INT_MAX, 0, 3},       {INT_MIN, 0, 3},       {INT_MAX, INT_MIN, INT_MIN}, {INT_MIN, INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        std::vector<unsigned char> page(pitch * rows, 7);
        GreyGlyph g(c.left, c.top);
        LClip clip{page.data(), rows, c.baseline};
        // The pointer stays at row 3, column 4 in every case, whatever baseline the clip states,
        // so the clip and the glyph's offsets alone must keep the drawing off the page.
        drawBitmap(page.data() + 3 * pitch + 4, pitch, g.glyph, &clip);
        for (int i = 0; i < pitch * rows; i++)
            ASSERT_EQ(page[i], 7) << "baseline " << c.baseline << " left " << c.left << " top " << c.top;
    }
}

}  // namespace
