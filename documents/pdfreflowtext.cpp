// A page's structured text made into the paragraphs and lines reflow lays out (see
// pdfreflowtext.h). Nothing here calls MuPDF inside fz_try: the structured text is plain data by
// now, and only fonts' names and flags are read from it.
#include "pdfreflowtext.h"

#include <string.h>
#include <unictype.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "textlayout.h"

namespace {

const unsigned short kWordJoiner = 0x2060;
const unsigned short kSoftHyphen = 0xad;

// The bands at the top and bottom of a page where running heads and page numbers stand, as a
// share of its height.
const float kMarginBand = 0.12f;
// A heading's type is this much larger than the body's.
const float kHeadingSize = 1.15f;
// Lines much shorter than their block's width.
const float kShortLine = 0.6f;
// Listing lines are set a little in, and keep their own indentation up to this many blanks.
const int kListingIndent = 2;
const int kMostIndent = 16;
// The longest word half a line's end hyphen is looked for in.
const int kLongestWord = 48;

enum Kind { kProse, kListing, kBullets, kHeading, kDropped };

bool nameHas(const char* name, const char* const* parts) {
    for (const char* const* p = parts; *p; ++p)
        if (strstr(name, *p)) return true;
    return false;
}

bool monospaced(fz_context* ctx, fz_font* font) {
    static const char* const kMono[] = {"Mono", "Courier", "Consol", "Inconsolata", "Typewriter", "CMTT", "SFTT", nullptr};
    return font && (fz_font_is_monospaced(ctx, font) || nameHas(fz_font_name(ctx, font), kMono));
}

bool bold(fz_context* ctx, fz_font* font) {
    static const char* const kBold[] = {"Bold", "Black", "Heavy", "Semibold", "SemiBold", "Demi", "-Medi", nullptr};
    return font && (fz_font_is_bold(ctx, font) || nameHas(fz_font_name(ctx, font), kBold));
}

// What a character's font is, asked once for each run of characters in one font.
class FontKinds {
public:
    explicit FontKinds(fz_context* ctx) : ctx_(ctx), font_(nullptr), mono_(false), bold_(false) {}
    bool mono(fz_font* font) {
        look(font);
        return mono_;
    }
    bool bold(fz_font* font) {
        look(font);
        return bold_;
    }

private:
    void look(fz_font* font) {
        if (font == font_ && font) return;
        font_ = font;
        mono_ = monospaced(ctx_, font);
        bold_ = ::bold(ctx_, font);
    }
    fz_context* ctx_;
    fz_font* font_;
    bool mono_, bold_;
};

bool isLetter(int c) {
    return c > 0 && c <= 0x10ffff && uc_is_alpha(ucs4_t(c));
}

bool isAlnum(int c) {
    return (c >= '0' && c <= '9') || isLetter(c);
}

bool isBlankChar(int c) {
    return c == ' ' || c == '\t' || c == 0xa0;
}

int firstChar(const fz_stext_line* line) {
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next)
        if (!isBlankChar(ch->c)) return ch->c;
    return 0;
}

// The line's characters without blanks at either end.
std::u32string lineText(const fz_stext_line* line) {
    std::u32string s;
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) s += char32_t(ch->c);
    size_t a = 0, b = s.size();
    while (a < b && isBlankChar(int(s[a]))) ++a;
    while (b > a && isBlankChar(int(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Whether two lines stand side by side on one row rather than one above the other.
bool sameRow(const fz_stext_line* a, const fz_stext_line* b) {
    float overlap = std::min(a->bbox.y1, b->bbox.y1) - std::max(a->bbox.y0, b->bbox.y0);
    float lower = std::min(a->bbox.y1 - a->bbox.y0, b->bbox.y1 - b->bbox.y0);
    return overlap > lower / 2;
}

int lineCount(const fz_stext_block* block) {
    int n = 0;
    for (const fz_stext_line* l = block->u.t.first_line; l; l = l->next) n += l->first_char != nullptr;
    return n;
}

// What the page's body is set in: the size most of its characters have, and whether most are bold.
struct Body {
    float size;
    bool bold;
};

Body bodyOf(fz_context* ctx, fz_stext_page* page) {
    // Sizes in half points, up to 200 points.
    int counts[401] = {0};
    int all = 0, bolds = 0;
    for (fz_stext_block* b = page->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            fz_font* last = nullptr;
            bool lastBold = false;
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                if (isBlankChar(ch->c)) continue;
                int half = ch->size > 0 && ch->size < 200 ? int(ch->size * 2 + 0.5f) : 0;
                ++counts[half];
                ++all;
                if (ch->font != last) {
                    last = ch->font;
                    lastBold = bold(ctx, ch->font);
                }
                bolds += lastBold;
            }
        }
    }
    int most = 0;
    for (int i = 1; i < 401; ++i)
        if (counts[i] > counts[most]) most = i;
    return Body{most / 2.0f, all > 0 && bolds * 2 > all};
}

// A bullet, or a number or letter with a full stop or a bracket, and a blank after it.
bool beginsWithBullet(const fz_stext_line* line) {
    static const int kBullets[] = {0x2022, 0x25e6, 0x25aa, 0x25ab, 0x2023, 0x2043, 0x2219, 0xb7, 0x2013, 0x2014,
                                   '-',    '*',    0x25cf, 0x25cb, 0x25a0, 0x25a1, 0x25ba, 0x25b8, 0x2713, 0};
    std::u32string s = lineText(line);
    if (s.empty()) return false;
    for (const int* b = kBullets; *b; ++b)
        if (int(s[0]) == *b) return s.size() == 1 || isBlankChar(int(s[1])) || !isAlnum(int(s[1])) || *b > 0x2000;
    size_t n = 0;
    while (n < s.size() && n < 3 && s[n] >= '0' && s[n] <= '9') ++n;
    if (n == 0 && s.size() > 1 && isLetter(int(s[0])) && (s[1] == ')' || s[1] == '.')) n = 1;
    if (n == 0 || n >= s.size()) return false;
    return (s[n] == '.' || s[n] == ')') && (n + 1 == s.size() || isBlankChar(int(s[n + 1])));
}

Kind kindOf(fz_context* ctx, const fz_stext_block* block, const Body& body) {
    int chars = 0, monos = 0, bolds = 0;
    float sizes = 0;
    FontKinds fonts(ctx);
    for (fz_stext_line* l = block->u.t.first_line; l; l = l->next) {
        for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
            if (isBlankChar(ch->c)) continue;
            ++chars;
            monos += fonts.mono(ch->font);
            bolds += fonts.bold(ch->font);
            sizes += ch->size;
        }
    }
    const int lines = lineCount(block);
    if (chars == 0) return kProse;
    if (lines <= 3 && chars <= 200 &&
        (sizes / chars >= body.size * kHeadingSize || (bolds * 5 >= chars * 4 && !body.bold)))
        return kHeading;
    // A line of a monospaced font alone in its block is a line of a listing: MuPDF makes a
    // block of its own of each line that is set in from the ones before.
    if (lines < 2) return monos * 5 >= chars * 3 ? kListing : kProse;
    int bulleted = 0, shortLines = 0, nonLast = 0;
    const float width = block->bbox.x1 - block->bbox.x0;
    for (fz_stext_line* l = block->u.t.first_line; l; l = l->next) {
        if (!l->first_char) continue;
        bulleted += beginsWithBullet(l);
        if (l == block->u.t.last_line) break;
        // A term beside its description is one row, as wide as both.
        if (l->next && sameRow(l, l->next)) continue;
        ++nonLast;
        float w = l->bbox.x1 - block->bbox.x0;
        shortLines += w < width * kShortLine;
    }
    if (bulleted >= 2) return kBullets;
    // Typewriter type is set for code, and code keeps its lines.
    if (monos * 5 >= chars * 3) return kListing;
    if (nonLast > 0 && shortLines * 2 > nonLast) return kListing;
    return kProse;
}

// Whether a margin line is a page number: digits, Roman numerals, "Page 12", "12 of 40", "- 12 -".
bool isPageNumber(const std::u32string& text) {
    std::u32string s;
    for (char32_t c : text)
        if (!isBlankChar(int(c)) && c != '-' && c != 0x2013 && c != 0x2014) s += c;
    const std::u32string page = U"Page", pageLower = U"page";
    if (s.compare(0, 4, page) == 0 || s.compare(0, 4, pageLower) == 0) s = s.substr(4);
    size_t of = s.find(U"of");
    if (of == std::u32string::npos) of = s.find(U"/");
    if (of != std::u32string::npos) s = s.substr(0, of);
    if (s.empty() || s.size() > 8) return false;
    bool digits = true, roman = true;
    for (char32_t c : s) {
        digits &= c >= '0' && c <= '9';
        roman &= std::u32string(U"ivxlcdmIVXLCDM").find(c) != std::u32string::npos;
    }
    return digits || roman;
}

// A margin row: the block's lines side by side near the top or the bottom of the page.
bool inMargin(const fz_stext_block* block, const fz_rect& page) {
    float band = (page.y1 - page.y0) * kMarginBand;
    if (!(block->bbox.y1 <= page.y0 + band || block->bbox.y0 >= page.y1 - band)) return false;
    const fz_stext_line* first = block->u.t.first_line;
    for (const fz_stext_line* l = first; l; l = l->next)
        if (l->bbox.y0 > first->bbox.y1 || l->bbox.y1 < first->bbox.y0) return false;
    return first != nullptr;
}

// The row's text without digits and blanks, for telling the same running head on the next page.
std::u32string headText(const fz_stext_block* block) {
    std::u32string s;
    for (const fz_stext_line* l = block->u.t.first_line; l; l = l->next)
        for (char32_t c : lineText(l))
            if (!(c >= '0' && c <= '9') && !isBlankChar(int(c))) s += c;
    return s;
}

bool numbered(const fz_stext_block* block) {
    for (const fz_stext_line* l = block->u.t.first_line; l; l = l->next)
        if (l->first_char && isPageNumber(lineText(l))) return true;
    return false;
}

// Whether `neighbour` has a margin row at the place of `block` with the same text.
bool repeatedOn(const fz_stext_block* block, fz_stext_page* neighbour) {
    if (!neighbour) return false;
    const std::u32string text = headText(block);
    if (text.empty()) return false;
    for (const fz_stext_block* b = neighbour->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT || !inMargin(b, neighbour->mediabox)) continue;
        if (std::abs(b->bbox.y0 - block->bbox.y0) <= 2 && headText(b) == text) return true;
    }
    return false;
}

// Whether a token is a web address, which a line may break anywhere.
bool webAddress(const std::u32string& token) {
    return token.find(U"://") != std::u32string::npos || token.compare(0, 4, U"www.") == 0;
}

// Whether a token reads as a link, an address or a file's name: its words must stay whole.
bool linkLike(const std::u32string& token) {
    if (webAddress(token)) return true;
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        char32_t c = token[i];
        bool between = isAlnum(int(token[i - 1])) && isAlnum(int(token[i + 1]));
        if (between && (c == '/' || c == '@' || c == '_' || c == '\\')) return true;
        // "figure.png", "example.com": a dot between letters with a short ending after it.
        if (between && c == '.') {
            size_t end = i + 1;
            while (end < token.size() && isAlnum(int(token[end]))) ++end;
            if (end - (i + 1) >= 2 && end - (i + 1) <= 5 && (end == token.size() || token[end] == '.' || token[end] == '/'))
                return true;
        }
    }
    return false;
}

class Writer {
public:
    Writer(fz_context* ctx, fz_stext_page* page, LHyphenator* dictionary, PDFReflowText& out)
        : ctx_(ctx), page_(page), dictionary_(dictionary), out_(out) {}

    // `left` is where the listing's lines begin, for a listing block: the left edge of the run
    // of listing blocks it is in.
    void block(const fz_stext_block* b, int index, Kind kind, float left) {
        int lineIndex = 0;
        bool first = true;
        const fz_stext_line* before = nullptr;
        for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next, ++lineIndex) {
            if (!l->first_char) continue;
            if (!room()) {
                out_.cut = true;
                break;
            }
            if (kind == kListing && before && sameRow(before, l)) {
                // Beside the line before it on the page: a blank between, as far as the text goes.
                put(' ');
                mark(l, index, lineIndex);
                chars(l);
            } else if (kind == kListing) {
                listingLine(left, l, index, lineIndex);
            } else {
                bool starts = first || (kind == kBullets && beginsWithBullet(l));
                if (starts)
                    paragraph(kind == kHeading);
                else
                    join(l);
                mark(l, index, lineIndex);
                chars(l);
            }
            first = false;
            before = l;
        }
    }

    // Keeps the words of listings and links whole: a word joiner between their letters.
    void protectWords() {
        std::vector<unsigned short>& u = out_.units;
        std::vector<char> keep(u.size(), 0);
        for (const Span& s : listings_)
            for (size_t i = s.from; i < s.to && i < u.size(); ++i) keep[i] = 1;
        for (size_t at = 0; at < u.size();) {
            size_t end = at;
            while (end < u.size() && !isBlankChar(u[end]) && u[end] != '\n') ++end;
            if (end > at && !keep[at]) {
                std::u32string token(u.begin() + long(at), u.begin() + long(end));
                if (linkLike(token))
                    for (size_t i = at; i < end; ++i) keep[i] = 1;
            }
            at = end + 1;
        }
        std::vector<unsigned short> joined;
        joined.reserve(u.size() + u.size() / 4);
        std::vector<PDFReflowLine>& lines = out_.lines;
        size_t next = 0;
        for (size_t i = 0; i < u.size(); ++i) {
            while (next < lines.size() && size_t(lines[next].offset) == i) lines[next++].offset = int(joined.size());
            if (i > 0 && keep[i] && keep[i - 1] && isAlnum(u[i - 1]) && isAlnum(u[i]) && joined.size() < kMaxReflowUnits)
                joined.push_back(kWordJoiner);
            joined.push_back(u[i]);
        }
        while (next < lines.size()) lines[next++].offset = int(joined.size());
        if (joined.size() > kMaxReflowUnits) {
            joined.resize(kMaxReflowUnits);
            out_.cut = true;
        }
        u.swap(joined);
    }

private:
    struct Span {
        size_t from, to;
    };

    bool room() const { return out_.units.size() + 2 < kMaxReflowUnits; }

    bool monoLine(const fz_stext_line* l) const {
        int chars = 0, monos = 0;
        FontKinds fonts(ctx_);
        for (const fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
            if (isBlankChar(ch->c)) continue;
            ++chars;
            monos += fonts.mono(ch->font);
        }
        return chars > 0 && monos * 5 >= chars * 3;
    }

    // Appends one character as UTF-16. Line marks and other controls would cut paragraphs the
    // page does not have; a glyph without Unicode is the missing glyph.
    void put(int c) {
        std::vector<unsigned short>& u = out_.units;
        if (u.size() + 2 > kMaxReflowUnits) {
            out_.cut = true;
            return;
        }
        if (c < 32) {
            u.push_back(c == 0 ? 0xfffd : ' ');
        } else if (c <= 0xffff) {
            u.push_back((unsigned short)c);
        } else if (c <= 0x10ffff) {
            c -= 0x10000;
            u.push_back((unsigned short)(0xd800 + (c >> 10)));
            u.push_back((unsigned short)(0xdc00 + (c & 0x3ff)));
        } else {
            u.push_back(0xfffd);
        }
    }

    // A line mark or a tab of the text's own making, where the page's characters could not
    // put one.
    void mark(unsigned short unit) {
        if (out_.units.size() + 2 <= kMaxReflowUnits)
            out_.units.push_back(unit);
        else
            out_.cut = true;
    }

    void paragraph(bool heading) {
        if (out_.units.empty()) return;
        // An empty paragraph before a heading is its blank line.
        if (heading) mark('\n');
        mark('\n');
        mark('\t');
    }

    void listingLine(float left, const fz_stext_line* l, int index, int lineIndex) {
        if (!out_.units.empty()) mark('\n');
        // A line of a listing keeps its indentation in blanks of its own width.
        int count = 0, leading = 0;
        for (const fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
            if (count == leading && isBlankChar(ch->c)) ++leading;
            ++count;
        }
        // Only a monospaced line's blanks have a width to count the indentation in.
        float advance = count > 0 && monoLine(l) ? (l->bbox.x1 - l->bbox.x0) / float(count) : 0;
        int indent = leading + (advance > 0.5f ? int((l->bbox.x0 - left) / advance + 0.5f) : 0);
        if (indent < 0) indent = 0;
        if (indent > kMostIndent) indent = kMostIndent;
        for (int i = 0; i < kListingIndent + indent; ++i) put(' ');
        size_t from = out_.units.size();
        mark(l, index, lineIndex);
        chars(l);
        listings_.push_back(Span{from, out_.units.size()});
    }

    void mark(const fz_stext_line* l, int block, int line) {
        out_.lines.push_back(PDFReflowLine{int(out_.units.size()), l->bbox.y0, block, line});
    }

    // The line's characters, without the blanks it begins with (a listing writes them as its
    // indentation, prose as the one blank of the join).
    void chars(const fz_stext_line* l) {
        const fz_stext_char* ch = l->first_char;
        while (ch && isBlankChar(ch->c)) ch = ch->next;
        for (; ch; ch = ch->next) put(ch->c);
    }

    // The line before is written; how the next one goes on from it.
    void join(const fz_stext_line* next) {
        std::vector<unsigned short>& u = out_.units;
        if (u.empty()) return;
        int last = u.back();
        int after = firstChar(next);
        if (last == kSoftHyphen) {
            u.pop_back();
            return;
        }
        // U+2010 and U+2011 are hyphens of the words themselves.
        if (last == 0x2010 || last == 0x2011) return;
        bool wordHyphen = last == '-' && u.size() >= 2 && isLetter(u[u.size() - 2]);
        if (wordHyphen) {
            // Before a capital or a digit, in a link, or where the page writes the compound whole
            // elsewhere, the hyphen is the word's; before a small letter it is the line's.
            if (uc_is_upper(ucs4_t(after)) || (after >= '0' && after <= '9') || webAddress(lastToken()) ||
                compoundOnPage(next))
                return;
            if (dictionary_ && !breaksThere(next)) return;
            if (!dictionary_) out_.guessedHyphens = true;
            u.pop_back();
            return;
        }
        if ((last > 0 && isIdeographic(last)) || (after > 0 && isIdeographic(after))) return;
        if (linkGoesOn(next)) return;
        if (!isBlankChar(last)) put(' ');
    }

    std::u32string lastToken() const {
        const std::vector<unsigned short>& u = out_.units;
        size_t at = u.size();
        while (at > 0 && !isBlankChar(u[at - 1]) && u[at - 1] != '\n' && u[at - 1] != '\t') --at;
        return std::u32string(u.begin() + long(at), u.end());
    }

    // A link broken over two lines: the line before ends inside it (after a mark that links
    // go on from), or the next line begins with the rest of one.
    bool linkGoesOn(const fz_stext_line* next) {
        std::u32string before = lastToken();
        if (before.empty() || !webAddress(before)) return false;
        static const std::u32string kGoesOn = U"/.-_=&?#%~:";
        if (kGoesOn.find(before.back()) != std::u32string::npos) return true;
        std::u32string rest = lineText(next);
        size_t blank = 0;
        while (blank < rest.size() && !isBlankChar(int(rest[blank]))) ++blank;
        rest = rest.substr(0, blank);
        return rest.find_first_of(U"/.=&?#") != std::u32string::npos;
    }

    // Whether the dictionary breaks the word, joined, where the line broke it.
    bool breaksThere(const fz_stext_line* next) {
        const std::vector<unsigned short>& u = out_.units;
        size_t at = u.size() - 1;  // the hyphen
        while (at > 0 && u.size() - 1 - at < kLongestWord && isLetter(u[at - 1])) --at;
        unsigned short word[2 * kLongestWord];
        int n = 0;
        for (size_t i = at; i + 1 < u.size(); ++i) word[n++] = u[i];
        const int cut = n;
        for (const fz_stext_char* ch = next->first_char; ch && n < 2 * kLongestWord && isLetter(ch->c) && ch->c <= 0xffff;
             ch = ch->next)
            word[n++] = (unsigned short)ch->c;
        unsigned char allowed[2 * kLongestWord + 1] = {0};
        return cut > 0 && n > cut && dictionary_->hyphenate(word, n, allowed) && allowed[cut];
    }

    // Whether the page writes the word broken at this line end with its hyphen inside a line.
    bool compoundOnPage(const fz_stext_line* next) {
        const std::vector<unsigned short>& u = out_.units;
        size_t at = u.size() - 1;  // the hyphen
        while (at > 0 && isLetter(u[at - 1])) --at;
        std::u32string word(u.begin() + long(at), u.end());
        std::u32string rest = lineText(next);
        size_t n = 0;
        while (n < rest.size() && isLetter(int(rest[n]))) ++n;
        word += rest.substr(0, n);
        if (n == 0 || word.size() < 4) return false;
        for (fz_stext_block* b = page_->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
            for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
                std::u32string text = lineText(l);
                for (size_t f = text.find(word); f != std::u32string::npos; f = text.find(word, f + 1)) {
                    bool starts = f == 0 || !isLetter(int(text[f - 1]));
                    bool ends = f + word.size() == text.size() || !isLetter(int(text[f + word.size()]));
                    if (starts && ends) return true;
                }
            }
        }
        return false;
    }

    fz_context* ctx_;
    fz_stext_page* page_;
    LHyphenator* dictionary_;
    PDFReflowText& out_;
    std::vector<Span> listings_;
};

}  // namespace

bool hasMarginLines(fz_context*, fz_stext_page* page) {
    for (fz_stext_block* b = page ? page->first_block : nullptr; b; b = b->next)
        if (b->type == FZ_STEXT_BLOCK_TEXT && inMargin(b, page->mediabox) && !numbered(b)) return true;
    return false;
}

void reflowText(fz_context* ctx, fz_stext_page* page, fz_stext_page* neighbour, LHyphenator* dictionary,
                PDFReflowText& out) {
    out.units.clear();
    out.lines.clear();
    out.guessedHyphens = false;
    out.cut = false;
    if (!page) return;
    const Body body = bodyOf(ctx, page);
    // What each block is, and the left edge of each run of listing blocks.
    std::vector<Kind> kinds;
    for (fz_stext_block* b = page->first_block; b; b = b->next) {
        bool text = b->type == FZ_STEXT_BLOCK_TEXT && lineCount(b) > 0;
        bool margin = text && inMargin(b, page->mediabox) && (numbered(b) || repeatedOn(b, neighbour));
        kinds.push_back(!text || margin ? kDropped : kindOf(ctx, b, body));
    }
    Writer writer(ctx, page, dictionary, out);
    int index = 0;
    float left = 0;
    for (fz_stext_block* b = page->first_block; b; b = b->next, ++index) {
        const Kind kind = kinds[size_t(index)];
        if (kind == kDropped) continue;
        if (kind == kListing && (index == 0 || kinds[size_t(index) - 1] != kListing)) {
            left = b->bbox.x0;
            int k = index;
            for (fz_stext_block* n = b; n && kinds[size_t(k)] == kListing; n = n->next, ++k)
                if (n->bbox.x0 < left) left = n->bbox.x0;
        }
        writer.block(b, index, kind, left);
    }
    writer.protectWords();
}
