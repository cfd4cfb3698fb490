// Character format on FreeType: font opening with strike choice, glyph lookup through the
// font codepage, cached measuring and rendering, and size steps.
#include "textlayout.h"

#include FT_BITMAP_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <new>
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int kSpace = 32;
const int kTab = 9;
const int kMaxSteppedSize = 40;  // increase stops above this
const int kMinSteppedSize = 5;   // decrease stops below this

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

// The base letters of U+00C0 to U+017F (Latin-1 letters and Latin Extended-A), or '.' for
// none: a face indexed by a codepage without them (the built-in Windows-1251 font) shows a
// Western letter as its base letter rather than as the missing-glyph box.
const char kBaseLetters[] =
    "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUY.s" "aaaaaaaceeeeiiii" "dnooooo.ouuuuy.y"
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo" "OoOoRrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";

int baseLetter(int code) {
    if (code < 0xC0 || code > 0x17F) return 0;
    char base = kBaseLetters[code - 0xC0];
    return base == '.' ? 0 : base;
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
    if (!format) return nullptr;
    if (!format->create(library, nameOrData, dataSize, pixelSize, codepage)) {
        delete format;
        return nullptr;
    }
    return format;
}

LCharFormatImpl::LCharFormatImpl()
    : scalable(false), library(nullptr), face(nullptr), size(0), fontData(nullptr),
      codepage(nullptr), unicodeMap(false), fontDataSize(0), faceIndex(-1) {
    fileName[0] = 0;
}

LCharFormatImpl::~LCharFormatImpl() {
    emptySizeCaches();
    if (face) FT_Done_Face(face);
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

    scalable = face->num_fixed_sizes == 0;
    if (scalable) {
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
    iconv_t converter = codepage && !unicodeMap ? iconv_open(codepage, "UTF-16LE") : (iconv_t)-1;
    if (converter != (iconv_t)-1) {
        unsigned char in[2] = {(unsigned char)(code & 0xff), (unsigned char)((code >> 8) & 0xff)};
        unsigned char out[4] = {0, 0, 0, 0};
        char* inPtr = reinterpret_cast<char*>(in);
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = sizeof(in), outLeft = sizeof(out);
        iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        iconv_close(converter);
        size_t produced = sizeof(out) - outLeft;
        if (produced == 0)
            index = (int)FT_Get_Char_Index(face, (FT_ULong)baseLetter(code));  // 0: the missing glyph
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

void LCharFormatImpl::mesure(unsigned short* text, int& advance, int& height) {
    int code = *text;
    height = saturated((long long)linesGap + (long long)size * 6 / 5);
    if (code == kTab) {
        unsigned short space = kSpace;
        int spaceHeight;
        mesure(&space, advance, spaceHeight);
        advance = saturated(4LL * advance);
        return;
    }
    if (code < kSpace) {
        advance = 0;
        return;
    }
    std::map<int, int>::iterator found = advances.find(code);
    if (found != advances.end()) {
        advance = found->second;
        return;
    }
    if (FT_Load_Glyph(face, getGlyph(code), FT_LOAD_DEFAULT)) {
        advance = 0;
        return;
    }
    advance = saturated(face->glyph->advance.x);
    keep(advances, code, advance);
}

void LCharFormatImpl::draw(unsigned char* pen, int pitch, unsigned short* text) {
    int code = *text;
    if (code < kSpace) return;
    const LClip* bounds = clip.page ? &clip : nullptr;
    std::map<int, LBitmap>::iterator found = bitmaps.find(code);
    if (found != bitmaps.end()) {
        drawBitmap(pen, pitch, found->second, bounds);
        return;
    }
    if (FT_Load_Glyph(face, getGlyph(code), FT_LOAD_RENDER)) return;
    LBitmap glyph;
    FT_Bitmap_Init(&glyph.bitmap);
    if (FT_Bitmap_Copy(library, &face->glyph->bitmap, &glyph.bitmap)) return;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    try {
        drawBitmap(pen, pitch, bitmaps.insert(std::make_pair(code, glyph)).first->second, bounds);
    } catch (const std::bad_alloc&) {
        drawBitmap(pen, pitch, glyph, bounds);
        FT_Bitmap_Done(library, &glyph.bitmap);
    }
}

void LCharFormatImpl::emptySizeCaches() {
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

void LCharFormatImpl::increase() {
    if (size > kMaxSteppedSize) return;
    if (scalable) {
        size = saturated((long long)size * 6 / 5);  // any size up to 40 passes, however negative
        setPixelSize(face, size);
        emptySizeCaches();
        return;
    }
    for (size_t i = 0; i < strikes.size(); i++) {
        if (strikes[i].first > size) {
            useStrike(strikes[i]);
            emptySizeCaches();
            return;
        }
    }
}

void LCharFormatImpl::decrease() {
    if (size < kMinSteppedSize) return;
    if (scalable) {
        size = (int)((long long)size * 5 / 6);
        setPixelSize(face, size);
        emptySizeCaches();
        return;
    }
    for (size_t i = strikes.size(); i-- > 0;) {
        if (strikes[i].first < size) {
            useStrike(strikes[i]);
            emptySizeCaches();
            return;
        }
    }
}
