// Builds the built-in text font: a TrueType subset of an outline serif font holding the
// characters of the scripts the program draws with its own font (Latin with its extensions,
// Greek, Cyrillic with its supplement, punctuation, currency, letterlike signs, the combining
// marks and a few signs PDF text extraction gives), indexed by Unicode.
//
// usage: pagrel_maketxtfont OUTLINE.ttf OUTPUT.ttf
//
// The outlines, their hinting instructions and the font's own hinting programs are kept as they
// are; glyphs are renumbered (the missing glyph first, then in their old order, with the parts
// of composite glyphs), and the character map, metrics and glyph tables are written afresh.
// Tables the layout does not read (kerning, OpenType layout, device metrics) are left out.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// The characters of the built-in font, as ranges of code points.
const struct {
    unsigned first, last;
} kRanges[] = {
    {0x0020, 0x007E},  // ASCII
    {0x00A0, 0x024F},  // Latin-1, Latin Extended-A and -B
    {0x0259, 0x0259},  // schwa (Azerbaijani)
    {0x02B0, 0x02FF},  // spacing modifier letters
    {0x0300, 0x036F},  // combining diacritical marks
    {0x0370, 0x03FF},  // Greek
    {0x0400, 0x052F},  // Cyrillic and its supplement
    {0x1E00, 0x1EFF},  // Latin Extended Additional (Vietnamese, capital sharp s)
    {0x2000, 0x206F},  // general punctuation
    {0x2070, 0x209F},  // superscripts and subscripts
    {0x20A0, 0x20CF},  // currency
    {0x2100, 0x214F},  // letterlike symbols
    {0x2150, 0x218F},  // number forms
    {0x2190, 0x2199},  // arrows
    {0x2212, 0x2212},  // minus
    {0x2219, 0x221A},  // bullet operator, square root
    {0x221E, 0x221E},  // infinity
    {0x2248, 0x2248},  // almost equal
    {0x2260, 0x2260},  // not equal
    {0x2264, 0x2265},  // less, greater or equal
    {0x25A0, 0x25A1},  // squares
    {0x25CA, 0x25CB},  // lozenge, circle
    {0x25CF, 0x25CF},  // black circle
    {0xFB00, 0xFB06},  // Latin ligatures
    {0xFFFD, 0xFFFD},  // replacement character
};

// Tables copied as they are (apart from the few fields set below); every other table of the
// source is left out. `glyf`, `loca`, `hmtx`, `cmap` and `post` are written afresh.
const char* const kKeptTables[] = {"head", "hhea", "maxp", "OS/2", "name", "cvt ", "fpgm", "prep", "gasp"};

unsigned get16(const Bytes& b, size_t at) {
    return at + 2 <= b.size() ? (b[at] << 8) | b[at + 1] : 0;
}
uint32_t get32(const Bytes& b, size_t at) {
    return (get16(b, at) << 16) | get16(b, at + 2);
}
void put16(Bytes& b, unsigned v) {
    b.push_back((unsigned char)(v >> 8));
    b.push_back((unsigned char)v);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}
void set16(Bytes& b, size_t at, unsigned v) {
    b[at] = (unsigned char)(v >> 8);
    b[at + 1] = (unsigned char)v;
}
void set32(Bytes& b, size_t at, uint32_t v) {
    set16(b, at, v >> 16);
    set16(b, at + 2, v & 0xffff);
}

uint32_t checksum(const Bytes& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; k++) word = (word << 8) | (i + k < b.size() ? b[i + k] : 0);
        sum += word;
    }
    return sum;
}

struct Font {
    Bytes file;
    std::map<std::string, std::pair<size_t, size_t> > tables;  // tag -> (offset, length)

    bool has(const char* tag) const { return tables.count(tag) != 0; }
    Bytes table(const char* tag) const {
        std::map<std::string, std::pair<size_t, size_t> >::const_iterator t = tables.find(tag);
        if (t == tables.end()) return Bytes();
        return Bytes(file.begin() + t->second.first, file.begin() + t->second.first + t->second.second);
    }
};

bool readFont(const char* path, Font& font) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) font.file.insert(font.file.end(), chunk, chunk + got);
    fclose(f);
    const Bytes& b = font.file;
    if (b.size() < 12 || get32(b, 0) != 0x00010000) return false;
    unsigned count = get16(b, 4);
    for (unsigned i = 0; i < count; i++) {
        size_t entry = 12 + 16 * i;
        if (entry + 16 > b.size()) return false;
        std::string tag(b.begin() + entry, b.begin() + entry + 4);
        size_t offset = get32(b, entry + 8), length = get32(b, entry + 12);
        if (offset + length > b.size()) return false;
        font.tables[tag] = std::make_pair(offset, length);
    }
    return true;
}

// The glyph of every character of a format 4 subtable of the Unicode map (platform 3, encoding 1).
bool readCharacterMap(const Bytes& cmap, std::map<unsigned, unsigned>& glyphOf) {
    unsigned count = get16(cmap, 2);
    for (unsigned i = 0; i < count; i++) {
        size_t record = 4 + 8 * i;
        if (get16(cmap, record) != 3 || get16(cmap, record + 2) != 1) continue;
        size_t sub = get32(cmap, record + 4);
        if (get16(cmap, sub) != 4) continue;
        unsigned segments = get16(cmap, sub + 6) / 2;
        size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
               rangeOffsets = deltas + 2 * segments;
        for (unsigned s = 0; s < segments; s++) {
            unsigned end = get16(cmap, ends + 2 * s), start = get16(cmap, starts + 2 * s);
            unsigned delta = get16(cmap, deltas + 2 * s), rangeOffset = get16(cmap, rangeOffsets + 2 * s);
            for (unsigned c = start; c <= end && c != 0xFFFF; c++) {
                unsigned glyph;
                if (rangeOffset == 0) {
                    glyph = (c + delta) & 0xFFFF;
                } else {
                    size_t at = rangeOffsets + 2 * s + rangeOffset + 2 * (c - start);
                    glyph = get16(cmap, at);
                    if (glyph) glyph = (glyph + delta) & 0xFFFF;
                }
                if (glyph) glyphOf[c] = glyph;
            }
        }
        return true;
    }
    return false;
}

// Composite glyph records: each part's flags, then its glyph index, then arguments and scale.
const unsigned kArgsAreWords = 0x0001, kHasScale = 0x0008, kMoreParts = 0x0020, kHasXYScale = 0x0040,
               kHasTwoByTwo = 0x0080;

// Calls `visit` with the offset of every part's glyph index inside a composite glyph.
template <typename Visit>
void forEachPart(const Bytes& glyph, Visit visit) {
    if (glyph.size() < 10 || (int16_t)get16(glyph, 0) >= 0) return;
    size_t at = 10;
    for (;;) {
        if (at + 4 > glyph.size()) return;
        unsigned flags = get16(glyph, at);
        visit(at + 2);
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHasScale) at += 2;
        else if (flags & kHasXYScale) at += 4;
        else if (flags & kHasTwoByTwo) at += 8;
        if (!(flags & kMoreParts)) return;
    }
}

// A format 4 subtable for the (code, glyph) pairs, in code order: one segment per run of
// consecutive codes whose glyphs are consecutive too.
Bytes characterMap(const std::map<unsigned, unsigned>& glyphOf) {
    std::vector<unsigned> starts, ends, deltas;
    for (std::map<unsigned, unsigned>::const_iterator it = glyphOf.begin(); it != glyphOf.end(); ++it) {
        unsigned delta = (it->second - it->first) & 0xFFFF;
        if (!ends.empty() && ends.back() + 1 == it->first && deltas.back() == delta) {
            ends.back() = it->first;
            continue;
        }
        starts.push_back(it->first);
        ends.push_back(it->first);
        deltas.push_back(delta);
    }
    starts.push_back(0xFFFF);
    ends.push_back(0xFFFF);
    deltas.push_back(1);
    unsigned segments = (unsigned)starts.size();
    unsigned searchRange = 2, selector = 0;
    while (searchRange * 2 <= 2 * segments) {
        searchRange *= 2;
        selector++;
    }
    Bytes sub;
    put16(sub, 4);
    put16(sub, 0);  // length, set below
    put16(sub, 0);  // language
    put16(sub, 2 * segments);
    put16(sub, searchRange);
    put16(sub, selector);
    put16(sub, 2 * segments - searchRange);
    for (unsigned e : ends) put16(sub, e);
    put16(sub, 0);
    for (unsigned s : starts) put16(sub, s);
    for (unsigned d : deltas) put16(sub, d);
    for (unsigned i = 0; i < segments; i++) put16(sub, 0);
    set16(sub, 2, (unsigned)sub.size());

    Bytes cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);  // Windows platform, Unicode BMP
    put16(cmap, 1);
    put32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    return cmap;
}

bool writeFile(const char* path, const Bytes& bytes) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s OUTLINE.ttf OUTPUT.ttf\n", argv[0]);
        return 2;
    }
    Font font;
    if (!readFont(argv[1], font)) {
        fprintf(stderr, "%s: %s is not a TrueType font\n", argv[0], argv[1]);
        return 1;
    }
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
        if (!font.has(tag)) {
            fprintf(stderr, "%s: %s has no %s table\n", argv[0], argv[1], tag);
            return 1;
        }
    Bytes head = font.table("head"), hhea = font.table("hhea"), maxp = font.table("maxp");
    Bytes hmtx = font.table("hmtx"), loca = font.table("loca"), glyf = font.table("glyf");
    unsigned glyphCount = get16(maxp, 4), metricCount = get16(hhea, 34);
    bool longOffsets = get16(head, 50) != 0;
    if (metricCount == 0 || metricCount > glyphCount) {
        fprintf(stderr, "%s: %s has broken metrics\n", argv[0], argv[1]);
        return 1;
    }
    auto glyphData = [&](unsigned g) {
        size_t from = longOffsets ? get32(loca, 4 * g) : 2 * get16(loca, 2 * g);
        size_t to = longOffsets ? get32(loca, 4 * g + 4) : 2 * get16(loca, 2 * g + 2);
        if (g >= glyphCount || to < from || to > glyf.size()) return Bytes();
        return Bytes(glyf.begin() + from, glyf.begin() + to);
    };

    std::map<unsigned, unsigned> oldGlyphOf;
    if (!readCharacterMap(font.table("cmap"), oldGlyphOf)) {
        fprintf(stderr, "%s: %s has no Unicode character map\n", argv[0], argv[1]);
        return 1;
    }
    std::set<unsigned> kept = {0};
    std::map<unsigned, unsigned> wanted;  // code -> old glyph
    for (const auto& r : kRanges)
        for (unsigned c = r.first; c <= r.last; c++) {
            std::map<unsigned, unsigned>::const_iterator g = oldGlyphOf.find(c);
            if (g == oldGlyphOf.end()) continue;
            wanted[c] = g->second;
            kept.insert(g->second);
        }
    // The parts of composite glyphs, and theirs.
    std::vector<unsigned> pending(kept.begin(), kept.end());
    while (!pending.empty()) {
        unsigned g = pending.back();
        pending.pop_back();
        Bytes data = glyphData(g);
        forEachPart(data, [&](size_t at) {
            unsigned part = get16(data, at);
            if (part < glyphCount && kept.insert(part).second) pending.push_back(part);
        });
    }
    std::map<unsigned, unsigned> newIndex;
    std::vector<unsigned> order(kept.begin(), kept.end());
    for (size_t i = 0; i < order.size(); i++) newIndex[order[i]] = (unsigned)i;

    Bytes newGlyf, newLoca, newHmtx;
    for (size_t i = 0; i < order.size(); i++) {
        unsigned g = order[i];
        put32(newLoca, (uint32_t)newGlyf.size());
        Bytes data = glyphData(g);
        forEachPart(data, [&](size_t at) { set16(data, at, newIndex[get16(data, at)]); });
        newGlyf.insert(newGlyf.end(), data.begin(), data.end());
        while (newGlyf.size() % 4) newGlyf.push_back(0);
        unsigned m = g < metricCount ? g : metricCount - 1;
        put16(newHmtx, get16(hmtx, 4 * m));
        put16(newHmtx, g < metricCount ? get16(hmtx, 4 * g + 2) : get16(hmtx, 4 * metricCount + 2 * (g - metricCount)));
    }
    put32(newLoca, (uint32_t)newGlyf.size());

    std::map<unsigned, unsigned> glyphOf;
    for (const auto& w : wanted) glyphOf[w.first] = newIndex[w.second];

    set32(head, 8, 0);   // checksum adjustment, set once the file is whole
    set16(head, 50, 1);  // long glyph offsets
    set16(hhea, 34, (unsigned)order.size());
    set16(maxp, 4, (unsigned)order.size());
    Bytes os2 = font.table("OS/2");
    if (os2.size() >= 68) {
        set16(os2, 64, glyphOf.begin()->first);
        set16(os2, 66, glyphOf.rbegin()->first);
    }
    Bytes post;
    put32(post, 0x00030000);  // no glyph names
    Bytes oldPost = font.table("post");
    for (size_t i = 4; i < 32; i++) post.push_back(i < oldPost.size() ? oldPost[i] : 0);

    std::map<std::string, Bytes> out;
    for (const char* tag : kKeptTables)
        if (font.has(tag)) out[tag] = font.table(tag);
    out["head"] = head;
    out["hhea"] = hhea;
    out["maxp"] = maxp;
    if (!os2.empty()) out["OS/2"] = os2;
    out["glyf"] = newGlyf;
    out["loca"] = newLoca;
    out["hmtx"] = newHmtx;
    out["cmap"] = characterMap(glyphOf);
    out["post"] = post;

    unsigned tableCount = (unsigned)out.size();
    unsigned searchRange = 1, selector = 0;
    while (searchRange * 2 <= tableCount) {
        searchRange *= 2;
        selector++;
    }
    Bytes file;
    put32(file, 0x00010000);
    put16(file, tableCount);
    put16(file, searchRange * 16);
    put16(file, selector);
    put16(file, tableCount * 16 - searchRange * 16);
    size_t offset = 12 + 16 * tableCount;
    size_t headAt = 0;
    Bytes body;
    for (const auto& t : out) {  // tags in ascending order, as the directory wants them
        file.insert(file.end(), t.first.begin(), t.first.end());
        put32(file, checksum(t.second));
        put32(file, (uint32_t)(offset + body.size()));
        put32(file, (uint32_t)t.second.size());
        if (t.first == "head") headAt = offset + body.size();
        body.insert(body.end(), t.second.begin(), t.second.end());
        while (body.size() % 4) body.push_back(0);
    }
    file.insert(file.end(), body.begin(), body.end());
    set32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));

    if (!writeFile(argv[2], file)) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    printf("%s: %u characters, %u glyphs, %u bytes\n", argv[2], (unsigned)glyphOf.size(), (unsigned)order.size(),
           (unsigned)file.size());
    return 0;
}
