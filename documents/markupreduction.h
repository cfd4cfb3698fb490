// HTML and FictionBook markup reduced to the paragraphs of a text view, keeping what the markup
// says of them: headings with their depth, preformatted lines, pictures, lists, table cells,
// poems and epigraphs as lines and paragraphs of their own, and the places links and notes point
// to. Also the encoding the markup declares, read from its bytes before they are decoded.
#ifndef PAGREL_DOCUMENTS_MARKUPREDUCTION_H
#define PAGREL_DOCUMENTS_MARKUPREDUCTION_H

#include <string>
#include <vector>

// What the reduction found, with offsets in units of the reduced text.
struct PGReducedMarkup {
    // A heading: its paragraphs run from `offset` to `end` (an HTML h1 to h3, a FictionBook
    // title), `depth` 0 for the top level.
    struct Heading {
        int offset;
        int end;
        int depth;
    };
    // A paragraph set apart from the ordinary ones, by where it starts.
    enum Kind : unsigned char { kHeading = 1, kPreformatted = 2 };
    struct Style {
        int offset;
        Kind kind;
    };
    // A place a link may lead to (an id or an HTML anchor's name).
    struct Anchor {
        std::u16string id;
        int offset;
    };
    // A link: the units of its text, its target, and whether it is a FictionBook note
    // reference. A target within the document is an anchor's id (the "#" before it left out);
    // any other (a web address, another file) is `external`, kept as the markup writes it.
    struct Link {
        int offset;
        int end;
        std::u16string target;
        bool note;
        bool external;
    };
    // Where the reduction an older Pagrel made reached the same place of the markup: pairs of
    // its offset and this reduction's, both rising.
    struct Offsets {
        int legacy;
        int reduced;
    };

    std::vector<Heading> headings;
    std::vector<Style> styles;
    std::vector<Anchor> anchors;
    std::vector<Link> links;
    std::vector<Offsets> legacy;
    bool fictionBook = false;
    int length = 0;  // of the reduced text

    // The offset in this reduction of a reading position an older Pagrel stored for the same
    // markup (its reduction kept every unit of text and wrote other ones for tags).
    int fromLegacyOffset(int legacyOffset) const;
    // The style of the paragraph starting at `offset`; 0 for an ordinary one.
    int styleAt(int offset) const;
};

// Decoded markup reduced to text: a new heap buffer holding `reducedLength` reduced units and a
// 0 unit, each paragraph ended by a line feed, with room for `spareUnits` more after them. Null when memory runs out. What it found goes into `found`.
unsigned short* reduceMarkup(const unsigned short* input, int length, PGReducedMarkup& found, int& reducedLength,
                             int spareUnits = 0);

// The encoding the markup's bytes declare (the XML prolog's encoding, an HTML meta charset or
// http-equiv Content-Type), written to `name` (of `size` bytes); false without one.
bool declaredEncoding(const char* bytes, int length, char* name, int size);

#endif
