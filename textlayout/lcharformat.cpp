// Character format on FreeType: font opening with strike choice, glyph lookup through the
// font codepage, cached measuring and rendering, and size steps.
#include "textlayout.h"

#include FT_BITMAP_H
#include FT_FONT_FORMATS_H
#include FT_WINFONTS_H

#include <algorithm>
#include <new>
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int kSpace = 32;
const int kTab = 9;

// Sizes and lines gaps come from the preferences as they are; metrics built from them stop
// at the ends of int rather than wrapping into nonsense of the other sign.
int saturated(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// FreeType reads the pixel size unsigned, so a size below 1 would render glyphs at its
// largest size, 65535 pixels; such a size gets the smallest glyphs instead.
void setPixelSize(FT_Face face, int size) {
    FT_Set_Pixel_Sizes(face, 0, size > 0 ? (FT_UInt)size : 1);
}

// The sizes an outline font steps through, so that a step up and a step down return to the same
// size: every size the options offer, then larger steps.
const int kSizeSteps[] = {kMinTextSize, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 27, 30, 34, 38, 43, 48};
const int kSizeStepCount = sizeof(kSizeSteps) / sizeof(kSizeSteps[0]);

// A size on the ladder: below it, its first step; within it, the nearest step (ties going up);
// above it, as it is.
int onLadder(int size) {
    if (size <= kSizeSteps[0]) return kSizeSteps[0];
    if (size >= kSizeSteps[kSizeStepCount - 1]) return size;
    int i = 1;
    while (kSizeSteps[i] < size) i++;
    return kSizeSteps[i] - size <= size - kSizeSteps[i - 1] ? kSizeSteps[i] : kSizeSteps[i - 1];
}

// The codepage of a Windows bitmap font's character set, for a font codepage that cannot index
// bytes (the Unicode ones): the font's own character set then says what its bytes are.
const char* codepageOfCharset(int charset) {
    switch (charset) {
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    case 255: return "CP437";
    default: return "CP1252";
    }
}

// The caches only save work: when memory runs out a value is used without being kept.
template <typename Value>
void keep(std::map<int, Value>& cache, int code, const Value& value) {
    try {
        cache[code] = value;
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

LCharFormat* LCharFormat::create(FT_Library library, char* nameOrData, int dataSize, int pixelSize,
                                 char* codepage) {
    LCharFormatImpl* format = new (std::nothrow) LCharFormatImpl();
    if (!format) {
        ++lMemoryShortfalls;
        return nullptr;
    }
    if (!format->create(library, nameOrData, dataSize, pixelSize, codepage)) {
        delete format;
        return nullptr;
    }
    return format;
}

LCharFormatImpl::LCharFormatImpl()
    : scalable(false), library(nullptr), face(nullptr), size(0), fontData(nullptr),
      codepage(nullptr), unicodeMap(false), fontDataSize(0), faceIndex(-1), fallback(nullptr),
      converter((iconv_t)-1) {
    fileName[0] = 0;
    for (int i = 0; i < kFrontCodes; i++) {
        frontAdvances[i] = kNoAdvance;
        frontBitmaps[i] = nullptr;
    }
}

LCharFormatImpl::~LCharFormatImpl() {
    if (converter != (iconv_t)-1) iconv_close(converter);
    emptySizeCaches();
    if (face) FT_Done_Face(face);
    delete fallback;
}

void LCharFormatImpl::setFallback(LCharFormatImpl* font) {
    delete fallback;
    fallback = font;
    if (fallback) fallback->useSize(size);
    emptySizeCaches();
}

bool LCharFormatImpl::hasCharacter(int code) {
    return getGlyph(code) != 0 || (fallback && fallback->getGlyph(code) != 0);
}

void LCharFormatImpl::forgetBorrowedGlyphs(bool anotherSource) {
    auto borrowedAndChanged = [&](int code) {
        return !hasCharacter(code) && (anotherSource || !glyphSource || glyphSource->changed(code));
    };
    for (std::map<int, int>::iterator it = advances.begin(); it != advances.end();)
        it = borrowedAndChanged(it->first) ? advances.erase(it) : std::next(it);
    for (std::map<int, LBitmap>::iterator it = bitmaps.begin(); it != bitmaps.end();) {
        if (!borrowedAndChanged(it->first)) {
            ++it;
            continue;
        }
        if (it->first < kFrontCodes) frontBitmaps[it->first] = nullptr;
        FT_Bitmap_Done(library, &it->second.bitmap);
        it = bitmaps.erase(it);
    }
    for (int code = 0; code < kFrontCodes; code++)
        if (frontAdvances[code] != kNoAdvance && borrowedAndChanged(code)) frontAdvances[code] = kNoAdvance;
}

bool LCharFormatImpl::openFace(int index) {
    FT_Face opened = nullptr;
    FT_Error error;
    if (fontDataSize)
        error = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(fontData), fontDataSize,
                                   index, &opened);
    else
        error = FT_New_Face(library, fileName, index, &opened);
    if (error) return false;
    // Fonts indexed by codepage bytes have no Unicode map and keep their own; FreeType
    // leaves such a map unselected (Windows bitmap fonts of a non-Western charset), so
    // it is selected here, or every lookup would give the missing glyph.
    bool unicode = FT_Select_Charmap(opened, FT_ENCODING_UNICODE) == 0;
    if (!unicode && !opened->charmap && opened->num_charmaps > 0) FT_Set_Charmap(opened, opened->charmaps[0]);
    // A Windows bitmap font is indexed by the bytes of its charset even where FreeType
    // labels its one map Unicode (the Western charset).
    const char* format = FT_Get_Font_Format(opened);
    if (format && strcmp(format, "Windows FNT") == 0) unicode = false;
    unicodeMap = unicode;
    if (face) FT_Done_Face(face);
    face = opened;
    return true;
}

bool LCharFormatImpl::create(FT_Library lib, char* nameOrData, int dataSize, int pixelSize,
                             char* fontCodepage) {
    codepageName = fontCodepage ? fontCodepage : "";
    codepage = fontCodepage && strncmp(fontCodepage, "UTF-16", 6) != 0 ? &codepageName[0] : nullptr;
    library = lib;
    size = pixelSize;
    fontDataSize = dataSize;
    if (dataSize == 0) {
        if (!nameOrData || strlen(nameOrData) >= sizeof(fileName)) return false;
        strcpy(fileName, nameOrData);
    } else {
        fontData = nameOrData;
    }
    if (!openFace(0)) return false;
    // A font indexed by bytes cannot be looked up through a Unicode encoding: its own
    // character set says what its bytes are.
    FT_WinFNT_HeaderRec fnt;
    if (!unicodeMap && (!codepage || strncmp(codepage, "UTF", 3) == 0 || strncmp(codepage, "UCS", 3) == 0) &&
        FT_Get_WinFNT_Header(face, &fnt) == 0) {
        codepageName = codepageOfCharset(fnt.charset);
        codepage = &codepageName[0];
    }

    scalable = face->num_fixed_sizes == 0;
    if (scalable) {
        size = onLadder(size);
        setPixelSize(face, size);
        faceIndex = 0;
        return true;
    }

    int faceCount = (int)face->num_faces;
    for (int i = 0; i < faceCount; i++) {
        FT_Face probe = nullptr;
        FT_Error error = fontDataSize
            ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(fontData), fontDataSize, i, &probe)
            : FT_New_Face(library, fileName, i, &probe);
        if (error) continue;
        for (int j = 0; j < probe->num_fixed_sizes; j++)
            strikes.push_back(std::make_pair((int)probe->available_sizes[j].height, i));
        FT_Done_Face(probe);
    }
    std::sort(strikes.begin(), strikes.end());
    if (strikes.empty()) return false;

    size_t chosen = 0;
    while (chosen < strikes.size() && strikes[chosen].first <= pixelSize) chosen++;
    if (chosen == strikes.size()) chosen--;
    if (chosen > 0 && abs(strikes[chosen - 1].first - pixelSize) < abs(strikes[chosen].first - pixelSize))
        chosen--;
    if (strikes[chosen].second != 0 && !openFace(strikes[chosen].second)) return false;
    size = strikes[chosen].first;
    setPixelSize(face, size);
    faceIndex = strikes[chosen].second;
    return true;
}

int LCharFormatImpl::getGlyph(int code) {
    std::map<int, int>::iterator found = glyphIndices.find(code);
    if (found != glyphIndices.end()) return found->second;

    int index;
    // Opened once; one that could not be opened (the heap spent, which the C library reports as an
    // unknown codepage) is tried again at the next character.
    if (codepage && !unicodeMap && converter == (iconv_t)-1) converter = iconv_open(codepage, "UTF-32LE");
    if (codepage && !unicodeMap && converter != (iconv_t)-1) {
        unsigned char in[4] = {(unsigned char)(code & 0xff), (unsigned char)((code >> 8) & 0xff),
                               (unsigned char)((code >> 16) & 0xff), 0};
        unsigned char out[4] = {0, 0, 0, 0};
        char* inPtr = reinterpret_cast<char*>(in);
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = sizeof(in), outLeft = sizeof(out);
        // Each character from the initial state, as a converter of its own would start.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        size_t produced = sizeof(out) - outLeft;
        if (produced == 0)
            index = 0;  // the codepage lacks it: the fallback or the box shows it
        else if (produced == 1)
            index = (int)FT_Get_Char_Index(face, out[0]);
        else
            index = (int)FT_Get_Char_Index(face, out[0] | (out[1] << 8));
    } else {
        index = (int)FT_Get_Char_Index(face, (FT_ULong)code);
    }
    keep(glyphIndices, code, index);
    return index;
}

int LCharFormatImpl::boxAdvance() const {
    int width = size * 3 / 5;
    return (width < 3 ? 3 : width + 2) * 64;
}

bool LCharFormatImpl::advanceOf(int code, int& advance) {
    if (isCombiningMark(code)) {
        advance = 0;
        return true;
    }
    int index = getGlyph(code);
    if (index == 0) {
        if (fallback && fallback->getGlyph(code) != 0) return fallback->advanceOf(code, advance);
        if (glyphSource && glyphSource->advance(code, size, advance)) return true;
        advance = boxAdvance();
        return true;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) return false;
    advance = saturated(face->glyph->advance.x);
    return true;
}

void LCharFormatImpl::mesure(unsigned short* text, int& advance, int& height) {
    int code = codePointAt(text);
    height = saturated((long long)linesGap + (long long)size * 6 / 5);
    if (code == kTab) {
        unsigned short space = kSpace;
        int spaceHeight;
        mesure(&space, advance, spaceHeight);
        advance = saturated(4LL * advance);
        return;
    }
    if (code < kSpace || isInvisible(code)) {
        advance = 0;
        return;
    }
    if (code < kFrontCodes && frontAdvances[code] != kNoAdvance) {
        advance = frontAdvances[code];
        return;
    }
    std::map<int, int>::iterator found = advances.find(code);
    if (found != advances.end()) {
        advance = found->second;
        return;
    }
    if (!advanceOf(code, advance)) {
        advance = 0;
        return;
    }
    if (code < kFrontCodes && advance != kNoAdvance)
        frontAdvances[code] = advance;
    else
        keep(advances, code, advance);
}

bool LCharFormatImpl::renderOwn(int code, LBitmap& glyph) {
    if (FT_Load_Glyph(face, getGlyph(code), FT_LOAD_RENDER)) return false;
    FT_Bitmap_Init(&glyph.bitmap);
    if (FT_Bitmap_Copy(library, &face->glyph->bitmap, &glyph.bitmap)) return false;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.over = false;
    if (isCombiningMark(code)) {
        // A mark takes no room: one the font gives an advance of its own is moved back by it, so
        // that it stands over the end of its base as a mark without one does by design.
        glyph.left -= (int)((face->glyph->advance.x + 32) >> 6);
        glyph.over = true;
    }
    return true;
}

// A hollow box the height of the line, for a character neither font has.
void LCharFormatImpl::renderBox(LBitmap& glyph) {
    int width = boxAdvance() / 64 - 2, rows = size * 6 / 5;
    if (rows < 4) rows = 4;
    int stroke = size >= 24 ? 2 : 1;
    FT_Bitmap_Init(&glyph.bitmap);
    glyph.bitmap.rows = (unsigned)rows;
    glyph.bitmap.width = (unsigned)width;
    glyph.bitmap.pitch = width;
    glyph.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    glyph.bitmap.num_grays = 256;
    // Allocated as FreeType allocates, since the cache frees it through FreeType.
    glyph.bitmap.buffer = static_cast<unsigned char*>(malloc((size_t)width * rows));
    if (glyph.bitmap.buffer) {
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < width; x++) {
                bool edge = y < stroke || y >= rows - stroke || x < stroke || x >= width - stroke;
                glyph.bitmap.buffer[y * width + x] = edge ? 255 : 0;
            }
    }
    glyph.left = 1;
    glyph.top = size;
    glyph.over = false;
}

bool LCharFormatImpl::render(int code, LBitmap& glyph) {
    if (getGlyph(code) != 0) return renderOwn(code, glyph);
    if (fallback && fallback->getGlyph(code) != 0) return fallback->renderOwn(code, glyph);
    if (glyphSource && glyphSource->render(code, size, glyph)) {
        glyph.over = isCombiningMark(code);
        return true;
    }
    if (isCombiningMark(code)) return false;  // a mark no font has is left out, not boxed
    renderBox(glyph);
    return glyph.bitmap.buffer != nullptr;
}

void LCharFormatImpl::draw(unsigned char* pen, int pitch, unsigned short* text) {
    int code = codePointAt(text);
    if (code < kSpace || isInvisible(code)) return;
    const LClip* bounds = clip.page ? &clip : nullptr;
    if (code < kFrontCodes && frontBitmaps[code]) {
        drawBitmap(pen, pitch, *frontBitmaps[code], bounds);
        return;
    }
    std::map<int, LBitmap>::iterator found = bitmaps.find(code);
    if (found != bitmaps.end()) {
        drawBitmap(pen, pitch, found->second, bounds);
        return;
    }
    LBitmap glyph;
    if (!render(code, glyph)) return;
    try {
        LBitmap& kept = bitmaps.insert(std::make_pair(code, glyph)).first->second;
        if (code < kFrontCodes) frontBitmaps[code] = &kept;
        drawBitmap(pen, pitch, kept, bounds);
    } catch (const std::bad_alloc&) {
        drawBitmap(pen, pitch, glyph, bounds);
        FT_Bitmap_Done(library, &glyph.bitmap);
    }
}

void LCharFormatImpl::emptySizeCaches() {
    for (int i = 0; i < kFrontCodes; i++) {
        frontAdvances[i] = kNoAdvance;
        frontBitmaps[i] = nullptr;
    }
    advances.clear();
    for (std::map<int, LBitmap>::iterator it = bitmaps.begin(); it != bitmaps.end(); ++it)
        FT_Bitmap_Done(library, &it->second.bitmap);
    bitmaps.clear();
}

void LCharFormatImpl::useStrike(const std::pair<int, int>& strike) {
    if (strike.second != faceIndex && !openFace(strike.second)) return;
    size = strike.first;
    setPixelSize(face, size);
    faceIndex = strike.second;
}

// A scalable face at exactly `pixels`; a face of strikes at its nearest strike.
void LCharFormatImpl::useSize(int pixels) {
    emptySizeCaches();
    if (scalable) {
        size = pixels;
        setPixelSize(face, size);
    } else if (!strikes.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < strikes.size(); i++)
            if (abs(strikes[i].first - pixels) < abs(strikes[best].first - pixels)) best = i;
        useStrike(strikes[best]);
    }
    if (fallback) fallback->useSize(size);
}

void LCharFormatImpl::increase() {
    if (scalable) {
        for (int i = 0; i < kSizeStepCount; i++)
            if (kSizeSteps[i] > size) {
                useSize(kSizeSteps[i]);
                return;
            }
        return;
    }
    for (size_t i = 0; i < strikes.size(); i++) {
        if (strikes[i].first > size) {
            useStrike(strikes[i]);
            emptySizeCaches();
            if (fallback) fallback->useSize(size);
            return;
        }
    }
}

void LCharFormatImpl::decrease() {
    if (scalable) {
        for (int i = kSizeStepCount; i-- > 0;)
            if (kSizeSteps[i] < size) {
                useSize(kSizeSteps[i]);
                return;
            }
        return;
    }
    for (size_t i = strikes.size(); i-- > 0;) {
        if (strikes[i].first < size) {
            useStrike(strikes[i]);
            emptySizeCaches();
            if (fallback) fallback->useSize(size);
            return;
        }
    }
}
