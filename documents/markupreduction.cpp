// Reducing markup to paragraphs (see markupreduction.h): one pass over the decoded units, tags
// read whole with their attributes, text written with its white space collapsed.
#include "markupreduction.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "markupentities.h"

namespace {

typedef unsigned short Unit;

const Unit kLineFeed = '\n';
// Tab stops of preformatted text.
const int kTabStop = 8;

bool isSpace(Unit u) {
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

bool isNameStart(Unit u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isNameUnit(Unit u) {
    return isNameStart(u) || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == ':' || u == '.';
}

Unit lower(Unit u) {
    return u >= 'A' && u <= 'Z' ? (Unit)(u - 'A' + 'a') : u;
}

bool startsWithNoCase(const Unit* p, const Unit* end, const char* pattern) {
    for (; *pattern; ++p, ++pattern)
        if (p == end || lower(*p) != (unsigned char)*pattern) return false;
    return true;
}

// Just past the first `pattern` at or after p, or the end.
const Unit* pastNoCase(const Unit* p, const Unit* end, const char* pattern) {
    size_t n = strlen(pattern);
    for (; p < end; ++p)
        if ((size_t)(end - p) >= n && startsWithNoCase(p, end, pattern)) return p + n;
    return end;
}

// The start of the first `pattern` at or after p, or the end.
const Unit* findNoCase(const Unit* p, const Unit* end, const char* pattern) {
    size_t n = strlen(pattern);
    for (; p < end; ++p)
        if ((size_t)(end - p) >= n && startsWithNoCase(p, end, pattern)) return p;
    return end;
}

bool nameIs(const std::string& name, const char* const* names) {
    for (; *names; names++)
        if (name == *names) return true;
    return false;
}

// Elements whose content is never shown.
const char* const kHiddenHtml[] = {"script", "style", "head", "template", "svg", nullptr};
const char* const kHiddenFictionBook[] = {"description", "binary", "stylesheet", nullptr};
// Elements that stand apart from the text around them.
const char* const kBlocks[] = {
    "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "details", "dir", "div",
    "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
    "header", "hgroup", "html", "legend", "li", "main", "menu", "nav", "noscript", "ol", "p", "pre",
    "section", "summary", "table", "tbody", "tfoot", "thead", "tr", "ul",
    // FictionBook's own.
    "annotation", "cite", "date", "epigraph", "fictionbook", "poem", "stanza", "subtitle", "text-author",
    "title", "v", nullptr};

// FictionBook's paragraphs of text, in which a picture stands among the words.
const char* const kTextBlocks[] = {"p", "v", "subtitle", "text-author", "td", "th", nullptr};

struct Tag {
    std::string name;  // lower case, without a namespace prefix
    bool closing = false;
    bool selfClosing = false;
    const Unit* attributes = nullptr;  // the units between the name and the ">"
    const Unit* attributesEnd = nullptr;
};

// The value of attribute `wanted` (lower case; a namespace prefix of the attribute is ignored
// when `anyPrefix`), its references resolved; false when the tag has none.
bool attribute(const Tag& tag, const char* wanted, std::u16string& value, bool anyPrefix = false) {
    const Unit* p = tag.attributes;
    const Unit* end = tag.attributesEnd;
    while (p < end) {
        while (p < end && (isSpace(*p) || *p == '/')) p++;
        const Unit* nameStart = p;
        while (p < end && !isSpace(*p) && *p != '=' && *p != '/') p++;
        std::string name;
        for (const Unit* q = nameStart; q < p; q++) name += (char)lower(*q);
        if (anyPrefix) {
            size_t colon = name.rfind(':');
            if (colon != std::string::npos) name = name.substr(colon + 1);
        }
        while (p < end && isSpace(*p)) p++;
        const Unit* valueStart = p;
        const Unit* valueEnd = p;
        if (p < end && *p == '=') {
            p++;
            while (p < end && isSpace(*p)) p++;
            if (p < end && (*p == '"' || *p == '\'')) {
                Unit quote = *p++;
                valueStart = p;
                while (p < end && *p != quote) p++;
                valueEnd = p;
                if (p < end) p++;
            } else {
                valueStart = p;
                while (p < end && !isSpace(*p)) p++;
                valueEnd = p;
            }
        }
        if (name.empty() && p == nameStart) p++;  // a stray sign
        if (name == wanted) {
            value.clear();
            for (const Unit* q = valueStart; q < valueEnd;) {
                const Unit* after = nullptr;
                unsigned code = 0;
                if (*q == '&' && markupEntity(q, valueEnd, after, code)) {
                    q = after;
                    if (code >= 0x10000) {
                        value += (char16_t)(0xD800 + ((code - 0x10000) >> 10));
                        value += (char16_t)(0xDC00 + ((code - 0x10000) & 0x3FF));
                    } else if (code) {
                        value += (char16_t)code;
                    }
                } else {
                    value += (char16_t)*q++;
                }
            }
            return true;
        }
    }
    return false;
}

bool equalsAscii(const std::u16string& value, const char* ascii) {
    size_t i = 0;
    for (; ascii[i]; i++)
        if (i >= value.size() || lower(value[i]) != (unsigned char)ascii[i]) return false;
    return i == value.size();
}

// The reduction an older Pagrel made, counted rather than written: the offsets it gave reach
// places of the markup that this reduction can be matched against. Its rules, in order, at
// each unit: a few elements skipped to their closing tag, paragraph and list tags written as a
// line feed and a tab (and "* "), other tags nothing, two references of its own, every other
// known reference its character, a line feed a blank unless one stood before it, and every
// other unit itself.
class LegacyCounter {
public:
    LegacyCounter(const Unit* input, const Unit* end) : p(input), end(end) {}

    // The offset of the old reduction when its reading reached `target` (or just past it).
    int offsetAt(const Unit* target) {
        while (p < end && p < target) step();
        return out;
    }

private:
    const Unit* p;
    const Unit* end;
    int out = 0;
    Unit last = 0xFEFF;

    static bool startsWithCut(const Unit* p, const Unit* end, const char* pattern) {
        for (; *pattern; ++p, ++pattern) {
            if (p == end) return true;
            if (lower(*p) != (unsigned char)*pattern) return false;
        }
        return true;
    }
    static const Unit* pastChar(const Unit* p, const Unit* end, Unit c) {
        for (; p < end; ++p)
            if (*p == c) return p + 1;
        return end;
    }
    static const Unit* pastCut(const Unit* p, const Unit* end, const char* pattern) {
        size_t n = strlen(pattern);
        for (; p < end; ++p)
            if ((size_t)(end - p) >= n && startsWithCut(p, end, pattern)) return p + n;
        return end;
    }
    void write(int units, Unit final) {
        out += units;
        last = final;
    }
    void step() {
        static const char* const skipped[][2] = {
            {"<head", "</head>"}, {"<description", "</description>"}, {"<binary", "</binary>"},
            {"<stylesheet", "</stylesheet>"}};
        static const char* const paragraphs[] = {"<h", "<br", "<p", "<empty-line/", "<subtitle", "<title"};
        static const char* const lists[] = {"<li", "<dt", "<dl"};
        if (*p == '<') {
            for (auto& s : skipped)
                if (startsWithCut(p, end, s[0])) {
                    p = pastCut(p, end, s[1]);
                    return;
                }
            for (const char* tag : paragraphs)
                if (startsWithCut(p, end, tag)) {
                    p = pastChar(p, end, '>');
                    write(2, '\t');
                    return;
                }
            for (const char* tag : lists)
                if (startsWithCut(p, end, tag)) {
                    p = pastChar(p, end, '>');
                    write(4, ' ');
                    return;
                }
            p = pastChar(p, end, '>');
            return;
        }
        const Unit* after = nullptr;
        unsigned code = 0;
        if (*p == '&' && startsWithCut(p, end, "&#8209;")) {
            p = pastChar(p, end, ';');
            write(1, '-');
        } else if (*p == '&' && startsWithCut(p, end, "&nbsp;")) {
            p = pastChar(p, end, ';');
            write(1, ' ');
        } else if (*p == '&' && markupEntity(p, end, after, code)) {
            p = after;
            if (code) write(code >= 0x10000 ? 2 : 1, code >= 0x10000 ? 0xDC00 : (Unit)code);
        } else if (*p == '\n') {
            ++p;
            if (last != ' ' && last != '\t' && last != '\n' && last != 0xFEFF) write(1, ' ');
        } else {
            write(1, *p++);
        }
    }
};

// The output: reduced units in a heap block that grows, with the state of the paragraph being
// written.
class Reducer {
public:
    Reducer(const Unit* input, int length, PGReducedMarkup& found)
        : in(input), end(input + length), found(found), legacy(input, input + length) {}
    ~Reducer() { free(out); }

    // The reduced units (taken by the caller), or null when memory ran out.
    Unit* run(int& reducedLength, int spare);

private:
    const Unit* in;
    const Unit* end;
    PGReducedMarkup& found;
    LegacyCounter legacy;

    Unit* out = nullptr;
    size_t used = 0;  // units written
    size_t room = 0;
    bool failed = false;

    // The paragraph being written.
    bool paragraphOpen = false;
    bool pendingSpace = false;
    int column = 0;  // in preformatted text
    // The last paragraph written was empty (a blank line).
    bool lastWasBlank = true;

    // What the markup around says.
    int preformatted = 0;
    int headingDepth = -1;  // the depth of the heading being written, or -1
    int headingLevels = 0;  // open heading elements
    int headingStart = -1;
    int sectionDepth = 0;
    int notesBody = 0;  // inside <body name="notes">, counted from that body
    int bodyDepth = 0;
    int poem = 0;
    bool fictionBook = false;
    int textBlocks = 0;  // open paragraphs of FictionBook text (p, v, subtitle, text-author, cells)
    bool bulletOnly = false;  // the open paragraph holds only a list item's bullet or number
    std::vector<int> listCounters;  // 0 for an unordered list, else the next number
    int rowCells = 0;
    int linkStart = -1;
    std::u16string linkTarget;
    bool linkNote = false;
    bool linkExternal = false;

    int offset() const { return (int)used; }
    bool grow(size_t more);
    void put(Unit u);
    void putAscii(const char* s) {
        for (; *s; s++) put((unsigned char)*s);
    }
    void putText(const std::u16string& s) {
        for (char16_t c : s) put((Unit)c);
    }
    void openParagraph();
    // A unit of text; `source`, where it stands in the markup, when it starts a word.
    void visible(Unit u, const Unit* source = nullptr);
    void checkpoint(const Unit* source);
    void space();
    void endParagraph();
    void blankLine();
    void startHeading(int depth);
    void endHeading();
    void text(const Unit* p, const Unit* q);
    const Unit* markupAt(const Unit* p);
    bool readTag(const Unit* p, Tag& tag, const Unit*& after);
    void startTag(const Tag& tag);
    void endTag(const Tag& tag);
    void anchor(const Tag& tag);
};

bool Reducer::grow(size_t more) {
    if (failed) return false;
    if (used + more <= room) return true;
    size_t wanted = std::max(used + more + 64, room + room / 2);
    Unit* moved = static_cast<Unit*>(realloc(out, wanted * sizeof(Unit)));
    if (!moved) {
        failed = true;
        return false;
    }
    out = moved;
    room = wanted;
    return true;
}

void Reducer::put(Unit u) {
    if (grow(1)) out[used++] = u;
}

void Reducer::openParagraph() {
    if (paragraphOpen) return;
    paragraphOpen = true;
    pendingSpace = false;
    column = 0;
    int kind = headingDepth >= 0 ? PGReducedMarkup::kHeading : preformatted ? PGReducedMarkup::kPreformatted : 0;
    if (kind) found.styles.push_back({offset(), (PGReducedMarkup::Kind)kind});
    if (headingDepth >= 0 && headingStart < 0) headingStart = offset();
}

// Where the older reduction reached the text at `source`, noted where it and this one part.
void Reducer::checkpoint(const Unit* source) {
    int then = legacy.offsetAt(source);
    int now = offset();
    if (!found.legacy.empty()) {
        const PGReducedMarkup::Offsets& last = found.legacy.back();
        if (then - now == last.legacy - last.reduced || then < last.legacy) return;
    }
    found.legacy.push_back({then, now});
}

void Reducer::visible(Unit u, const Unit* source) {
    openParagraph();
    bulletOnly = false;
    if (pendingSpace) put(' ');
    pendingSpace = false;
    if (source) checkpoint(source);
    if (linkStart == -2) linkStart = offset();
    put(u);
    column++;
}

void Reducer::space() {
    if (paragraphOpen) pendingSpace = true;
}

void Reducer::endParagraph() {
    bulletOnly = false;
    if (!paragraphOpen) return;
    put(kLineFeed);
    paragraphOpen = false;
    pendingSpace = false;
    lastWasBlank = false;
}

// An empty paragraph, unless the text starts here or one stands before.
void Reducer::blankLine() {
    endParagraph();
    if (lastWasBlank) return;
    put(kLineFeed);
    lastWasBlank = true;
}

void Reducer::startHeading(int depth) {
    blankLine();
    if (headingLevels++ == 0) {
        headingDepth = depth;
        headingStart = -1;
    }
}

void Reducer::endHeading() {
    if (headingLevels == 0 || --headingLevels > 0) return;
    endParagraph();
    if (headingStart >= 0) found.headings.push_back({headingStart, offset(), headingDepth});
    headingDepth = -1;
    headingStart = -1;
}

void Reducer::text(const Unit* p, const Unit* q) {
    const Unit* first = p;
    for (; p < q; p++) {
        Unit u = *p;
        if (preformatted) {
            if (u == '\r') continue;
            if (u == '\n') {
                // Every line a paragraph, an empty one included.
                openParagraph();
                endParagraph();
                continue;
            }
            openParagraph();
            if (p == first || p[-1] == '\n') checkpoint(p);
            if (u == '\t') {
                do {
                    put(' ');
                    column++;
                } while (column % kTabStop != 0);
                continue;
            }
            put(u);
            column++;
            continue;
        }
        if (isSpace(u)) {
            space();
            continue;
        }
        visible(u, p == first || isSpace(p[-1]) ? p : nullptr);
    }
}

// Reads a tag at p: "<", a name, and what follows up to the first ">" outside quoted values.
// False when it is no tag but a sign of the text: no letter after the "<" ("3 < 5"), or another
// "<" before the ">". A tag cut off by the end of the markup ends there.
bool Reducer::readTag(const Unit* p, Tag& tag, const Unit*& after) {
    const Unit* q = p + 1;
    if (q < end && *q == '/') {
        tag.closing = true;
        q++;
    }
    if (q >= end || !isNameStart(*q)) return false;
    const Unit* nameStart = q;
    while (q < end && isNameUnit(*q)) q++;
    for (const Unit* n = nameStart; n < q; n++) tag.name += (char)lower(*n);
    size_t colon = tag.name.rfind(':');
    if (colon != std::string::npos) tag.name = tag.name.substr(colon + 1);
    tag.attributes = q;
    // Up to the ">", passing over quoted values (which may hold one).
    Unit quote = 0;
    for (; q < end; q++) {
        Unit u = *q;
        if (quote) {
            if (u == quote) quote = 0;
            continue;
        }
        if (u == '"' || u == '\'') {
            // A quote only opens a value after "=".
            const Unit* b = q - 1;
            while (b > tag.attributes && isSpace(*b)) b--;
            if (b >= tag.attributes && *b == '=') quote = u;
            continue;
        }
        if (u == '<') return false;
        if (u == '>') break;
    }
    tag.attributesEnd = q;
    if (q > tag.attributes && q[-1] == '/') tag.selfClosing = true;
    after = q < end ? q + 1 : end;
    return true;
}

void Reducer::anchor(const Tag& tag) {
    std::u16string id;
    if (attribute(tag, "id", id) && !id.empty()) found.anchors.push_back({id, offset()});
    if (tag.name == "a" && attribute(tag, "name", id) && !id.empty()) found.anchors.push_back({id, offset()});
}

void Reducer::startTag(const Tag& tag) {
    const std::string& n = tag.name;
    if (n == "fictionbook") fictionBook = found.fictionBook = true;
    bool block = nameIs(n, kBlocks);
    if (nameIs(n, kTextBlocks) && !tag.selfClosing) textBlocks++;
    // A block that opens an item goes on the item's line, after its bullet.
    if (block && !(bulletOnly && n != "li")) endParagraph();
    anchor(tag);

    if (n == "br") {
        if (paragraphOpen) {
            endParagraph();
        } else if (!lastWasBlank) {
            // A break between blocks is a blank line.
            put(kLineFeed);
            lastWasBlank = true;
        }
        return;
    }
    if (n == "hr") {
        blankLine();
        return;
    }
    if (n == "empty-line") {
        endParagraph();
        put(kLineFeed);
        lastWasBlank = true;
        return;
    }
    if (n == "img" || n == "image") {
        if (fictionBook && textBlocks == 0) endParagraph();
        std::u16string alt;
        if ((attribute(tag, "alt", alt) || attribute(tag, "title", alt)) && !alt.empty()) {
            visible('[');
            for (char16_t c : alt) {
                if (isSpace((Unit)c))
                    space();
                else
                    visible((Unit)c);
            }
            visible(']');
        } else {
            for (const char* s = "[picture]"; *s; s++) visible((unsigned char)*s);
        }
        // A FictionBook picture outside the text's paragraphs stands on a line of its own.
        if (fictionBook && textBlocks == 0) endParagraph();
        return;
    }
    if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '3' && !fictionBook) {
        startHeading(n[1] - '1');
        return;
    }
    if (n == "body") {
        bodyDepth++;
        std::u16string name;
        if (fictionBook && attribute(tag, "name", name) && equalsAscii(name, "notes")) notesBody = bodyDepth;
        return;
    }
    if (n == "section") {
        sectionDepth++;
        return;
    }
    if (n == "title" && fictionBook) {
        // A section's or a body's title is a heading, except those of single notes.
        if (!poem && !(notesBody && sectionDepth > 0)) startHeading(std::max(0, sectionDepth - 1));
        return;
    }
    if (n == "stanza" || n == "epigraph" || n == "poem" || n == "cite") {
        if (n == "poem") poem++;
        blankLine();
        return;
    }
    if (n == "pre") {
        preformatted++;
        // A line feed just after the tag belongs to it.
        return;
    }
    if (n == "ul" || n == "ol" || n == "dir" || n == "menu") {
        int first = 1;
        std::u16string start;
        if (n == "ol" && attribute(tag, "start", start)) {
            first = 0;
            for (char16_t c : start) {
                if (c < '0' || c > '9' || first > 100000) break;
                first = first * 10 + (c - '0');
            }
        }
        listCounters.push_back(n == "ol" ? std::max(first, 1) : 0);
        return;
    }
    if (n == "li") {
        int number = listCounters.empty() ? 0 : listCounters.back();
        openParagraph();
        if (number > 0) {
            char label[16];
            snprintf(label, sizeof label, "%d. ", number);
            putAscii(label);
            listCounters.back()++;
        } else {
            put(0x2022);
            put(' ');
        }
        bulletOnly = true;
        return;
    }
    if (n == "tr") {
        rowCells = 0;
        return;
    }
    if (n == "td" || n == "th") {
        // Cells of a row are one paragraph, set off from each other.
        if (rowCells++ > 0 && paragraphOpen) {
            pendingSpace = false;
            putAscii(" | ");
        }
        return;
    }
    if (n == "a") {
        std::u16string href;
        if ((attribute(tag, "href", href, true)) && !href.empty()) {
            std::u16string type;
            linkStart = -2;  // set by the first unit of the link's text
            linkExternal = href[0] != '#';
            // An address longer than a banner shows is kept to that length.
            const size_t kMostAddressUnits = 256;
            linkTarget = linkExternal ? href.substr(0, kMostAddressUnits) : href.substr(1);
            linkNote = !linkExternal && attribute(tag, "type", type) && equalsAscii(type, "note");
        }
        return;
    }
}

void Reducer::endTag(const Tag& tag) {
    const std::string& n = tag.name;
    if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '3' && !fictionBook) {
        endHeading();
        return;
    }
    if (n == "title" && fictionBook) {
        endHeading();
        endParagraph();
        return;
    }
    if (nameIs(n, kBlocks)) endParagraph();
    if (nameIs(n, kTextBlocks) && textBlocks > 0) textBlocks--;
    if (n == "body") {
        if (notesBody == bodyDepth) notesBody = 0;
        if (bodyDepth > 0) bodyDepth--;
    } else if (n == "section") {
        if (sectionDepth > 0) sectionDepth--;
    } else if (n == "pre") {
        if (preformatted > 0) preformatted--;
    } else if (n == "poem") {
        if (poem > 0) poem--;
        blankLine();
    } else if (n == "stanza" || n == "epigraph" || n == "cite") {
        blankLine();
    } else if (n == "ul" || n == "ol" || n == "dir" || n == "menu") {
        if (!listCounters.empty()) listCounters.pop_back();
    } else if (n == "tr") {
        endParagraph();
    } else if (n == "a" && linkStart != -1) {
        if (linkStart >= 0 && offset() > linkStart) found.links.push_back({linkStart, offset(), linkTarget, linkNote, linkExternal});
        linkStart = -1;
    }
}

// What markup starts at p (a "<" or an "&"): the units after it, having written what it stands
// for; p itself when it is no markup but a sign of the text.
const Unit* Reducer::markupAt(const Unit* p) {
    if (*p == '&') {
        const Unit* after = nullptr;
        unsigned code = 0;
        if (startsWithNoCase(p, end, "&#8209;")) {
            visible('-', p);
            return p + 7;
        }
        if (!markupEntity(p, end, after, code)) return p;
        if (code == 0x20) {
            space();
        } else if (code >= 0x10000) {
            visible((Unit)(0xD800 + ((code - 0x10000) >> 10)), p);
            put((Unit)(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else if (code) {
            visible((Unit)code, p);
        }
        return after;
    }
    // "<"
    if (startsWithNoCase(p, end, "<!--")) return pastNoCase(p + 4, end, "-->");
    if (startsWithNoCase(p, end, "<![cdata[")) {
        const Unit* stop = findNoCase(p + 9, end, "]]>");
        text(p + 9, stop);
        return stop == end ? end : stop + 3;
    }
    if (p + 1 < end && (p[1] == '!' || p[1] == '?')) {
        const Unit* q = p + 2;
        while (q < end && *q != '>') q++;
        return q == end ? end : q + 1;
    }
    Tag tag;
    const Unit* after = nullptr;
    if (!readTag(p, tag, after)) return p;
    if (tag.closing) {
        endTag(tag);
        return after;
    }
    const char* const* hidden = fictionBook ? kHiddenFictionBook : kHiddenHtml;
    if (nameIs(tag.name, hidden) && !tag.selfClosing) {
        // Everything up to its end tag; the head of an HTML page also ends where its body starts.
        std::string close = "</" + tag.name;
        const Unit* stop = findNoCase(after, end, close.c_str());
        if (tag.name == "head") stop = std::min(stop, findNoCase(after, end, "<body"));
        if (stop == end) return end;
        if (tag.name == "head" && startsWithNoCase(stop, end, "<body")) return stop;
        const Unit* q = stop;
        while (q < end && *q != '>') q++;
        return q == end ? end : q + 1;
    }
    startTag(tag);
    if (tag.selfClosing) endTag(tag);
    if (tag.name == "pre" && !tag.closing && after < end) {
        if (*after == '\r') after++;
        if (after < end && *after == '\n') after++;
    }
    return after;
}

Unit* Reducer::run(int& reducedLength, int spare) {
    reducedLength = 0;
    if (!grow((size_t)(end - in) + 8)) return nullptr;
    const Unit* p = in;
    while (p < end) {
        const Unit* q = p;
        // Plain text up to the next markup.
        while (q < end && *q != '<' && *q != '&') q++;
        if (q > p) {
            text(p, q);
            p = q;
            continue;
        }
        const Unit* after = markupAt(p);
        if (after == p) {
            // A sign, not markup.
            visible(*p, p);
            p++;
        } else {
            p = after;
        }
    }
    endHeading();
    endParagraph();
    put(0);
    grow((size_t)std::max(spare, 0));
    if (failed) return nullptr;
    reducedLength = (int)used - 1;
    found.length = reducedLength;
    Unit* result = out;
    out = nullptr;
    return result;
}

}  // namespace

int PGReducedMarkup::fromLegacyOffset(int legacyOffset) const {
    if (legacy.empty()) return std::min(std::max(0, legacyOffset), length);
    // The last paragraph the older reduction had reached, and as far into it.
    auto at = std::upper_bound(legacy.begin(), legacy.end(), legacyOffset,
                               [](int value, const Offsets& o) { return value < o.legacy; });
    if (at == legacy.begin()) return 0;
    --at;
    int into = legacyOffset - at->legacy;
    int next = at + 1 != legacy.end() ? (at + 1)->reduced : length + 1;
    return std::min(std::min(at->reduced + into, std::max(at->reduced, next - 1)), length);
}

int PGReducedMarkup::styleAt(int offset) const {
    auto at = std::lower_bound(styles.begin(), styles.end(), offset,
                               [](const Style& s, int value) { return s.offset < value; });
    return at != styles.end() && at->offset == offset ? at->kind : 0;
}

unsigned short* reduceMarkup(const unsigned short* input, int length, PGReducedMarkup& found, int& reducedLength,
                             int spareUnits) {
    found = PGReducedMarkup();
    Reducer reducer(input, std::max(length, 0), found);
    return reducer.run(reducedLength, spareUnits);
}

namespace {

bool startsWithAscii(const char* p, const char* end, const char* pattern) {
    for (; *pattern; ++p, ++pattern) {
        if (p == end) return false;
        char c = *p >= 'A' && *p <= 'Z' ? (char)(*p - 'A' + 'a') : *p;
        if (c != *pattern) return false;
    }
    return true;
}

// Copies a name of letters, digits and "-_.:" from p to `name`; false when none is there.
bool copyEncodingName(const char* p, const char* end, char* name, int size) {
    int n = 0;
    while (p < end && n + 1 < size) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.' || c == ':';
        if (!ok) break;
        name[n++] = c;
        p++;
    }
    name[n] = 0;
    return n > 0;
}

// Past the "=" of `key` and any quote, within [p, end); null without it.
const char* valueOf(const char* p, const char* end, const char* key) {
    for (; p < end; p++) {
        if (!startsWithAscii(p, end, key)) continue;
        const char* q = p + strlen(key);
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) q++;
        if (q >= end || *q != '=') continue;
        q++;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n' || *q == '"' || *q == '\'')) q++;
        return q;
    }
    return nullptr;
}

}  // namespace

bool declaredEncoding(const char* bytes, int length, char* name, int size) {
    if (!bytes || length <= 0 || size <= 1) return false;
    const char* end = bytes + std::min(length, 4096);
    const char* p = bytes;
    // A byte-order mark and white space may come first.
    if (end - p >= 3 && (unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB && (unsigned char)p[2] == 0xBF) p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) p++;
    if (startsWithAscii(p, end, "<?xml")) {
        const char* close = p;
        while (close + 1 < end && !(close[0] == '?' && close[1] == '>')) close++;
        const char* value = valueOf(p, close, "encoding");
        if (value && copyEncodingName(value, close, name, size)) return true;
    }
    // HTML: the first meta element naming a charset.
    for (const char* m = p; m < end; m++) {
        if (*m != '<' || !startsWithAscii(m, end, "<meta")) continue;
        const char* close = m;
        while (close < end && *close != '>') close++;
        const char* value = valueOf(m + 5, close, "charset");
        if (value && copyEncodingName(value, close, name, size)) return true;
        m = close;
    }
    return false;
}
