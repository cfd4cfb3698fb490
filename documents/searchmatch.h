// Finding a typed text among a document's characters as a reader means it: case and accents do
// not count ("muller" finds "Müller", "елка" finds "ёлка"), blanks of any kind and number are
// one blank, a line end is a blank, and a word broken over a line end with a hyphen is still the
// one word ("hyphen-" and "ated" on two lines is "hyphenated", and "well-known" still finds
// "well-" and "known"). The matcher is fed the characters one at a time with the caller's own
// positions (a unit offset, a character's index on a page) and tells where each match begins and
// ends; it holds no text, so a page or a whole book goes through it in pieces.
#ifndef PAGREL_DOCUMENTS_SEARCHMATCH_H
#define PAGREL_DOCUMENTS_SEARCHMATCH_H

#include <stdint.h>

// The character as matching compares it: lower case, without its marks, in its compatibility
// decomposition ("ﬁ" is "fi", "ß" is "ss", "½" is "1⁄2"), letters with a stroke as their base
// ("ł" is "l"), curly quotes straight and dashes hyphens. Writes at most kMaxFolded characters
// to `out` and returns their number: 0 for a character that does not count (a mark, an
// invisible one), and a blank (U+0020) for every kind of white space.
const int kMaxFolded = 4;
int foldForSearch(uint32_t code, uint32_t out[kMaxFolded]);

// The text searched for, folded.
class PGSearchPattern {
public:
    // Enough for the keyboard's 64 characters however they fold.
    static constexpr int kMaxChars = 192;

    PGSearchPattern() : length(0) {}
    // From UTF-8: folded, white space made single blanks and trimmed at both ends. False when
    // nothing is left to look for (the pattern is then empty).
    bool set(const char* utf8);

    int length;
    uint32_t chars[kMaxChars];
};

// Told of every match, in the order of the text; matches do not overlap.
class PGSearchSink {
public:
    virtual ~PGSearchSink() {}
    // The positions given with the first and the last character that matched.
    virtual void found(int first, int last) = 0;
};

class PGSearchMatcher {
public:
    // Both must outlive the matcher.
    PGSearchMatcher(const PGSearchPattern& pattern, PGSearchSink& sink);

    // Takes the pattern as it is now (it may have been set since), from a text's start.
    void restart();
    // Forgets what was begun: a text that starts afresh (a new page) matches from its start.
    void reset();
    // The text's next character, at the caller's position `pos`.
    void feed(uint32_t code, int pos);
    // A line (or a paragraph, or a block) ends here without a character of its own: a blank,
    // unless a hyphen ends the line, which then may or may not belong to the word.
    void lineEnd();
    // The text ends (or is cut, as a page ends): what was held back is taken as it stands.
    void finish();

private:
    static const int kWords = (PGSearchPattern::kMaxChars + 63) / 64;
    typedef uint64_t Bits[kWords];

    void fold(uint32_t code, int pos);
    void take(uint32_t folded, int pos, bool optional);
    // Where the pattern holds `c`: bit j for its character j.
    void masksFor(uint32_t c, Bits& out) const;

    const PGSearchPattern& pattern_;
    PGSearchSink& sink_;
    // Bit j: the pattern's first j + 1 characters match up to here, begun at start_[j].
    Bits active_;
    int start_[PGSearchPattern::kMaxChars];
    // The masks of the ASCII characters, worked out once.
    Bits ascii_[128];
    // A blank was taken last (or nothing yet): more blanks add nothing.
    bool afterBlank_;
    // A hyphen waits to see whether the line ends after it; its position.
    bool hyphenHeld_;
    int hyphenPos_;
    // The line just ended inside a word: the next line's indentation is no blank.
    bool joined_;
    // The last character was a soft hyphen, which joins across a line end.
    bool afterSoftHyphen_;
};

#endif
