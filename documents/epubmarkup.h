// A check of one markup entry of an e-book (a chapter, its contents, a picture drawn in SVG) for
// what MuPDF's readers cannot take: markup nested deeper than their recursion can go within the
// main thread's stack, and an end tag without a name. The bytes are fed as they are read, a block
// at a time, so an entry of any length is checked in about two kilobytes.
#ifndef PAGREL_DOCUMENTS_EPUBMARKUP_H
#define PAGREL_DOCUMENTS_EPUBMARKUP_H

#include <stddef.h>
#include <stdint.h>

// MuPDF reads a chapter as XML with a reader of its own and, when that reports an error, again
// as HTML. Each reading is followed here as MuPDF's readers go: the XML one exactly (its
// constructs, its errors, any end tag closing the innermost element of its name or failing); the
// HTML one as HTML's tokenizer reads tags, with a tree that is never shallower than the one HTML
// builds (no element ends before its end tag but those that hold nothing, and formatting elements
// that HTML opens again count as open).
class MarkupScan {
public:
    // MuPDF 1.21 takes about 1,070 bytes of stack for each level of markup while it lays a
    // chapter out and draws it (measured on the desktop for every kind of element: blocks,
    // inlines, tables, lists, SVG). At 160 levels that is some 180 KiB of the main thread's
    // 256 KiB, leaving room for what the program itself holds and for drawing a glyph at the
    // deepest level. Real books stay far below: a few dozen levels at most.
    static const int kMaxDepth = 160;
    // HTML adds elements the markup leaves out (a table's body, the document's own), up to one
    // for every three levels of a table: the HTML reading is held to three quarters of the cap.
    static const int kMaxHtmlDepth = kMaxDepth * 3 / 4 - 2;

    MarkupScan();

    // The next bytes of the entry.
    void feed(const unsigned char* bytes, size_t count);
    // The entry's end.
    void finish();

    // An end tag without a name ("</>", "</ >"): MuPDF 1.21 reads a null pointer laying out a
    // chapter where an element it does not know follows one.
    bool namelessEndTag() const { return nameless_; }
    // Whether MuPDF could build a tree deeper than the caps from the bytes: the XML reading's,
    // or, when that reading fails, the HTML one's. Sure after finish(), or once the XML reading
    // passed its cap.
    bool tooDeep() const;
    // Nothing the rest of the entry holds can change the answers.
    bool settled() const {
        return nameless_ || xml_.deepest > kMaxDepth || (xml_.failed && html_.deepest > kMaxHtmlDepth);
    }
    // What the readings found so far: the deepest nesting (counted up to one past the caps),
    // and whether the XML reading failed.
    int xmlDeepest() const { return xml_.deepest; }
    int htmlDeepest() const { return html_.deepest; }
    bool xmlFails() const { return xml_.failed; }

private:
    // The text the readers see: UTF-16 by its byte order mark as MuPDF converts it, and nothing
    // after a zero, where both of MuPDF's readers stop.
    void put(unsigned char c);

    struct Xml {
        enum State {
            kText,
            kElement,      // after "<"
            kBang,         // after "<!"
            kComment,      // after "<!--"
            kDeclaration,  // after "<!DOCTYPE" or "<!ENTITY"
            kCdataStart,   // after "<![", reading "CDATA["
            kCdata,
            kInstruction,  // after "<?"
            kCloseStart,   // after "</", before the name
            kCloseName,
            kCloseEnd,     // after the name, before ">"
            kName,
            kNameSlash,    // "/" after the name, before ">"
            kAttributes,
            kAttributeSlash,
            kAttributeName,
            kAfterAttributeName,
            kBeforeValue,
            kDigitsValue,
            kQuotedValue,
            kDone,  // failed, or stopped at a zero
        };
        State state = kText;
        int seen = 0;  // of the word or the closing sequence being matched
        char quote = 0;
        // The name after its last colon, hashed; and the hash up to a colon that may turn out to
        // be the name's last letter.
        uint32_t name = 0;
        uint32_t beforeColon = 0;
        bool colonLast = false;
        int depth = 0;
        int deepest = 0;
        uint32_t open[kMaxDepth + 1];
        bool failed = false;
        void put(unsigned char c, bool& nameless);
        void fail() {
            failed = true;
            state = kDone;
        }
        void nameLetter(unsigned char c);
        void opened();
        void closed();
    };

    struct Html {
        enum State {
            kData,
            kTagOpen,
            kEndTagOpen,
            kTagName,
            kBeforeAttribute,
            kAttributeName,
            kAfterAttributeName,
            kBeforeValue,
            kQuotedValue,
            kUnquotedValue,
            kSelfClosing,
            kBogusComment,
            kMarkup,  // after "<!"
            kComment,
            kRawText,  // the content of script, style and the like, up to its end tag
        };
        State state = kData;
        int seen = 0;
        char quote = 0;
        bool endTag = false;
        uint32_t name = 0;
        char letters[12];
        int length = 0;
        // The element whose raw content is being skipped, and how much of "</name" matched.
        uint32_t rawName = 0;
        int rawMatched = 0;
        uint32_t rawHash = 0;
        int depth = 0;
        int deepest = 0;
        uint32_t open[kMaxDepth + 1];
        // Formatting elements HTML keeps to open again after a block that closed them.
        int formatting = 0;
        void put(unsigned char c);
        void tagDone();
        bool is(const char* tag) const;
    };

    Xml xml_;
    Html html_;
    // The byte order mark: 0 none (yet), 1 little-endian, 2 big-endian; the bytes of a unit.
    int utf16_;
    int prefix_;
    // How much of "</" and white space up to ">" the text has just seen.
    int endTagWithoutName_;
    unsigned char pending_;
    bool havePending_;
    bool stopped_;
    bool nameless_;
    bool finished_;
};

#endif
