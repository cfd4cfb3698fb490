// A Windows bitmap font for tests: an MZ stub leading to an NE header whose resource table holds
// a FONTDIR and one FONT resource (FNT 2.0) per strike, six 1-bit strikes of DejaVu Serif at 13,
// 16, 19, 21, 27 and 35 pixels, each in its own face, indexed by Windows-1251 bytes 32..255.
// Byte 0x98, which Windows-1251 leaves unused, is a box and the font's default character.
#include "fonfixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>

typedef std::vector<unsigned char> Bytes;

namespace {

const int kHeights[] = {13, 16, 19, 21, 27, 35};
const int kStrikeCount = sizeof(kHeights) / sizeof(kHeights[0]);
const int kFirstChar = 32;
const int kLastChar = 255;
const int kCharSetCyrillic = 204;
const char kFaceName[] = "Pagrel Serif";
const char kCopyright[] = "Test fixture rendered from DejaVu Serif";
const int kAlignShift = 4;  // resource offsets and lengths in units of 16 bytes


void put8(Bytes& b, int v) { b.push_back((unsigned char)v); }
void put16(Bytes& b, int v) {
    put8(b, v & 0xff);
    put8(b, (v >> 8) & 0xff);
}
void put32(Bytes& b, unsigned v) {
    put16(b, v & 0xffff);
    put16(b, (v >> 16) & 0xffff);
}
void set16(Bytes& b, size_t at, int v) {
    b[at] = v & 0xff;
    b[at + 1] = (v >> 8) & 0xff;
}
void set32(Bytes& b, size_t at, unsigned v) {
    set16(b, at, v & 0xffff);
    set16(b, at + 2, (v >> 16) & 0xffff);
}
void putBytes(Bytes& b, const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
}
void padTo(Bytes& b, size_t unit) {
    while (b.size() % unit) b.push_back(0);
}

// One glyph cell: `width` columns by the strike's height, one byte per pixel (0 or 1).
struct Cell {
    int width;
    std::vector<unsigned char> ink;
};

// Unicode character of a Windows-1251 byte, or 0 where the codepage leaves the byte unused.
unsigned unicodeOf(int byte) {
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    if (cd == (iconv_t)-1) return 0;
    char in[1] = {(char)byte};
    unsigned char out[4] = {0, 0, 0, 0};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = 4;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == (size_t)-1 || ol != 0) return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | ((unsigned)out[3] << 24);
}

Cell boxCell(int height, int ascent, int emPx) {
    Cell c;
    c.width = std::max(4, emPx * 6 / 10);
    c.ink.assign(c.width * height, 0);
    int top = ascent - emPx * 7 / 10, bottom = ascent - 1;
    if (top < 0) top = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = 1; x < c.width - 1; x++)
            if (y == top || y == bottom || x == 1 || x == c.width - 2) c.ink[y * c.width + x] = 1;
    return c;
}

// The outline's own hints for 1-bit output keep stems and serifs whole at the small sizes,
// where a cut of grey coverage drops hairlines or, thickened, runs letters together.
Cell renderCell(FT_Face face, unsigned code, int height, int ascent) {
    Cell c;
    c.width = 0;
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO)) return c;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) return c;
    c.width = std::max(1, (int)((slot->advance.x + 32) >> 6));
    c.ink.assign(c.width * height, 0);
    const FT_Bitmap& b = slot->bitmap;
    for (unsigned r = 0; r < b.rows; r++) {
        int y = ascent - slot->bitmap_top + (int)r;
        if (y < 0 || y >= height) continue;
        for (unsigned k = 0; k < b.width; k++) {
            int x = slot->bitmap_left + (int)k;
            if (x < 0 || x >= c.width) continue;
            if (b.buffer[r * b.pitch + k / 8] & (0x80 >> (k % 8))) c.ink[y * c.width + x] = 1;
        }
    }
    return c;
}

// The FNT header fields up to and including dfReserved, as laid out on disk (118 bytes).
struct FntHeader {
    int pixelHeight, ascent, internalLeading, avgWidth, maxWidth, widthBytes;
    unsigned fileSize, faceOffset, bitsOffset;
};

void putFntHeader(Bytes& b, const FntHeader& h, bool forDirectory) {
    put16(b, 0x0200);
    put32(b, h.fileSize);
    char copyright[60];
    memset(copyright, 0, sizeof(copyright));
    strncpy(copyright, kCopyright, sizeof(copyright) - 1);
    putBytes(b, copyright, sizeof(copyright));
    put16(b, 0);               // raster font
    put16(b, h.pixelHeight);   // points at 72 dpi: one point per pixel
    put16(b, 72);              // vertical resolution
    put16(b, 72);              // horizontal resolution
    put16(b, h.ascent);
    put16(b, h.internalLeading);
    put16(b, 0);               // external leading
    put8(b, 0);                // italic
    put8(b, 0);                // underline
    put8(b, 0);                // strike out
    put16(b, 400);             // weight
    put8(b, kCharSetCyrillic);
    put16(b, 0);               // pixel width: proportional
    put16(b, h.pixelHeight);
    put8(b, 0x11);             // variable pitch, roman family
    put16(b, h.avgWidth);
    put16(b, h.maxWidth);
    put8(b, kFirstChar);
    put8(b, kLastChar);
    put8(b, 0x98 - kFirstChar);  // default: the box drawn in the byte Windows-1251 leaves unused
    put8(b, ' ' - kFirstChar);   // break character
    put16(b, h.widthBytes);
    put32(b, 0);               // device name
    put32(b, h.faceOffset);
    put32(b, 0);               // bits pointer
    if (forDirectory) return;
    put32(b, h.bitsOffset);
    put8(b, 0);
}

bool buildStrike(FT_Face face, int height, Bytes& fnt, FntHeader& header) {
    // Size the em so that ascender plus descender fill the strike's height.
    double extent = (double)(face->ascender - face->descender) / face->units_per_EM;
    double em = height / extent;
    if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)lround(em * 64), 72, 72)) return false;
    int ascent = (int)lround(em * face->ascender / face->units_per_EM);
    int emPx = (int)lround(em);

    std::vector<Cell> cells;
    for (int byte = kFirstChar; byte <= kLastChar; byte++) {
        unsigned code = unicodeOf(byte);
        Cell c = code ? renderCell(face, code, height, ascent) : Cell{0, {}};
        if (c.width == 0) c = boxCell(height, ascent, emPx);
        cells.push_back(c);
    }

    int count = kLastChar - kFirstChar + 1;
    int maxWidth = 0, totalWidth = 0;
    for (size_t i = 0; i < cells.size(); i++) {
        maxWidth = std::max(maxWidth, cells[i].width);
        totalWidth += cells[i].width;
    }
    header.pixelHeight = height;
    header.ascent = ascent;
    header.internalLeading = std::max(0, height - emPx);
    header.avgWidth = cells['x' - kFirstChar].width;
    header.maxWidth = maxWidth;
    header.widthBytes = ((totalWidth + 15) / 16) * 2;

    const size_t headerSize = 118;
    const size_t tableSize = (count + 1) * 4;  // one spare entry after the last character
    header.bitsOffset = headerSize + tableSize;

    Bytes table, bits;
    for (size_t i = 0; i < cells.size(); i++) {
        size_t offset = header.bitsOffset + bits.size();
        if (offset > 0xffff) return false;
        put16(table, cells[i].width);
        put16(table, (int)offset);
        int columns = (cells[i].width + 7) / 8;
        for (int col = 0; col < columns; col++)
            for (int y = 0; y < height; y++) {
                int v = 0;
                for (int j = 0; j < 8; j++) {
                    int x = col * 8 + j;
                    if (x < cells[i].width && cells[i].ink[y * cells[i].width + x]) v |= 0x80 >> j;
                }
                put8(bits, v);
            }
    }
    // The spare entry: a blank glyph, as Windows fonts carry after the last character.
    put16(table, cells[' ' - kFirstChar].width);
    put16(table, (int)(header.bitsOffset + bits.size()));
    int blankColumns = (cells[' ' - kFirstChar].width + 7) / 8;
    for (int i = 0; i < blankColumns * height; i++) put8(bits, 0);

    header.faceOffset = (unsigned)(header.bitsOffset + bits.size());
    header.fileSize = header.faceOffset + (unsigned)sizeof(kFaceName);
    fnt.clear();
    putFntHeader(fnt, header, false);
    putBytes(fnt, table.data(), table.size());
    putBytes(fnt, bits.data(), bits.size());
    putBytes(fnt, kFaceName, sizeof(kFaceName));
    return fnt.size() == header.fileSize;
}

void putPascal(Bytes& b, const std::string& s) {
    put8(b, (int)s.size());
    putBytes(b, s.data(), s.size());
}

Bytes buildFon(const std::vector<Bytes>& fnts, const std::vector<FntHeader>& headers) {
    Bytes fontDir;
    put16(fontDir, (int)fnts.size());
    for (size_t i = 0; i < fnts.size(); i++) {
        put16(fontDir, (int)i + 1);
        putFntHeader(fontDir, headers[i], true);
        put8(fontDir, 0);  // device name
        putBytes(fontDir, kFaceName, sizeof(kFaceName));
    }

    Bytes out;
    const size_t neOffset = 0x40;
    // MZ stub: just the header, pointing at the NE header.
    put16(out, 0x5a4d);
    while (out.size() < 0x3c) put8(out, 0);
    put32(out, (unsigned)neOffset);

    // NE header; table offsets are filled in once the tables are laid out.
    Bytes ne(0x40, 0);
    ne[0] = 'N';
    ne[1] = 'E';
    ne[2] = 5;
    ne[3] = 10;
    set16(ne, 0x0c, 0x8000);  // a library module
    set16(ne, 0x32, kAlignShift);
    ne[0x36] = 2;             // Windows
    set16(ne, 0x3e, 0x030a);

    Bytes tables;  // everything after the NE header, offsets relative to the NE header
    size_t resourceTable = 0x40 + tables.size();
    size_t fontDirEntry, fontEntries;
    put16(tables, kAlignShift);
    put16(tables, 0x8007);
    put16(tables, 1);
    put32(tables, 0);
    fontDirEntry = tables.size();
    for (int i = 0; i < 6; i++) put16(tables, 0);
    put16(tables, 0x8008);
    put16(tables, (int)fnts.size());
    put32(tables, 0);
    fontEntries = tables.size();
    for (size_t i = 0; i < fnts.size() * 6; i++) put16(tables, 0);
    put16(tables, 0);  // end of resource types
    size_t fontDirName = 0x40 + tables.size() - resourceTable;
    putPascal(tables, "FONTDIR");
    put8(tables, 0);   // end of resource names

    size_t residentNames = 0x40 + tables.size();
    putPascal(tables, "PAGRELTX");
    put16(tables, 0);
    put8(tables, 0);
    size_t moduleRefs = 0x40 + tables.size();
    size_t importedNames = moduleRefs;
    put8(tables, 0);
    size_t entryTable = 0x40 + tables.size();
    put16(tables, 0);
    size_t nonResidentNames = 0x40 + tables.size();
    std::string description = "FONTRES 100,72,72 : Pagrel Serif 13, 16, 19, 21, 27, 35";
    putPascal(tables, description);
    put16(tables, 0);
    put8(tables, 0);
    size_t nonResidentSize = 0x40 + tables.size() - nonResidentNames;

    set16(ne, 0x04, (int)entryTable);
    set16(ne, 0x06, 2);
    set16(ne, 0x20, (int)nonResidentSize);
    set16(ne, 0x22, 0x40);  // no segments
    set16(ne, 0x24, (int)resourceTable);
    set16(ne, 0x26, (int)residentNames);
    set16(ne, 0x28, (int)moduleRefs);
    set16(ne, 0x2a, (int)importedNames);
    set32(ne, 0x2c, (unsigned)(neOffset + nonResidentNames));
    set16(ne, 0x34, (int)fnts.size() + 1);

    putBytes(out, ne.data(), ne.size());
    size_t tablesStart = out.size();
    putBytes(out, tables.data(), tables.size());

    // Resource data, each aligned to the shift unit.
    auto placeResource = [&](const Bytes& data, size_t entryAt, int flags, int id) {
        padTo(out, 1 << kAlignShift);
        size_t at = out.size();
        putBytes(out, data.data(), data.size());
        size_t units = (data.size() + (1 << kAlignShift) - 1) >> kAlignShift;
        size_t e = tablesStart + entryAt;
        set16(out, e, (int)(at >> kAlignShift));
        set16(out, e + 2, (int)units);
        set16(out, e + 4, flags);
        set16(out, e + 6, id);
    };
    placeResource(fontDir, fontDirEntry, 0x0c50, (int)fontDirName);
    for (size_t i = 0; i < fnts.size(); i++)
        placeResource(fnts[i], fontEntries + i * 12, 0x1c30, 0x8001 + (int)i);
    padTo(out, 1 << kAlignShift);
    return out;
}

}  // namespace


std::vector<unsigned char> windowsFontFixture(const char* outline) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) return Bytes();
    if (FT_New_Face(library, outline, 0, &face)) {
        FT_Done_FreeType(library);
        return Bytes();
    }
    std::vector<Bytes> fnts;
    std::vector<FntHeader> headers;
    for (int i = 0; i < kStrikeCount; i++) {
        Bytes fnt;
        FntHeader header;
        if (!buildStrike(face, kHeights[i], fnt, header)) break;
        fnts.push_back(fnt);
        headers.push_back(header);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if ((int)fnts.size() != kStrikeCount) return Bytes();
    return buildFon(fnts, headers);
}
