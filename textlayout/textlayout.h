// The text layout engine: glyphs of one font at one size, paragraphs cut from decoded text,
// lines broken with hyphenation and justification, and a document layout that decodes,
// pages and draws an 8-bit coverage page.
#ifndef PAGREL_TEXTLAYOUT_TEXTLAYOUT_H
#define PAGREL_TEXTLAYOUT_TEXTLAYOUT_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <iconv.h>
#include <limits.h>
#include <stdio.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "textdecoding.h"

// Where glyphs may land: the page buffer, its row count and the row of the baseline being
// drawn. Pen columns are counted from the start of the baseline row, so a pen left of the
// page or past a row's end is recognised as such instead of wrapping onto a neighbour row.
struct LClip {
    unsigned char* page;
    int rows;
    int baseline;
};

class LGlyphSource;
struct _HyphenDict;
struct HyphenScratch;
struct HyphenMarks;

// The hyphenation points of one language's words, from a libhyphen dictionary.
class LHyphenator {
public:
    // Null when the file cannot be read as a dictionary (or the heap has no room for it and
    // the memory a word is hyphenated in).
    static LHyphenator* load(const char* path);
    ~LHyphenator();

    // Marks in `allowed` (one byte per unit) the units of a word of `count` letters before which
    // it may break with a hyphen, at least two letters from its start and three from its end;
    // false when there are none. Takes nothing from the heap.
    bool hyphenate(const unsigned short* word, int count, unsigned char* allowed);
    // The same through libhyphen's own routine, which takes blocks of the heap for every word:
    // what `hyphenate` is checked against.
    bool hyphenateWithLibrary(const unsigned short* word, int count, unsigned char* allowed);

private:
    LHyphenator() : dict(nullptr), converter((iconv_t)-1), scratch(nullptr), marks(nullptr) {}
    LHyphenator(const LHyphenator&) = delete;
    LHyphenator& operator=(const LHyphenator&) = delete;
    int encode(unsigned letter, char* out);
    // The word's bytes in the dictionary's encoding, lower case; 0 when a letter has none.
    int encodeWord(const unsigned short* word, int count, char* bytes);

    _HyphenDict* dict;
    iconv_t converter;  // to a dictionary's single-byte codepage
    HyphenScratch* scratch;
    HyphenMarks* marks;
};

// One font at one pixel size. Advances are in 1/64 pixel, heights in whole pixels.
class LCharFormat {
public:
    int linesGap;
    // The hyphenation the line breaker uses with this format, or null for none, and the
    // language of the text (a BCP 47 tag, or null) for its breaking rules; neither owned.
    LHyphenator* hyphenator;
    const char* language;
    // Glyphs drawn through `draw` are kept inside this page; a format without a page
    // (clip.page null) trusts its caller to leave room around the pen.
    LClip clip;
    // What shows the characters neither this format's font nor its fallback has; null for none
    // (a box then). Not owned.
    LGlyphSource* glyphSource;

    LCharFormat() : linesGap(0), hyphenator(nullptr), language(nullptr), clip{nullptr, 0, 0}, glyphSource(nullptr) {}
    virtual ~LCharFormat() {}
    virtual void mesure(unsigned short* text, int& advance, int& height) = 0;
    virtual void draw(unsigned char* pen, int pitch, unsigned short* text) = 0;
    virtual void increase() = 0;
    virtual void decrease() = 0;

    void setClip(unsigned char* page, int rows, int baseline) { clip = LClip{page, rows, baseline}; }

    static LCharFormat* create(FT_Library library, char* nameOrData, int dataSize, int pixelSize,
                               char* codepage);
};

// One rendered glyph; the buffer of `bitmap` is a private copy owned by the cache entry. A
// combining mark is drawn over what the page holds (`over`), so that its base keeps its ink.
struct LBitmap {
    FT_Bitmap bitmap;
    int left;
    int top;
    bool over = false;
};

// Glyphs for characters no font of a layout has, from elsewhere (a PDF page's own fonts, for
// the page's text reflowed), found by character and drawn at a pixel size: a format asks it
// after its font and the fallback, before it draws a box. Not owned by the formats.
class LGlyphSource {
public:
    virtual ~LGlyphSource() {}
    // The advance of `code` at `pixelSize`, in 1/64 pixel; false when the source has no glyph
    // for it.
    virtual bool advance(int code, int pixelSize, int& advance) = 0;
    // The glyph of `code` at `pixelSize`, its buffer from malloc (freed by the caller, as
    // FreeType frees); false when the source has none or cannot render it now.
    virtual bool render(int code, int pixelSize, LBitmap& glyph) = 0;
    // Whether `code` may be drawn otherwise than before the source last changed what it holds:
    // a format forgets what it measured and drew of such a character (only).
    virtual bool changed(int code) { return code >= 0; }
};

// Eight page pixels per byte of a 1-bit row, most significant bit first.
extern unsigned char monoExpandTable[256][8];

// Copies a cached glyph into the page with its origin at `pen`, opaque (or, for a glyph drawn
// `over`, keeping the darker of the two), clipped to `clip` when one is given.
void drawBitmap(unsigned char* pen, int pitch, LBitmap& glyph, const LClip* clip = nullptr);

// Text sizes stop here: smaller text cannot be read on the handheld's screen.
const int kMinTextSize = 8;

class LCharFormatImpl : public LCharFormat {
public:
    bool scalable;
    FT_Library library;
    FT_Face face;
    int size;
    char fileName[512];
    char* fontData;
    // The font codepage, or null when codes are looked up as they are. It points into
    // `codepageName`: callers pass names that live no longer than their call. Only a face
    // without a Unicode map (a Windows bitmap font) is looked up through it.
    char* codepage;
    std::string codepageName;
    // Whether the open face has a Unicode map; such a face is looked up by Unicode whatever
    // the font codepage says, which only serves faces indexed by codepage bytes.
    bool unicodeMap;
    int fontDataSize;
    // Keyed by code point. `glyphIndices` holds the open face's own index (0: it lacks the
    // character); `advances` and `bitmaps` what is measured and drawn, from this face, from the
    // fallback or as the missing-character box.
    std::map<int, int> glyphIndices;
    std::map<int, int> advances;
    std::map<int, LBitmap> bitmaps;
    // The same for the characters most text is made of (Latin, Greek, Cyrillic), looked up by
    // their code at once: measuring and drawing ask for every unit of every line drawn.
    static const int kFrontCodes = 0x0530;
    int frontAdvances[kFrontCodes];  // kNoAdvance until measured
    LBitmap* frontBitmaps[kFrontCodes];  // into `bitmaps`; null until drawn
    static const int kNoAdvance = INT_MIN;
    std::vector<std::pair<int, int> > strikes;  // (height, face index), ascending
    int faceIndex;
    // Characters this face lacks are drawn from this one (the built-in font), at the same pixel
    // size; owned. Null for none.
    LCharFormatImpl* fallback;
    // From UTF-32LE to the font codepage, opened at the first character looked up through it
    // and kept with the font; (iconv_t)-1 until then.
    iconv_t converter;

    LCharFormatImpl();
    ~LCharFormatImpl() override;
    LCharFormatImpl(const LCharFormatImpl&) = delete;
    LCharFormatImpl& operator=(const LCharFormatImpl&) = delete;

    bool create(FT_Library library, char* nameOrData, int dataSize, int pixelSize, char* codepage);
    int getGlyph(int code);
    // Takes `font` as the fallback, set to this format's size.
    void setFallback(LCharFormatImpl* font);
    // Whether this face or the fallback has the character.
    bool hasCharacter(int code);
    // Forgets what was measured and drawn of the characters neither face has (from the glyph
    // source, or boxes) that the glyph source changed, or of all of them for another source.
    void forgetBorrowedGlyphs(bool anotherSource = true);

    void mesure(unsigned short* text, int& advance, int& height) override;
    void draw(unsigned char* pen, int pitch, unsigned short* text) override;
    void increase() override;
    void decrease() override;

private:
    bool openFace(int index);
    void useStrike(const std::pair<int, int>& strike);
    void useSize(int pixels);
    void emptySizeCaches();
    // The advance of a character from this face, the fallback or the box; false when a glyph
    // failed to load (nothing is kept then).
    bool advanceOf(int code, int& advance);
    // The glyph of a character from this face or the fallback, or the box; false when a glyph
    // failed to load or render.
    bool render(int code, LBitmap& glyph);
    bool renderOwn(int code, LBitmap& glyph);
    void renderBox(LBitmap& glyph);
    int boxAdvance() const;
};

// What the units of decoded text stand for. A surrogate pair is one character: its first
// unit carries it, the second draws nothing and takes no room.
inline bool isHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
// The character at `p`: a code point, 0 for the second unit of a pair, U+FFFD for a first unit
// without its second. Reads the unit after a first unit.
int codePointAt(const unsigned short* p);
// Characters that take no room and draw nothing wherever they stand: format controls, joiners,
// the zero-width space, the soft hyphen (drawn as "-" only where a line breaks after it),
// variation selectors and the byte-order mark.
bool isInvisible(int code);
// Non-spacing and enclosing marks: no advance of their own, drawn over the character before.
bool isCombiningMark(int code);
// Ideographs, kana, Hangul and the full-width forms: justification may spread a line's room
// between two of them.
bool isIdeographic(int code);

// Character classes for judging decoded text: 0 vowel, 1 consonant (Latin and Cyrillic
// letters of the old table), 2 separator, 3 anything else.
int getType(unsigned short code);
// Whether the unit at `p` is a line feed joined into its paragraph that shows as a space:
// one not first on its line (`lineStart`) and with no space or tab beside it (the space a
// CR LF line end leaves is already there). Such a line feed measures, stretches and breaks
// as a space while it stays in the text, so that offsets keep their meaning.
bool isSpacingLineFeed(const unsigned short* p, const unsigned short* lineStart);

// Units of a line to find on the page as it is drawn (a search hit): those from `from` up to
// `to`; the drawing writes the pen's columns they took, in 1/64 pixel from the line's left edge.
struct LMarkSpan {
    const unsigned short* from;
    const unsigned short* to;
    long long x0, x1;
    bool drawn;
};

class LTextLine {
public:
    enum Aligment { left = 0, right = 1, center = 2, justified = 3 };

    unsigned short* text;
    int height;
    // The break the flow found, kept so that drawing the line never looks for it again: the
    // 1/64 pixels the line takes (its hyphen included), its units (it ends at text + units) and
    // whether it ends with a hyphen.
    int used;
    unsigned short units;
    bool hyphen;

    LTextLine() : text(nullptr), height(0), used(0), units(0), hyphen(false) {}

    static void mesure(int width, unsigned short* start, LCharFormat* format, unsigned short*& end,
                       int& used, int& height, int& spaces, bool& hyphen);
    // Breaks the line that starts at `start` for `width` and keeps the break; returns its end.
    unsigned short* flow(int width, unsigned short* start, LCharFormat* format);
    // Draws the line as its flow broke it, aligned in `width`. The height follows the format as
    // it is now (a lines gap set after the flow). The `markCount` marks given collect where
    // their text lies on the line.
    void draw(unsigned char* row, int pitch, int width, LCharFormat* format, Aligment align,
              LMarkSpan* marks = nullptr, int markCount = 0);
    // The height alone, for a line that is not drawn.
    void measureHeight(LCharFormat* format);
};

// The lines of one paragraph. The first line lives inside the record, so that a flowed
// paragraph always has at least one line even when the heap is exhausted; later ones are kept
// in chunks of kChunkLines, linked in order, taken from spare chunks that every paragraph gives
// back when its lines go: laying out the paragraphs that scrolling brings onto the page takes
// its room from those, not from the heap. A chunk the heap cannot give is reported rather than
// thrown.
class LTextLines {
public:
    static const size_t kChunkLines = 16;
    struct Chunk;

    LTextLines() : head(nullptr), tail(nullptr), cursor(nullptr), cursorChunk(0), count(0) {}
    ~LTextLines() { clear(); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // Neighbouring lines are found at once, a far one by walking the chunks.
    LTextLine& operator[](size_t i) { return at(i); }
    const LTextLine& operator[](size_t i) const { return at(i); }
    LTextLine& back() { return at(count - 1); }
    // Empties the lines and gives their chunks back to the spares.
    void clear();
    // False when there is no room for the line (no spare chunk, and the heap is exhausted).
    bool push(const LTextLine& line);

    // Fills the spares up to `chunks` (as far as the heap allows), so that the lines of the
    // pages around the reading need none from the heap; false when it could not.
    static bool reserveSpare(size_t chunks);
    // Gives spares beyond `chunks` back to the heap.
    static void trimSpare(size_t chunks);
    static size_t spareChunks();

private:
    LTextLines(const LTextLines&) = delete;
    LTextLines& operator=(const LTextLines&) = delete;

    LTextLine& at(size_t i) const;

    LTextLine first;
    Chunk* head;
    Chunk* tail;
    // The chunk last looked at, and its place: reading goes line by line.
    mutable Chunk* cursor;
    mutable size_t cursorChunk;
    size_t count;
};

// How a plain text's lines make its paragraphs, decided per text from its first lines
// (paragraphshape.cpp).
struct LLineShape {
    // Lines join into paragraphs (a text hard-wrapped at a margin): a paragraph ends at a blank
    // line, before a line indented deeper than the one above it (unless it continues where the
    // text after a manual's tag began), after a line of 160 units or more, and after a line
    // that ends well short of the margin (see endsShort). Otherwise every line is a paragraph.
    bool joined;
    // Lines end in a carriage return alone (old Mac files).
    bool crLineEnds;
    // The right margin of joined lines, in units (0: none known).
    int margin = 0;
    // Joined lines are justified, blanks widened between their words, as a formatter sets them
    // that also hyphenates words at line ends (a manual); a text wrapped at blanks is not.
    bool justified = false;
};
LLineShape decideLineShape(const unsigned short* text, int count);
// Whether the line from `line` to its end at `lineEnd` ends well before `margin` would have
// made it end: the next line's first word, at `next`, would have fitted on it with room to
// spare, so the line was ended there on purpose (a heading's title line, a contents list,
// verse, a signature in hard-wrapped prose).
bool endsShort(const unsigned short* line, const unsigned short* lineEnd, const unsigned short* next, int margin);
// Makes every carriage return of the text a line feed, in place.
void endLinesAtCarriageReturns(unsigned short* text, int count);
// The columns of blanks, tabs (to the next multiple of eight) and ideographic spaces a line
// starts with; `units`, when given, receives their number of units.
int lineIndent(const unsigned short* p, int* units = nullptr);

// The first line of an ordinary paragraph starts this far in, in pixels.
const int kFirstLineIndent = 16;

class LTextParagraph {
public:
    LTextLines lines;
    unsigned short* text;
    // Of its first line, in pixels; set before it is flowed.
    int indent;

    LTextParagraph() : text(nullptr), indent(kFirstLineIndent), next(nullptr), flowWidth(0), flowGap(0) {}

    // Cuts the paragraph that starts at `p`; `end`, where the text's terminating 0 stands, lets
    // the scan look at several units at a time. Lines the shape joins are joined in place: the
    // next line's indentation becomes zero-width spaces, and a word a line end hyphenated before
    // a small letter is whole again (the hyphen soft, the line end and indentation joiners).
    unsigned short* create(unsigned short* p, const unsigned short* end = nullptr,
                           const LLineShape& shape = LLineShape{true, false});
    // Flows the whole paragraph.
    void flow(int width, LCharFormat* format);
    int getLine(unsigned short* p);

    // A long paragraph is flowed piece by piece, as far as the reading needs it: `flowPart`
    // lays out afresh until a line starts beyond `until` and a piece of text past it is laid
    // out too, and `flowMore` goes on from there with the same width and lines gap. Lines are
    // the same as a whole flow gives. `flowMore` returns false when there is nothing more to flow.
    void flowPart(int width, LCharFormat* format, const unsigned short* until);
    bool flowMore(LCharFormat* format, const unsigned short* until);
    // Whether `lines` reach the end of the paragraph.
    bool complete() const { return next == nullptr; }
    // Back to a record of no paragraph, its lines given back.
    void forget();

    // One line of a paragraph as its flow lays it out, narrower by `indent` (the first line's):
    // `line` from `start` in `width`, and where the next line starts (null at the paragraph's
    // end). Paging that must not disturb the flowed paragraphs walks a text with it.
    static unsigned short* flowLine(int width, unsigned short* start, LCharFormat* format, int indent,
                                    LTextLine& line);

private:
    LTextParagraph(const LTextParagraph&) = delete;
    LTextParagraph& operator=(const LTextParagraph&) = delete;

    void flowOn(LCharFormat* format, const unsigned short* until, long piece);

    unsigned short* next;  // where the next line starts while the paragraph is not flowed to its end
    int flowWidth;
    int flowGap;
};

// The paragraphs of a text, which cutting has ended each with its own 0 unit: a paragraph
// starts one unit after the previous one's. Only every 128th start is kept, so that even a
// text of nothing but line feeds pays a few percent of its own size for the index; the
// records of 128 neighbours are made together when one of them is first asked for, and live
// until the lines are released or the reading has moved far away. The arrays of records of
// blocks dropped are kept for the next blocks the reading reaches (a few are made with the
// index), so that reading on takes none from the heap. A block that cannot be allocated
// answers an empty paragraph.
class LParagraphs {
public:
    LParagraphs();
    ~LParagraphs();

    size_t size() const { return (size_t)count; }
    bool empty() const { return count == 0; }
    LTextParagraph& operator[](int index);

    // Starts an empty list of paragraphs cut in `text`, which `add` then takes in order, each
    // starting one unit after the previous one's terminator. `add` returns false when the
    // index has no room for the paragraph: the text then ends with the paragraph before.
    void begin(unsigned short* text);
    bool add(unsigned short* start);
    void clear();
    // Drops every paragraph record and its lines; texts and the index stay.
    void releaseLines();
    // Drops the records of all blocks but the one holding `paragraph` and its two
    // neighbours, so that reading through a text of millions of paragraphs keeps a bounded
    // number of records. Lines dropped are flowed again, the same, when the reading comes
    // back to them.
    void keepNear(int paragraph);
    // Gives back the lines of every paragraph outside `first`..`last` (those the page shows
    // and the ones paging needs beside them), so that the lines kept stay a few pages' worth.
    void keepLinesWithin(int first, int last);
    // The index of the last paragraph starting at or before `p` (0 before the first).
    int find(unsigned short* p);

private:
    LParagraphs(const LParagraphs&) = delete;
    LParagraphs& operator=(const LParagraphs&) = delete;

    static const int kBlock = 128;
    // Arrays of records kept for blocks to come: the block of the reading, its two neighbours
    // and one the page reaches beyond them.
    static const int kSpareArrays = 4;
    struct Block {
        unsigned int start;  // offset of the block's first paragraph in the text
        int known;           // records whose text is found, counted from the block's first
        LTextParagraph* records;
    };
    LTextParagraph* records(int block);
    void dropRecords(Block& b);
    // The record of a block's paragraph, its text found by walking the block's paragraphs
    // before it (never the paragraph itself, which may be megabytes long).
    LTextParagraph& record(Block& b, LTextParagraph* made, int index);

    unsigned short* base;
    int count;
    int blockCount;
    int blockRoom;
    int made;  // blocks whose records exist
    Block* blocks;
    LTextParagraph* spare[kSpareArrays];
    int spareCount;
    LTextParagraph empty_;
};

struct LSize {
    int width;
    int height;
};

// The language markup declares (FictionBook's <lang>, HTML's lang or xml:lang), a tag such as
// "de" or "pt-BR"; empty when it declares none.
std::string markupLanguage(const unsigned short* units, int count);
// A guess from the text's letters: Cyrillic is Russian (Ukrainian or Belarusian by their own
// letters), plain Latin letters English, accented ones the language they are typical of; empty
// when the letters say nothing clear.
std::string guessLanguage(const unsigned short* text, int count);
// The dictionary of a language in `folder` (hyph_CODE.dic, the language's own or its primary
// subtag's), or empty.
std::string dictionaryFor(const std::string& folder, const std::string& language);
// Loads a dictionary; null when it cannot be read or memory runs out.
LHyphenator* loadHyphenator(const std::string& path);

// Whether a unit stays as it is in every normal form, composes with nothing before it and is
// no part of a pair (units below U+0300, the Cyrillic letters, CJK and most signs).
bool isNormalizationStable(unsigned unit);
// Brings `count` decoded units into composed form (NFC) in place, a surrogate without its
// other half becoming U+FFFD; returns the new count, never more than `count`.
int normalizeInPlace(unsigned short* units, int count);

// Document bytes as UTF-16 units, with `encoding` as the reader's preference (see decodeText
// of textdecoding.h, which says how the encoding is settled).
unsigned short* decodeText(const char* data, int len, const char* encoding, int& count);
unsigned short* decodeTextInPlace(char* bytes, int len, const char* encoding, int& count);

// How many times the engine ran short of memory and went on with less than it was asked for (an
// empty or shortened text, a paragraph cut short or without its lines, no page, no font): a
// caller that must not show less compares the count before and after a call.
extern unsigned long lMemoryShortfalls;

// Texts are read up to this many bytes (4 MiB); the rest of a file is ignored.
const int kTextByteCap = 0x400000;

// Reads `file` from where it stands up to `cap` bytes, without asking its size (which a file
// past 2 GiB cannot tell in a 32-bit long, and a pipe not at all): a new heap buffer holding
// `count` bytes and a 0 after them, grown as the bytes come. When the heap runs out the bytes
// read so far are kept; null only when not even a first block could be had.
char* readUpTo(FILE* file, int cap, int& count);

// How a paragraph the markup marks out is set: a heading centred, in a larger size where the
// font can give one; preformatted lines flush left. Neither indents its first line.
enum LParagraphStyle : unsigned char { kOrdinaryParagraph = 0, kHeadingParagraph = 1, kPreformattedParagraph = 2 };

struct LStyledParagraph {
    int offset;  // of the paragraph's first unit
    LParagraphStyle style;
};

class LTextLayout {
public:
    LParagraphs paragraphs;
    unsigned short* text;
    int length;
    LSize size;
    unsigned char* pixels;
    LCharFormat* format;
    FT_Library library;
    int topParagraph;
    int topLine;
    int border;

    // Whether every line of the next text set is a paragraph (markup reduced to paragraphs);
    // otherwise the text's own lines decide (decideLineShape), as `shape` then tells.
    bool linesAreParagraphs;
    LLineShape shape;
    // The paragraphs set apart from the ordinary ones, ascending; given with the text, before it
    // is set (the markup's headings and preformatted lines).
    std::vector<LStyledParagraph> styles;
    // Sets the styles of a text already set (taking `given`'s, leaving it the old ones), and
    // lays it out again in them: a plain text's headings are found once it is cut.
    void restyle(std::vector<LStyledParagraph>& given);
    // The style of the paragraph that starts at `offset`.
    LParagraphStyle styleAt(int offset) const;
    // The format a paragraph of `style` is measured and drawn in, and its first line's indent.
    LCharFormat* formatFor(LParagraphStyle style);
    static int indentFor(LParagraphStyle style);

    explicit LTextLayout(FT_Library library = nullptr);
    ~LTextLayout();

    void setText(char* data, int len, char* encoding);
    // As setText, decoding in the heap block `bytes` (see decodeTextInPlace), which it takes.
    void takeText(char* bytes, int len, char* encoding);
    // Both, read as `how` asks and telling how they were read (textdecoding.h).
    void setText(const char* data, int len, LDecoding& how);
    void takeText(char* bytes, int len, LDecoding& how);
    // Takes `count` units already decoded, in a heap block of at least count + 1 units (from
    // malloc); the text they make is cut and laid out as setText's would be.
    void takeUnits(unsigned short* units, int count);
    void setFile(char* path, char* encoding);
    int setFontFile(char* path, int pixelSize, char* codepage);
    int setFontMemory(char* data, int dataSize, int pixelSize, char* codepage);
    // The font (in memory, kept by the caller) that shows what a font set afterwards lacks.
    void setFallbackFont(const unsigned char* data, int dataSize);
    // What shows the characters neither the font nor the fallback has, for this format and
    // those made after it (not owned; null for boxes); set again when the source changed what
    // it holds. The lines are not measured again: set it before the text it serves.
    void setGlyphSource(LGlyphSource* source);
    void setLinesGap(int gap);
    void setSize(LSize& newSize);
    void zoomIn();
    void zoomOut();
    void setPosition(int position);
    void nextLine();
    void prevLine();
    void nextPage();
    void prevPage();
    void draw();
    int getParagraph(unsigned short* p);

    // Units the drawing finds on the page (a search hit): offsets from..to into the text, none
    // while from >= to. Each draw then leaves the boxes (in page pixels) of the lines it drew
    // them on, one a line, the first kMarkBoxes of them.
    struct MarkBox {
        int x, y, width, height;
    };
    static const int kMarkBoxes = 8;
    void setMark(int from, int to) {
        markFrom = from;
        markTo = to;
    }
    int markFrom = 0;
    int markTo = 0;
    int markBoxCount = 0;
    MarkBox markBoxes[kMarkBoxes];
    // Runs of units the drawing finds without marking them (the links of the screen, which the
    // text page outlines): at most kOutlineRuns, offsets from..to. Each draw leaves the boxes of
    // those it drew, one a line with the run's index, the first kOutlineBoxes of them.
    static const int kOutlineRuns = 32;
    static const int kOutlineBoxes = 64;
    struct OutlineRun {
        int from, to;
    };
    struct OutlineBox {
        MarkBox box;
        int run;
    };
    OutlineRun outlineRuns[kOutlineRuns];
    int outlineRunCount = 0;
    int outlineBoxCount = 0;
    OutlineBox outlineBoxes[kOutlineBoxes];

    // The reading position: offset of the top line's first unit (0 before any line exists).
    int position();

    // Whether lines but the last of a paragraph are justified (else all are flush left).
    bool justify;
    // The language the document declares (a tag such as "de"; empty for none).
    void setLanguage(const char* tag);
    // "auto" (the declared language, else the one the letters suggest), "off", or the code of a
    // dictionary ("de", "en_GB"). Lays the page out again when the hyphenation changes.
    void setHyphenation(const char* choice);
    // Where the dictionaries are: ".hyphen" in the program's folder unless set.
    void setDictionaryFolder(const char* folder);
    // The language whose dictionary hyphenates the text; empty for none.
    const std::string& hyphenationLanguage() const { return hyphenLanguage; }

private:
    LTextLayout(const LTextLayout&) = delete;
    LTextLayout& operator=(const LTextLayout&) = delete;

    const unsigned char* fallbackData;
    int fallbackSize;
    LGlyphSource* glyphSource;
    // The unit a re-layout kept on the top line, and where that line then began: while the top
    // line still begins there, the next re-layout keeps the same unit, so that a size step and
    // its reverse come back to the same line.
    unsigned short* keptUnit;
    unsigned short* keptLine;
    std::string declaredLanguage;
    std::string hyphenationChoice;
    std::string dictionaryFolder;
    std::string hyphenLanguage;
    LHyphenator* hyphenator;

    // Picks and loads the dictionary; true when the hyphenation changed.
    bool chooseHyphenation();
    void giveFormatLanguage();

    void useFormat(LCharFormat* made, const char* data);
    void giveFallback(LCharFormat* made, const char* data);
    // The larger format of headings, made from the same font when the text has headings.
    void makeHeadingFormat();
    LParagraphStyle styleOf(int paragraph);
    LCharFormat* headingFormat;
    // The font the format was made from: its file, or its data in memory, and its codepage.
    std::string fontPath;
    const char* fontData;
    int fontDataSize;
    std::string fontCodepage;
    int lineWidth() const;
    bool topIsValid() const;
    void flowIfNeeded(int paragraph);
    void flowThrough(int paragraph, unsigned short* p);
    bool hasLine(int paragraph, int line);
    int topLineHeight();
    void dropText();
    void useText(unsigned short* units, int count);
};

#endif
