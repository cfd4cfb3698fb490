// A TrueType font of rectangles without a character map, and a PDF's Type0 font over it (see
// rectanglefont.h).
#include "rectanglefont.h"

#include <stdint.h>
#include <stdio.h>

#include <map>

namespace {

// Keeps the low 16 bits, high byte first, so negative values come out in two's complement: -120
// becomes FF 88.
void put16(std::string& s, int v) {
    s += char((v >> 8) & 0xff);
    s += char(v & 0xff);
}

void put32(std::string& s, uint32_t v) {
    put16(s, int(v >> 16));
    put16(s, int(v & 0xffff));
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. The zero padding is added to a
// copy, so the caller's table keeps the true length that the directory records.
uint32_t checksum(const std::string& table) {
    std::string t = table;
    while (t.size() % 4) t += '\0';
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i += 4)
        sum += uint32_t((unsigned char)t[i]) << 24 | uint32_t((unsigned char)t[i + 1]) << 16 |
               uint32_t((unsigned char)t[i + 2]) << 8 | uint32_t((unsigned char)t[i + 3]);
    return sum;
}

// One contour, clockwise as TrueType's outer contours go, every point on the curve.
std::string rectangleGlyph(const FontRectangle& r) {
    std::string g;
    // The header is the contour count followed by the bounding box, minimum corner first, so a
    // rectangle needs x0 <= x1 and y0 <= y1.
    put16(g, 1);
    put16(g, r.x0);
    put16(g, r.y0);
    put16(g, r.x1);
    put16(g, r.y1);
    put16(g, 3);  // the last point of the contour
    put16(g, 0);  // no instructions
    // One flag per point, with only the on-curve bit set. The short and repeat bits are clear, so
    // each coordinate below has to be a full 16-bit difference.
    for (int i = 0; i < 4; i++) g += char(1);
    const int xs[4] = {r.x0, r.x0, r.x1, r.x1}, ys[4] = {r.y0, r.y1, r.y1, r.y0};
    int last = 0;
    for (int x : xs) {
        // Coordinates are stored as differences from the previous point, the first from 0. A
        // rectangle from (100, 0) to (900, 700) gives x 100, 0, 800, 0 and y 0, 700, 0, -700.
        put16(g, x - last);
        last = x;
    }
    last = 0;
    for (int y : ys) {
        put16(g, y - last);
        last = y;
    }
    return g;
}

}  // namespace

// Builds each table as a string, then joins them behind a directory. The glyph count, metrics
// count and offset format are repeated across tables and must agree.
std::string rectangleFont(const std::vector<FontRectangle>& glyphs) {
    const int count = int(glyphs.size()) + 1;
    std::map<std::string, std::string> tables;
    std::string glyf, loca;
    put16(loca, 0);
    for (const FontRectangle& r : glyphs) {
        glyf += rectangleGlyph(r);
        // Short offsets are stored halved, which loses nothing because each glyph is 34 bytes. Two
        // rectangles give 0, 17, 34 here, and 0, 0, 17, 34 once the empty glyph's entry is
        // inserted: one entry more than there are glyphs.
        put16(loca, int(glyf.size() / 2));
    }
    // Glyph 0 is empty: its offset and the next are the same.
    loca.insert(2, loca.substr(0, 2));
    tables["glyf"] = glyf;
    tables["loca"] = loca;

    std::string head;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);  // checksum adjustment
    put32(head, 0x5F0F3CF5);
    put16(head, 0x000B);
    put16(head, 1000);
    for (int i = 0; i < 4; i++) put32(head, 0);  // created and modified
    put16(head, 0);
    put16(head, -120);
    put16(head, 1000);
    put16(head, 880);
    put16(head, 0);  // style
    put16(head, 8);  // smallest readable size
    put16(head, 2);
    put16(head, 0);  // short offsets
    put16(head, 0);
    tables["head"] = head;

    std::string hhea;
    put32(hhea, 0x00010000);
    put16(hhea, 880);
    put16(hhea, -120);
    put16(hhea, 0);
    put16(hhea, 1000);
    put16(hhea, 0);
    put16(hhea, 0);
    put16(hhea, 1000);
    put16(hhea, 1);
    put16(hhea, 0);
    put16(hhea, 0);
    for (int i = 0; i < 4; i++) put16(hhea, 0);
    put16(hhea, 0);
    // The number of advance and bearing pairs in hmtx. It equals the glyph count, so hmtx must
    // hold a full pair for glyph 0 and for each rectangle.
    put16(hhea, count);
    tables["hhea"] = hhea;

    std::string maxp;
    put32(maxp, 0x00010000);
    put16(maxp, count);
    // This limit and the next must cover what rectangleGlyph writes: four points in one contour.
    put16(maxp, 4);  // points
    put16(maxp, 1);  // contours
    put16(maxp, 0);
    put16(maxp, 0);
    put16(maxp, 2);  // zones
    for (int i = 0; i < 8; i++) put16(maxp, 0);
    tables["maxp"] = maxp;

    std::string hmtx;
    put16(hmtx, 1000);
    put16(hmtx, 0);
    for (const FontRectangle& r : glyphs) {
        put16(hmtx, 1000);
        // The left side bearing equals the glyph's own minimum x, so the outline is not shifted
        // when drawn.
        put16(hmtx, r.x0);
    }
    tables["hmtx"] = hmtx;

    std::string font;
    const int n = int(tables.size());
    put32(font, 0x00010000);
    put16(font, n);
    // Finds the largest power of two not above the table count, for the directory's binary search
    // fields. Six tables give power 4 and log 2, hence 64, 2 and 32.
    int power = 1, log = 0;
    while (power * 2 <= n) power *= 2, log++;
    put16(font, power * 16);
    put16(font, log);
    put16(font, n * 16 - power * 16);
    // Table data starts after the 12-byte header and one 16-byte record per table, at 108 for six
    // tables. That is a multiple of four, so padding each table within `data` keeps the next one
    // aligned in the file too.
    size_t offset = 12 + 16 * size_t(n);
    std::string data;
    for (const auto& t : tables) {  // by tag, as the directory must be
        font += t.first;
        put32(font, checksum(t.second));
        put32(font, uint32_t(offset + data.size()));
        // The length without padding; the zeros are added only after the table is appended.
        put32(font, uint32_t(t.second.size()));
        data += t.second;
        while (data.size() % 4) data += '\0';
    }
    return font + data;
}

// The five objects refer to one another as `first` to `first` + 4, so the caller must place them
// in the file in this order under those numbers. With pdfFromObjects, the first one belongs at
// index `first` - 1 of the list.
std::vector<std::string> identityFontObjects(int first, const std::vector<FontRectangle>& glyphs,
                                             const std::vector<unsigned>& characters) {
    const std::string file = rectangleFont(glyphs);
    char entry[64];
    std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def "
        "1 begincodespacerange <0000> <FFFF> endcodespacerange " +
        std::to_string(characters.size()) + " beginbfchar";
    for (size_t i = 0; i < characters.size(); i++) {
        // Codes start at 1 because glyph 0 is the empty one; with Identity-H and an identity glyph
        // map, code, CID and glyph number are the same. A first character of 0x4E2D gives " <0001>
        // <4E2D>". Four digits hold one UTF-16 unit, so characters should lie within FFFF.
        snprintf(entry, sizeof entry, " <%04X> <%04X>", unsigned(i + 1), characters[i]);
        map += entry;
    }
    map += " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string ref = " 0 R";
    // Each /Length counts only the font or map bytes, not the line feed put before "endstream".
    return {
        "<< /Type /Font /Subtype /Type0 /BaseFont /PAGREL+Rectangles /Encoding /Identity-H /DescendantFonts [" +
            std::to_string(first + 1) + ref + "] /ToUnicode " + std::to_string(first + 4) + ref + " >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /PAGREL+Rectangles /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
            std::to_string(first + 2) + ref + " /DW 1000 /CIDToGIDMap /Identity >>",
        "<< /Type /FontDescriptor /FontName /PAGREL+Rectangles /Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 "
        "/Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 /FontFile2 " +
            std::to_string(first + 3) + ref + " >>",
        "<< /Length " + std::to_string(file.size()) + " >>\nstream\n" + file + "\nendstream",
        "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream",
    };
}
