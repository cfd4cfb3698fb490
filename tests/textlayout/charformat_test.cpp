// Character formats on FreeType: strike choice and size steps, heights, glyph lookup through
// the font codepage, control characters, and copying glyphs into the page.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fonfixture.h"
#include "heapcount.h"
#include "resources.h"
#include "textlayout.h"

#include FT_BITMAP_H

namespace {

// The outline fonts are read from these fixed paths, so the tests that use them need the DejaVu
// fonts installed there.
const char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A Windows bitmap font of six Windows-1251 strikes, made once.
const std::vector<unsigned char>& windowsFont() {
    static const std::vector<unsigned char> bytes = windowsFontFixture(kSerif);
    return bytes;
}

class CharFormat : public ::testing::Test {
protected:
    FT_Library library = nullptr;
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_FALSE(windowsFont().empty());
    }
    void TearDown() override { FT_Done_FreeType(library); }

    std::unique_ptr<LCharFormatImpl> builtIn(int size, const char* codepage = "CP1251") {
        LCharFormat* f = LCharFormat::create(library, reinterpret_cast<char*>(res_txtfont), size_res_txtfont,
                                             size, const_cast<char*>(codepage));
        return std::unique_ptr<LCharFormatImpl>(static_cast<LCharFormatImpl*>(f));
    }
    std::unique_ptr<LCharFormatImpl> fon(int size, const char* codepage = "CP1251") {
        LCharFormat* f = LCharFormat::create(library, reinterpret_cast<char*>(const_cast<unsigned char*>(windowsFont().data())),
                                             (int)windowsFont().size(), size, const_cast<char*>(codepage));
        return std::unique_ptr<LCharFormatImpl>(static_cast<LCharFormatImpl*>(f));
    }
    std::unique_ptr<LCharFormatImpl> file(const char* path, int size, const char* codepage = "UTF-16") {
        LCharFormat* f = LCharFormat::create(library, const_cast<char*>(path), 0, size, const_cast<char*>(codepage));
        return std::unique_ptr<LCharFormatImpl>(static_cast<LCharFormatImpl*>(f));
    }
};

// The characters the built-in font must have: every letter of Latin-1 and Latin Extended-A,
// the Greek and Cyrillic alphabets with the Cyrillic supplement's letters, and the punctuation
// of running text.
TEST_F(CharFormat, BuiltInFontIsAnOutlineFontLookedUpByUnicodeForLatinGreekAndCyrillic) {
    std::unique_ptr<LCharFormatImpl> f = builtIn(13, "KOI8-R");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->scalable);
    EXPECT_TRUE(f->unicodeMap);
    EXPECT_TRUE(FT_IS_SCALABLE(f->face));
    struct Range {
        unsigned first, last;
    } ranges[] = {{0x0020, 0x007E}, {0x00A0, 0x017F}, {0x0391, 0x03A1}, {0x03A3, 0x03C9}, {0x0400, 0x045F},
                  // Ukrainian, Kazakh, Tatar, Uzbek, Mongolian and the Caucasian languages' letters
                  {0x0490, 0x049B}, {0x04A2, 0x04A3}, {0x04AE, 0x04B3}, {0x04BA, 0x04BB}, {0x04C0, 0x04C0},
                  {0x04D8, 0x04D9}, {0x04E8, 0x04E9}, {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026},
                  {0x2030, 0x2030}, {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2116, 0x2116}, {0x202F, 0x202F}};
    for (const Range& r : ranges)
        for (unsigned code = r.first; code <= r.last; code++) {
            EXPECT_NE(FT_Get_Char_Index(f->face, code), 0u) << std::hex << "U+" << code;
            EXPECT_NE(f->getGlyph((int)code), 0) << std::hex << "U+" << code << " through the format";
        }
    // Of other scripts it has nothing.
    for (unsigned code : {0x4E00u, 0x3042u, 0x05D0u, 0x0627u}) EXPECT_EQ(f->getGlyph((int)code), 0) << code;
}

TEST_F(CharFormat, AWindowsFontsStrikesAreCollectedFromAllItsFaces) {
    std::unique_ptr<LCharFormatImpl> f = fon(13);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->scalable);
    EXPECT_FALSE(f->unicodeMap);
    EXPECT_EQ(f->face->num_faces, 6);
    std::vector<std::pair<int, int> > want = {{13, 0}, {16, 1}, {19, 2}, {21, 3}, {27, 4}, {35, 5}};
    EXPECT_EQ(f->strikes, want);
}

TEST_F(CharFormat, ChoosesTheNearestStrikeWithTiesGoingUp) {
    struct Case {
        int requested, strike;
    } cases[] = {{11, 13}, {14, 13}, {15, 16}, {20, 21}, {13, 13}, {40, 35}, {1, 13}, {100, 35}};
    for (const Case& c : cases) {
        std::unique_ptr<LCharFormatImpl> f = fon(c.requested);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->size, c.strike) << "requested " << c.requested;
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

TEST_F(CharFormat, SizeStepsWalkTheStrikesOrALadderThatStopsAtAReadableSize) {
    std::unique_ptr<LCharFormatImpl> bitmap = fon(13);
    EXPECT_EQ(steps(*bitmap, true, 6), (std::vector<int>{16, 19, 21, 27, 35, 35}));
    EXPECT_EQ(bitmap->faceIndex, 5);
    EXPECT_EQ(steps(*bitmap, false, 6), (std::vector<int>{27, 21, 19, 16, 13, 13}));
    EXPECT_EQ(bitmap->faceIndex, 0);

    std::unique_ptr<LCharFormatImpl> up = file(kSans, 11);
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->scalable);
    EXPECT_EQ(steps(*up, true, 14), (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 27, 30, 34}));
    EXPECT_EQ(steps(*up, true, 5), (std::vector<int>{38, 43, 48, 48, 48}));
    std::unique_ptr<LCharFormatImpl> down = builtIn(11);
    EXPECT_EQ(steps(*down, false, 5), (std::vector<int>{10, 9, 8, 8, 8}));
    EXPECT_EQ(down->face->size->metrics.y_ppem, 8);
    // Sizes off the ladder are put on it; one above it stays, and steps down without wrapping.
    for (int size : {25, 26}) {
        std::unique_ptr<LCharFormatImpl> odd = file(kSerif, size);
        EXPECT_EQ(odd->size, size == 25 ? 24 : 27);
    }
    std::unique_ptr<LCharFormatImpl> above = file(kSerif, 60);
    EXPECT_EQ(above->size, 60);
    std::unique_ptr<LCharFormatImpl> huge = file(kSerif, INT_MAX);
    EXPECT_EQ(steps(*huge, false, 1), (std::vector<int>{48}));
}

TEST_F(CharFormat, EveryStepUpIsUndoneByAStepDown) {
    for (int start = 1; start <= 60; start++) {
        std::unique_ptr<LCharFormatImpl> f = builtIn(start);
        ASSERT_TRUE(f);
        int size = f->size;
        f->increase();
        if (f->size == size) continue;  // the top of the ladder
        f->decrease();
        EXPECT_EQ(f->size, size) << "from " << start;
        f->decrease();
        if (f->size == size) continue;  // the bottom
        f->increase();
        EXPECT_EQ(f->size, size) << "down and up from " << start;
    }
}

TEST_F(CharFormat, SizesBelowTheReadableMinimumGetIt) {
    for (int size : {7, 4, 0, -5, INT_MIN}) {
        std::unique_ptr<LCharFormatImpl> f = file(kSerif, size);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->size, kMinTextSize) << "size " << size;
        EXPECT_EQ(f->face->size->metrics.y_ppem, kMinTextSize) << "size " << size;
        f->decrease();
        EXPECT_EQ(f->face->size->metrics.y_ppem, kMinTextSize) << "size " << size << " after a step down";
    }
}

TEST_F(CharFormat, SizeStepsDropAdvancesAndBitmapsButKeepGlyphIndices) {
    for (bool bitmapFont : {true, false}) {
        std::unique_ptr<LCharFormatImpl> f = bitmapFont ? fon(13) : builtIn(13);
        unsigned short m = 'm';
        int advance13, h;
        f->mesure(&m, advance13, h);
        std::vector<unsigned char> page(64 * 64, 0);
        f->setClip(page.data(), 64, 40);
        f->draw(page.data() + 40 * 64 + 2, 64, &m);
        EXPECT_EQ(f->bitmaps.size(), 1u);
        f->increase();
        f->increase();
        EXPECT_TRUE(f->advances.empty());
        EXPECT_TRUE(f->bitmaps.empty());
        EXPECT_EQ(f->glyphIndices.count('m'), 1u);
        int advanceUp;
        f->mesure(&m, advanceUp, h);
        EXPECT_GT(advanceUp, advance13) << (bitmapFont ? "bitmap font" : "built-in font");
    }
}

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
        std::unique_ptr<LCharFormatImpl> f = c.font ? file(c.font, c.size) : fon(c.size);
        ASSERT_TRUE(f);
        f->linesGap = c.gap;
        int advance, height;
        for (unsigned short code : {(unsigned short)'W', (unsigned short)'.', (unsigned short)10, (unsigned short)0x0436}) {
            f->mesure(&code, advance, height);
            EXPECT_EQ(height, c.height) << "size " << c.size << " gap " << c.gap << " code " << code;
        }
    }
}

TEST_F(CharFormat, AWindowsFontIsLookedUpThroughTheFontCodepageOrItsOwnCharacterSet) {
    std::unique_ptr<LCharFormatImpl> cp1251 = fon(16, "CP1251");
    int zhe = cp1251->getGlyph(0x0416);
    EXPECT_NE(zhe, 0);
    EXPECT_EQ((unsigned)zhe, FT_Get_Char_Index(cp1251->face, 0xC6));
    EXPECT_EQ(cp1251->glyphIndices.at(0x0416), zhe);
    EXPECT_EQ((unsigned)cp1251->getGlyph('A'), FT_Get_Char_Index(cp1251->face, 'A'));
    EXPECT_EQ((unsigned)cp1251->getGlyph(0x0451), FT_Get_Char_Index(cp1251->face, 0xB8));  // ё

    // KOI8-R is taken at its word: Ж is its byte 0xF6.
    std::unique_ptr<LCharFormatImpl> koi8 = fon(16, "KOI8-R");
    EXPECT_EQ((unsigned)koi8->getGlyph(0x0416), FT_Get_Char_Index(koi8->face, 0xF6));
    // A Unicode encoding cannot index bytes: the font's own character set (Windows-1251) does.
    for (const char* unicode : {"UTF-16", "UTF-8", "UCS-2BE"}) {
        std::unique_ptr<LCharFormatImpl> f = fon(16, unicode);
        ASSERT_TRUE(f) << unicode;
        EXPECT_STREQ(f->codepage, "CP1251") << unicode;
        EXPECT_EQ((unsigned)f->getGlyph(0x0416), FT_Get_Char_Index(f->face, 0xC6)) << unicode;
    }
}

// A font looked up through its codepage converts with one converter of its own: a character
// not yet looked up costs its cache entry alone, not a converter opened and closed for it (the
// C library's takes blocks of the heap for each), and converts the same as the first did.
TEST_F(CharFormat, CharactersLookedUpThroughTheFontCodepageShareOneConverter) {
    std::unique_ptr<LCharFormatImpl> cp1251 = fon(16, "CP1251");
    ASSERT_TRUE(cp1251);
    EXPECT_EQ((unsigned)cp1251->getGlyph(0x0416), FT_Get_Char_Index(cp1251->face, 0xC6));
    long before = heapBlocksTaken();
    int looked = 0;
    for (int code = 0x0410; code < 0x0450; code++, looked++) {
        int byte = code - 0x0410 + 0xC0;  // А..я are Windows-1251's 0xC0..0xFF
        ASSERT_EQ((unsigned)cp1251->getGlyph(code), FT_Get_Char_Index(cp1251->face, byte)) << code;
    }
    // One block per character at most: its entry in the cache.
    EXPECT_LE(heapBlocksTaken() - before, looked);
}

// Pixels of one character drawn by a format, on a page of its own.
std::vector<unsigned char> drawnAlone(LCharFormat* f, unsigned short code) {
    std::vector<unsigned char> page(64 * 64, 0);
    f->setClip(page.data(), 64, 44);
    unsigned short text[2] = {code, 0};
    f->draw(page.data() + 44 * 64 + 8, 64, text);
    f->setClip(nullptr, 0, 0);
    return page;
}

TEST_F(CharFormat, KeepsItsOwnCopyOfTheCodepageName) {
    // The name handed over dies with its caller's call; glyphs first looked up afterwards still
    // go through the codepage.
    std::string* name = new std::string("KOI8-R");
    LCharFormat* made = LCharFormat::create(library, reinterpret_cast<char*>(const_cast<unsigned char*>(windowsFont().data())),
                                            (int)windowsFont().size(), 16, &(*name)[0]);
    ASSERT_NE(made, nullptr);
    std::unique_ptr<LCharFormatImpl> f(static_cast<LCharFormatImpl*>(made));
    name->assign(name->size(), 'x');
    delete name;
    EXPECT_STREQ(f->codepage, "KOI8-R");
    EXPECT_EQ((unsigned)f->getGlyph(0x0416), FT_Get_Char_Index(f->face, 0xF6));
    EXPECT_NE(f->getGlyph(0x0416), 0);
}

TEST_F(CharFormat, AFaceWithAUnicodeMapIsLookedUpByUnicodeWhateverTheCodepage) {
    for (bool builtInFont : {false, true}) {
        SCOPED_TRACE(builtInFont ? "built-in font" : "DejaVu Sans");
        std::unique_ptr<LCharFormatImpl> unicode = builtInFont ? builtIn(20, "UTF-16") : file(kSans, 20, "UTF-16");
        ASSERT_TRUE(unicode);
        EXPECT_TRUE(unicode->unicodeMap);
        std::vector<unsigned char> want = drawnAlone(unicode.get(), 0x0416);
        int ink = 0;
        for (unsigned char p : want) ink += p > 128;
        ASSERT_GT(ink, 20);
        for (const char* codepage : {"CP1251", "KOI8-R", "UTF-8", "UCS-2BE", "NO-SUCH-CODEPAGE"}) {
            std::unique_ptr<LCharFormatImpl> f = builtInFont ? builtIn(20, codepage) : file(kSans, 20, codepage);
            ASSERT_TRUE(f) << codepage;
            EXPECT_EQ((unsigned)f->getGlyph(0x0416), FT_Get_Char_Index(f->face, 0x0416)) << codepage;
            EXPECT_EQ((unsigned)f->getGlyph(0x00DF), FT_Get_Char_Index(f->face, 0x00DF)) << codepage;
            EXPECT_EQ(drawnAlone(f.get(), 0x0416), want) << codepage;
        }
    }
    // A Windows bitmap font, indexed by Windows-1251 bytes, keeps its codepage.
    std::unique_ptr<LCharFormatImpl> bytes = fon(16, "CP1251");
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

int inkOf(const std::vector<unsigned char>& page) {
    int ink = 0;
    for (unsigned char p : page) ink += p > 128;
    return ink;
}

TEST_F(CharFormat, ACharacterTheFontLacksComesFromTheFallbackOrIsABox) {
    // Æ has no Windows-1251 byte: it is not the byte 0xC6 (Ж), nor its base letter, but the
    // built-in font's Æ, as wide as there.
    std::unique_ptr<LCharFormatImpl> alone = fon(16, "CP1251");
    std::unique_ptr<LCharFormatImpl> backed = fon(16, "CP1251");
    std::unique_ptr<LCharFormatImpl> reference = builtIn(16);
    backed->setFallback(builtIn(5).release());
    EXPECT_EQ(backed->fallback->size, 16);
    for (unsigned short code : {0x00C6, 0x00DF, 0x0153, 0x0142, 0x03A9}) {
        EXPECT_EQ(backed->getGlyph(code), 0) << code;
        unsigned short text[2] = {code, 0};
        int want, got, boxed, h;
        reference->mesure(text, want, h);
        backed->mesure(text, got, h);
        alone->mesure(text, boxed, h);
        EXPECT_EQ(got, want) << code;
        EXPECT_EQ(drawnAlone(backed.get(), code), drawnAlone(reference.get(), code)) << code;
        EXPECT_NE(drawnAlone(backed.get(), code), drawnAlone(backed.get(), 0x0416)) << code;
        // Without a fallback: a box with ink, as wide as a letter.
        EXPECT_GT(boxed, 3 * 64) << code;
        EXPECT_LT(boxed, 16 * 64) << code;
        EXPECT_GT(inkOf(drawnAlone(alone.get(), code)), 20) << code;
    }
    // What neither has is a box in both.
    std::unique_ptr<LCharFormatImpl> builtInAlone = builtIn(16);
    for (LCharFormatImpl* f : {backed.get(), builtInAlone.get()}) {
        std::vector<unsigned char> box = drawnAlone(f, 0x4E00);
        EXPECT_GT(inkOf(box), 20);
        // Hollow: the middle of the box is empty.
        int rows = 0;
        for (int y = 0; y < 64; y++) rows += inkOf(std::vector<unsigned char>(box.begin() + 64 * y, box.begin() + 64 * y + 64)) > 0;
        EXPECT_GE(rows, 16 * 6 / 5 - 1);  // the height of the line
    }
}

// A glyph source with one character: a solid square of `side` pixels on the baseline, as wide
// as `advance`; it counts what it is asked.
class OneGlyphSource : public LGlyphSource {
public:
    OneGlyphSource(int code, int side, int advance) : code(code), side(side), advance64(advance) {}
    bool advance(int c, int pixelSize, int& advance) override {
        ++asked;
        sizes.push_back(pixelSize);
        if (c != code) return false;
        advance = advance64;
        return true;
    }
    bool render(int c, int pixelSize, LBitmap& glyph) override {
        ++asked;
        sizes.push_back(pixelSize);
        if (c != code) return false;
        FT_Bitmap_Init(&glyph.bitmap);
        glyph.bitmap.buffer = static_cast<unsigned char*>(malloc(size_t(side * side)));
        memset(glyph.bitmap.buffer, 255, size_t(side * side));
        glyph.bitmap.rows = glyph.bitmap.width = unsigned(side);
        glyph.bitmap.pitch = side;
        glyph.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        glyph.bitmap.num_grays = 256;
        glyph.left = 1;
        glyph.top = side;
        return true;
    }
    bool changed(int) override { return changedAnswer; }
    int code, side, advance64;
    bool changedAnswer = true;
    int asked = 0;
    std::vector<int> sizes;
};

// Rows of the drawn page with ink in the middle column of a glyph drawn at x 8.
int inkedRowsAtColumn(const std::vector<unsigned char>& page, int x) {
    int rows = 0;
    for (int y = 0; y < 64; y++) rows += page[size_t(64 * y + x)] != 0;
    return rows;
}

TEST_F(CharFormat, ACharacterNeitherFontHasComesFromTheGlyphSourceBeforeItIsABox) {
    OneGlyphSource source(0x65E5, 9, 1000);
    struct Case {
        const char* what;
        bool builtInAlone;  // else Inconsolata with the built-in font behind it
    } cases[] = {{"built-in font alone", true}, {"a chosen font and the built-in one", false}};
    for (const Case& c : cases) {
        std::unique_ptr<LCharFormatImpl> f = c.builtInAlone ? builtIn(16) : file("/usr/share/fonts/truetype/inconsolata/Inconsolata.otf", 16);
        ASSERT_TRUE(f) << c.what;
        if (!c.builtInAlone) f->setFallback(builtIn(16).release());
        std::unique_ptr<LCharFormatImpl> plain = builtIn(16);
        unsigned short sun[2] = {0x65E5, 0}, other[2] = {0x672C, 0};
        int boxAdvance, h;
        plain->mesure(sun, boxAdvance, h);
        // Before a source is given: the box, hollow.
        int advance;
        f->mesure(sun, advance, h);
        EXPECT_EQ(advance, boxAdvance) << c.what;
        std::vector<unsigned char> boxed = drawnAlone(f.get(), 0x65E5);
        EXPECT_EQ(inkedRowsAtColumn(boxed, 8 + 4), 2) << c.what << ": the box's top and bottom edges";

        // The source, once the format forgets what it measured and drew without it.
        f->glyphSource = &source;
        f->forgetBorrowedGlyphs();
        f->mesure(sun, advance, h);
        EXPECT_EQ(advance, 1000) << c.what;
        std::vector<unsigned char> drawn = drawnAlone(f.get(), 0x65E5);
        EXPECT_EQ(inkedRowsAtColumn(drawn, 8 + 4), 9) << c.what << ": the source's solid square";
        EXPECT_EQ(inkOf(drawn), 81) << c.what;
        EXPECT_EQ(std::vector<int>(source.sizes.size(), 16), source.sizes) << c.what << ": asked at the format's size";
        // What the source lacks stays a box; what the fonts have never goes to the source.
        f->mesure(other, advance, h);
        EXPECT_EQ(advance, boxAdvance) << c.what;
        const int asked = source.asked;
        for (unsigned short code : {0x0041, 0x00DF, 0x0416, 0x03A9}) {
            unsigned short text[2] = {code, 0};
            f->mesure(text, advance, h);
            drawnAlone(f.get(), code);
        }
        EXPECT_EQ(source.asked, asked) << c.what;

        // The same source, changed elsewhere: what it drew stays unless it says the character
        // changed.
        source.changedAnswer = false;
        f->forgetBorrowedGlyphs(false);
        int before = source.asked;
        EXPECT_EQ(drawnAlone(f.get(), 0x65E5), drawn) << c.what;
        EXPECT_EQ(source.asked, before) << c.what;
        source.changedAnswer = true;
        f->forgetBorrowedGlyphs(false);
        EXPECT_EQ(drawnAlone(f.get(), 0x65E5), drawn) << c.what;
        EXPECT_GT(source.asked, before) << c.what;

        // The source gone, the square goes with it: a box again, not a glyph kept from before.
        f->glyphSource = nullptr;
        f->forgetBorrowedGlyphs();
        f->mesure(sun, advance, h);
        EXPECT_EQ(advance, boxAdvance) << c.what;
        EXPECT_EQ(drawnAlone(f.get(), 0x65E5), boxed) << c.what;
        source.asked = 0;
        source.sizes.clear();
    }
}

TEST_F(CharFormat, ASurrogatePairIsOneCharacterAndMarksTakeNoRoom) {
    std::unique_ptr<LCharFormatImpl> f = builtIn(16);
    unsigned short pair[3] = {0xD83D, 0xDE00, 0};  // U+1F600, which no font here has
    int first, second, h;
    f->mesure(pair, first, h);
    f->mesure(pair + 1, second, h);
    EXPECT_GT(first, 3 * 64);
    EXPECT_EQ(second, 0);
    std::vector<unsigned char> page(64 * 64, 0);
    f->setClip(page.data(), 64, 44);
    f->draw(page.data() + 44 * 64 + 8, 64, pair + 1);
    EXPECT_EQ(inkOf(page), 0) << "the second unit draws nothing";
    f->draw(page.data() + 44 * 64 + 8, 64, pair);
    EXPECT_GT(inkOf(page), 20) << "the pair is one box";
    EXPECT_EQ(codePointAt(pair), 0x1F600);
    unsigned short lone[2] = {0xD83D, 'a'};
    EXPECT_EQ(codePointAt(lone), 0xFFFD);

    // A combining acute has no advance and keeps the ink of the letter it stands over.
    unsigned short e[2] = {'e', 0}, acute[2] = {0x0301, 0};
    int markAdvance;
    f->mesure(acute, markAdvance, h);
    EXPECT_EQ(markAdvance, 0);
    int eAdvance;
    f->mesure(e, eAdvance, h);
    std::vector<unsigned char> letter(64 * 64, 0), marked(64 * 64, 0);
    f->setClip(letter.data(), 64, 44);
    f->draw(letter.data() + 44 * 64 + 8, 64, e);
    f->setClip(marked.data(), 64, 44);
    f->draw(marked.data() + 44 * 64 + 8, 64, e);
    f->draw(marked.data() + 44 * 64 + 8 + eAdvance / 64, 64, acute);
    int kept = 0, added = 0;
    for (size_t i = 0; i < letter.size(); i++) {
        kept += letter[i] > 0 && marked[i] >= letter[i];
        added += marked[i] > letter[i];
    }
    EXPECT_EQ(kept, (int)std::count_if(letter.begin(), letter.end(), [](unsigned char v) { return v > 0; }));
    EXPECT_GT(added, 3);
    // The mark's ink lies over the letter, above its x-height, not beside it.
    int leftmost = 64, rightmost = -1;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            if (marked[y * 64 + x] > letter[y * 64 + x]) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_GE(leftmost, 8);
    EXPECT_LE(rightmost, 8 + eAdvance / 64);

    // Invisible characters take no room and draw nothing.
    for (unsigned short code : {0x00AD, 0x200B, 0x200D, 0x2060, 0xFEFF}) {
        unsigned short text[2] = {code, 0};
        int advance;
        f->mesure(text, advance, h);
        EXPECT_EQ(advance, 0) << code;
        EXPECT_EQ(inkOf(drawnAlone(f.get(), code)), 0) << code;
    }
}

TEST_F(CharFormat, TabIsFourSpacesAndControlsAreEmpty) {
    for (bool bitmapFont : {true, false}) {
        std::unique_ptr<LCharFormatImpl> f = bitmapFont ? fon(16) : file(kSerif, 16);
        unsigned short space = ' ', tab = 9;
        int spaceAdvance, tabAdvance, h;
        f->mesure(&space, spaceAdvance, h);
        f->mesure(&tab, tabAdvance, h);
        EXPECT_GT(spaceAdvance, 0);
        EXPECT_EQ(tabAdvance, 4 * spaceAdvance);
        std::vector<unsigned char> page(64 * 64, 7);
        f->setClip(page.data(), 64, 40);
        for (unsigned short code : {(unsigned short)9, (unsigned short)10, (unsigned short)13, (unsigned short)1,
                                    (unsigned short)31}) {
            int advance = -1;
            if (code != 9) {
                f->mesure(&code, advance, h);
                EXPECT_EQ(advance, 0) << "code " << code;
            }
            f->draw(page.data() + 40 * 64 + 10, 64, &code);
        }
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
