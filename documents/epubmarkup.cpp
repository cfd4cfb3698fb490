/*
 * Reads a markup entry byte by byte, without building a tree, to learn how deep it nests and
 * whether it holds an end tag without a name. feed turns the bytes into single characters and put
 * hands them to two state machines side by side: a strict XML one that gives up at its first error
 * and a lenient HTML one that reads on. Both run at once because the HTML depth matters only if
 * the XML reading fails, which may show late, when the earlier bytes are gone. Call finish after
 * the last feed, since markup left open at the end counts as an XML failure only then.
 */
#include "epubmarkup.h"

#include <string.h>

namespace {

const uint32_t kHashStart = 2166136261u;

// One FNV-1a step: exclusive or first, then a multiplication that wraps at 32 bits. Element names
// are kept only as such hashes, so the stacks of open elements need no memory for text; two names
// with equal hashes count as the same.
uint32_t hashed(uint32_t hash, unsigned char c) {
    return (hash ^ c) * 16777619u;
}

bool isWhite(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A letter of a name as MuPDF's XML reader takes it.
bool isXmlName(unsigned char c) {
    return c == '.' || c == '-' || c == '_' || c == ':' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Only the HTML reading uses this, as its tag names ignore case; the XML reading hashes letters as
// they come, so there "P" and "p" differ.
unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Gives the same value as hashing the letters one at a time while scanning, so a constant name can
// be compared with a scanned one. The name must be in lower case to match what the HTML reading
// stores.
uint32_t hashOf(const char* name) {
    uint32_t h = kHashStart;
    while (*name) h = hashed(h, static_cast<unsigned char>(*name++));
    return h;
}

}  // namespace

// utf16_ is 0 for plain bytes, 1 for low byte first and 2 for high byte first. endTagWithoutName_
// is 1 after "<" and 2 after "</".
MarkupScan::MarkupScan()
    : utf16_(0), prefix_(0), endTagWithoutName_(0), pending_(0), havePending_(false), stopped_(false), nameless_(false), finished_(false) {}

bool MarkupScan::tooDeep() const {
    // deepest stops counting at kMaxDepth + 1, one past the cap, which is enough for this test.
    if (xml_.deepest > kMaxDepth) return true;
    // HTML reads the entry only when the XML reading fails, which is sure at its end.
    bool htmlRead = xml_.failed || (finished_ && xml_.state != Xml::kText && xml_.state != Xml::kDone);
    // The HTML figure is clipped at kMaxDepth + 1 as well, so kMaxHtmlDepth must not exceed
    // kMaxDepth, or this could not become true.
    return htmlRead && html_.deepest > kMaxHtmlDepth;
}

// An entry may come in pieces of any size: prefix_, pending_ and utf16_ carry a split byte order
// mark or a split UTF-16 unit over to the next call.
void MarkupScan::feed(const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count && !stopped_ && !settled(); ++i) {
        unsigned char b = bytes[i];
        // The first two bytes may be a byte order mark of UTF-16.
        if (prefix_ < 2) {
            ++prefix_;
            // The first byte is held back, as only the second tells whether the two are a byte
            // order mark or already text.
            if (prefix_ == 1) {
                pending_ = b;
                havePending_ = true;
                continue;
            }
            havePending_ = false;
            if (pending_ == 0xff && b == 0xfe) {
                utf16_ = 1;
                continue;
            }
            if (pending_ == 0xfe && b == 0xff) {
                utf16_ = 2;
                continue;
            }
            // No mark, so both bytes are text and go on in their order. The first may be a zero,
            // which ends the entry before the second counts.
            put(pending_);
            if (!stopped_) put(b);
            continue;
        }
        if (!utf16_) {
            put(b);
            continue;
        }
        if (!havePending_) {
            pending_ = b;
            havePending_ = true;
            continue;
        }
        havePending_ = false;
        // For "<" stored as 3c 00 with the low byte first, this gives 0x3c + 0 = 0x3c; stored as
        // 00 3c with the high byte first, it gives the same.
        unsigned unit = utf16_ == 1 ? unsigned(pending_) | unsigned(b) << 8 : unsigned(pending_) << 8 | b;
        // Outside ASCII every character is text, or a letter of a name, to both readers.
        put(unit < 0x80 ? static_cast<unsigned char>(unit) : unit == 0 ? 0 : 0x80);
    }
}

void MarkupScan::finish() {
    // An entry of a single byte still has it held back here. Half a UTF-16 unit left at the end is
    // dropped instead, as it makes no character.
    if (havePending_ && !utf16_ && !stopped_) put(pending_);
    havePending_ = false;
    // MuPDF's XML reader ends well only in text: anything else open is an error, and HTML reads.
    if (xml_.state != Xml::kText && xml_.state != Xml::kDone) xml_.fail();
    finished_ = true;
}

// The search for a nameless end tag runs apart from both readings, so it also looks inside
// comments and quoted values. "</ >" goes 1, 2, stays at 2 over the space and is found at ">"; in
// "</p>" the "p" sets it back to 0.
void MarkupScan::put(unsigned char c) {
    if (c == 0) {
        // Both readers take the entry as a string: a zero ends it.
        stopped_ = true;
        return;
    }
    // "</" and white space up to ">", whatever reading sees it.
    if (c == '<')
        endTagWithoutName_ = 1;
    else if (endTagWithoutName_ == 1 && c == '/')
        endTagWithoutName_ = 2;
    else if (endTagWithoutName_ == 2 && c == '>')
        nameless_ = true;
    else if (!(endTagWithoutName_ == 2 && isWhite(c)))
        endTagWithoutName_ = 0;
    if (xml_.state != Xml::kDone) xml_.put(c, nameless_);
    html_.put(c);
}

// For "a:b" the colon saves the hash of "a:" and starts afresh, leaving the hash of "b", so
// prefixes play no part in matching. For "a:" nothing follows the colon, and opened or closed
// takes the saved hash back.
void MarkupScan::Xml::nameLetter(unsigned char c) {
    // MuPDF keeps the name after its last colon, unless the colon ends it.
    if (c == ':') {
        beforeColon = hashed(name, c);
        name = kHashStart;
        colonLast = true;
        return;
    }
    colonLast = false;
    name = hashed(name, c);
}

void MarkupScan::Xml::opened() {
    if (colonLast) name = beforeColon;
    // open has room for kMaxDepth + 1 names, while depth goes on counting beyond it so that end
    // tags still balance.
    if (depth < kMaxDepth + 1) open[depth] = name;
    ++depth;
    if (depth > deepest) deepest = depth > kMaxDepth + 1 ? kMaxDepth + 1 : depth;
}

void MarkupScan::Xml::closed() {
    // Above the stored levels the name is unknown, so there any end tag is accepted and only
    // lowers depth. Below, a name other than the innermost one fails the whole XML reading.
    if (colonLast) name = beforeColon;
    // Only the innermost element's name closes; with none open there is nothing to close.
    if (depth == 0 || (depth <= kMaxDepth + 1 && open[depth - 1] != name)) {
        fail();
        return;
    }
    --depth;
}

// Takes one character. A state that learns its end from the character after it changes state and
// calls put again with that same character, which must not be lost. seen is shared scratch whose
// meaning depends on the state, so it has to be set when a state that uses it is entered.
void MarkupScan::Xml::put(unsigned char c, bool& nameless) {
    static const char kDoctype[] = "DOCTYPE";
    static const char kEntity[] = "ENTITY";
    static const char kCdataWord[] = "CDATA[";
    switch (state) {
        case kText:
            if (c == '<') {
                state = kElement;
                seen = 0;
            }
            return;
        case kElement:
            // "<" and white space: a name must follow.
            if (seen == 0 && c == '/') {
                state = kCloseStart;
            } else if (seen == 0 && c == '!') {
                state = kBang;
                seen = 0;
            } else if (seen == 0 && c == '?') {
                state = kInstruction;
                seen = 0;
            } else if (isWhite(c)) {
                seen = 1;
            } else if (isXmlName(c)) {
                name = kHashStart;
                colonLast = false;
                nameLetter(c);
                state = kName;
            } else {
                fail();
            }
            return;
        case kBang:
            // "DOCTYPE" or "ENTITY" begin a declaration, "[" a CDATA section, "--" a comment.
            if (seen == 0) {
                if (c == 'D' || c == 'E') {
                    // seen holds both the word and the place in it: 1 to 99 for DOCTYPE, from 101
                    // for ENTITY, 201 for one dash read. After "E" it is 101, so the next
                    // character is compared with place 101 - 100 = 1, the "N".
                    seen = c == 'D' ? 1 : 101;
                } else if (c == '[') {
                    state = kCdataStart;
                    seen = 0;
                } else if (c == '-') {
                    seen = 201;
                } else {
                    fail();
                }
            } else if (seen >= 201) {
                if (c == '-') {
                    state = kComment;
                    seen = 0;
                } else {
                    fail();
                }
            } else {
                const char* word = seen < 100 ? kDoctype : kEntity;
                int at = seen < 100 ? seen : seen - 100;
                if (c != static_cast<unsigned char>(word[at])) {
                    fail();
                } else if (word[at + 1] == 0) {
                    state = kDeclaration;
                } else {
                    ++seen;
                }
            }
            return;
        case kComment:
            // seen counts the dashes just read and stays at 2, so "--->" ends the comment too. It
            // starts at 0 after the opening dashes, so unlike in HTML "<!-->" does not end it.
            if (c == '-')
                seen = seen < 2 ? seen + 1 : 2;
            else if (c == '>' && seen == 2)
                state = kText;
            else
                seen = 0;
            return;
        case kDeclaration:
            // The first ">" ends it, even inside a DOCTYPE's brackets. What follows there is read
            // as text and markup of its own, which is why kBang takes ENTITY as well.
            if (c == '>') state = kText;
            return;
        case kCdataStart:
            if (c != static_cast<unsigned char>(kCdataWord[seen])) {
                fail();
            } else if (kCdataWord[++seen] == 0) {
                state = kCdata;
                seen = 0;
            }
            return;
        case kCdata:
            if (c == ']')
                seen = seen < 2 ? seen + 1 : 2;
            else if (c == '>' && seen == 2)
                state = kText;
            else
                seen = 0;
            return;
        case kInstruction:
            // seen must be tested before the next line changes it: it tells whether the character
            // before this one was "?".
            if (c == '>' && seen == 1) state = kText;
            seen = c == '?' ? 1 : 0;
            return;
        case kCloseStart:
            if (isWhite(c)) return;
            name = kHashStart;
            colonLast = false;
            if (isXmlName(c)) {
                nameLetter(c);
                state = kCloseName;
                return;
            }
            // No name: it matches no element.
            if (c == '>') nameless = true;
            fail();
            return;
        case kCloseName:
            if (isXmlName(c)) {
                nameLetter(c);
                return;
            }
            closed();
            // A name that does not match has made closed fail; going on would overwrite kDone and
            // bring the ended reading back to life.
            if (state == kDone) return;
            state = kCloseEnd;
            put(c, nameless);
            return;
        case kCloseEnd:
            if (c == '>')
                state = kText;
            else if (!isWhite(c))
                fail();
            return;
        case kName:
            if (isXmlName(c)) {
                nameLetter(c);
                return;
            }
            // The element counts as soon as its name ends, whatever follows. "<br/>" thus raises
            // depth by one and may raise deepest, and the slash state takes only depth back.
            opened();
            if (c == '>')
                state = kText;
            else if (c == '/')
                state = kNameSlash;
            else if (isWhite(c))
                state = kAttributes;
            else
                fail();
            return;
        case kNameSlash:
        case kAttributeSlash:
            if (c != '>') {
                fail();
                return;
            }
            --depth;
            state = kText;
            return;
        case kAttributes:
            if (isWhite(c)) return;
            if (isXmlName(c))
                state = kAttributeName;
            else if (c == '>')
                state = kText;
            else if (c == '/')
                state = kAttributeSlash;
            else
                fail();
            return;
        case kAttributeName:
            if (isXmlName(c)) return;
            state = kAfterAttributeName;
            put(c, nameless);
            return;
        case kAfterAttributeName:
            if (c == '=')
                state = kBeforeValue;
            else if (!isWhite(c))
                fail();
            return;
        case kBeforeValue:
            if (isWhite(c)) return;
            // MuPDF takes digits without quotes, as old e-books write them.
            if (c >= '0' && c <= '9') {
                state = kDigitsValue;
            } else if (c == '"' || c == '\'') {
                quote = char(c);
                state = kQuotedValue;
            } else {
                fail();
            }
            return;
        case kDigitsValue:
            if (c >= '0' && c <= '9') return;
            // In "width=100>" the ">" ends the digits and, put again as part of the attributes,
            // also ends the tag.
            state = kAttributes;
            put(c, nameless);
            return;
        case kQuotedValue:
            if (c == static_cast<unsigned char>(quote)) state = kAttributes;
            return;
        case kDone:
            return;
    }
}

// letters may hold only the start of a long name, while length counts all of it; without the
// length test such a name could pass for a shorter tag.
bool MarkupScan::Html::is(const char* tag) const {
    return length < int(sizeof letters) && !strcmp(letters, tag);
}

void MarkupScan::Html::tagDone() {
    static const char* const kVoid[] = {"area", "base",  "basefont", "bgsound", "br",   "col",   "embed",
                                        "frame", "hr",   "image",    "img",     "input", "keygen", "link",
                                        "meta",  "param", "source",  "track",   "wbr"};
    static const char* const kFormatting[] = {"a",     "b",  "big",    "code",   "em", "font", "i",
                                              "nobr",  "s",  "small",  "strike", "strong", "tt", "u"};
    static const char* const kRaw[] = {"script", "style", "xmp", "iframe", "noembed", "noframes",
                                       "title",  "textarea", "plaintext"};
    state = kData;
    bool formattingTag = false;
    for (const char* f : kFormatting)
        if (is(f)) formattingTag = true;
    if (endTag) {
        // formatting is counted apart from depth because HTML reopens formatting elements left
        // open when their block closes. After "<p><b></p><p>" depth is 1 but formatting is still
        // 1, so the reach is 2, as for a "b" reopened in the second paragraph.
        if (formattingTag && formatting > 0) --formatting;
        int top = depth < kMaxDepth + 1 ? depth : kMaxDepth + 1;
        // An end tag closes the nearest open element of its name and everything inside it: with
        // div, p and span open, "</p>" finds p at 1 and leaves depth 1. Without a match nothing
        // closes.
        for (int i = top - 1; i >= 0; --i) {
            if (open[i] == name) {
                depth = i;
                break;
            }
        }
        return;
    }
    for (const char* v : kVoid)
        if (is(v)) return;
    // Inside SVG or MathML the raw elements hold markup like any other.
    bool foreign = false;
    static const uint32_t kSvg = hashOf("svg"), kMath = hashOf("math");
    int top = depth < kMaxDepth + 1 ? depth : kMaxDepth + 1;
    // Looked up before this element is pushed, so only its ancestors count: "title" inside "svg"
    // holds markup, elsewhere text.
    for (int i = 0; i < top && !foreign; ++i) foreign = open[i] == kSvg || open[i] == kMath;
    if (depth < kMaxDepth + 1) open[depth] = name;
    ++depth;
    if (formattingTag) ++formatting;
    int reach = depth + formatting;
    if (reach > deepest) deepest = reach > kMaxDepth + 1 ? kMaxDepth + 1 : reach;
    if (foreign) return;
    for (const char* r : kRaw) {
        if (is(r)) {
            state = kRawText;
            rawName = name;
            rawMatched = 0;
            return;
        }
    }
}

void MarkupScan::Html::put(unsigned char c) {
    switch (state) {
        case kData:
            if (c == '<') state = kTagOpen;
            return;
        case kTagOpen:
            if (c == '!') {
                state = kMarkup;
                seen = 0;
            } else if (c == '/') {
                state = kEndTagOpen;
            } else if (isAsciiLetter(c)) {
                endTag = false;
                name = hashed(kHashStart, lower(c));
                letters[0] = char(lower(c));
                letters[1] = 0;
                length = 1;
                state = kTagName;
            } else if (c == '?') {
                state = kBogusComment;
            } else {
                // A "<" that begins no tag is text. The character is read again, so in "<<p>" the
                // second "<" still opens the tag.
                state = kData;
                put(c);
            }
            return;
        case kEndTagOpen:
            if (isAsciiLetter(c)) {
                endTag = true;
                name = hashed(kHashStart, lower(c));
                letters[0] = char(lower(c));
                letters[1] = 0;
                length = 1;
                state = kTagName;
            } else {
                // "</>" vanishes, while "</ p>" is skipped up to its ">" and closes nothing,
                // though the XML reading takes it as an end tag.
                state = c == '>' ? kData : kBogusComment;
            }
            return;
        case kTagName:
            if (isWhite(c)) {
                state = kBeforeAttribute;
            } else if (c == '/') {
                state = kSelfClosing;
            } else if (c == '>') {
                tagDone();
            } else {
                name = hashed(name, lower(c));
                // Only the kept letters are cut short; the hash and length cover the whole name,
                // so long names still match their end tags.
                if (length < int(sizeof letters) - 1) {
                    letters[length] = char(lower(c));
                    letters[length + 1] = 0;
                }
                ++length;
            }
            return;
        case kBeforeAttribute:
            if (isWhite(c)) return;
            if (c == '/')
                state = kSelfClosing;
            else if (c == '>')
                tagDone();
            else
                state = kAttributeName;
            return;
        case kAttributeName:
            if (isWhite(c))
                state = kAfterAttributeName;
            else if (c == '/')
                state = kSelfClosing;
            else if (c == '=')
                state = kBeforeValue;
            else if (c == '>')
                tagDone();
            return;
        case kAfterAttributeName:
            if (isWhite(c)) return;
            if (c == '/')
                state = kSelfClosing;
            else if (c == '=')
                state = kBeforeValue;
            else if (c == '>')
                tagDone();
            else
                state = kAttributeName;
            return;
        case kBeforeValue:
            if (isWhite(c)) return;
            if (c == '"' || c == '\'') {
                quote = char(c);
                state = kQuotedValue;
            } else if (c == '>') {
                tagDone();
            } else {
                state = kUnquotedValue;
            }
            return;
        case kQuotedValue:
            if (c == static_cast<unsigned char>(quote)) state = kBeforeAttribute;
            return;
        case kUnquotedValue:
            if (isWhite(c))
                state = kBeforeAttribute;
            else if (c == '>')
                tagDone();
            return;
        case kSelfClosing:
            // HTML's elements do not close themselves: the slash is dropped.
            if (c == '>') {
                tagDone();
            } else {
                state = kBeforeAttribute;
                put(c);
            }
            return;
        case kBogusComment:
            if (c == '>') state = kData;
            return;
        case kMarkup:
            // "<!--" begins a comment; anything else ("<!DOCTYPE", "<![CDATA[") ends at ">".
            if (c == '-' && seen == 0) {
                seen = 1;
            } else if (c == '-' && seen == 1) {
                state = kComment;
                seen = 0;
                // Counts the comment's characters, so that "<!-->" and "<!--->" end it at once.
                rawMatched = 0;
            } else {
                // The character is read again, so that the ">" of "<!>" ends it at once.
                state = kBogusComment;
                put(c);
            }
            return;
        case kComment:
            // Ends at "-->" or "--!>"; right at its start "<!-->" and "<!--->" end it too.
            ++rawMatched;
            // In "<!-->" the ">" is character 1. In "<!--->" the dash is character 1 and sets seen
            // to 1, and the ">" is character 2. seen 3 stands for "--!".
            if (c == '>' && (seen >= 2 || (rawMatched == 1) || (rawMatched == 2 && seen == 1))) {
                state = kData;
            } else if (c == '-') {
                seen = seen < 2 ? seen + 1 : 2;
            } else if (c == '!' && seen == 2) {
                seen = 3;
            } else {
                seen = 0;
            }
            return;
        case kRawText:
            // The content is text up to "</" and the element's own name.
            if (rawMatched == 0) {
                // rawMatched is 0 in text, 1 after "<" and 2 after "</", from where rawHash
                // gathers the name. In a "title", "</b>" gives another hash and stays text.
                if (c == '<') rawMatched = 1;
            } else if (rawMatched == 1) {
                if (c == '/') {
                    rawMatched = 2;
                    rawHash = kHashStart;
                } else {
                    rawMatched = c == '<' ? 1 : 0;
                }
            } else if (isAsciiLetter(c)) {
                rawHash = hashed(rawHash, lower(c));
            } else if (rawHash == rawName && (isWhite(c) || c == '/' || c == '>')) {
                endTag = true;
                name = rawName;
                // With this length is() fails for every tag, so stale letters cannot match;
                // tagDone closes the element by name alone.
                length = int(sizeof letters);  // a raw element's name is no formatting element
                if (c == '>')
                    tagDone();
                else
                    state = kBeforeAttribute;
            } else {
                rawMatched = c == '<' ? 1 : 0;
            }
            return;
    }
}
