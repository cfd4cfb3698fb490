// The text layout engine: glyphs of one font at one size, paragraphs cut from decoded text,
// lines broken with hyphenation and justification, and a document layout that decodes,
// pages and draws an 8-bit coverage page.
#ifndef PAGREL_TEXTLAYOUT_TEXTLAYOUT_H
#define PAGREL_TEXTLAYOUT_TEXTLAYOUT_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

// Where glyphs may land: the page buffer, its row count and the row of the baseline being
// drawn. Pen columns are counted from the start of the baseline row, so a pen left of the
// page or past a row's end is recognised as such instead of wrapping onto a neighbour row.
struct LClip {
    unsigned char* page;
    int rows;
    int baseline;
};

// One font at one pixel size. Advances are in 1/64 pixel, heights in whole pixels.
class LCharFormat {
public:
    int linesGap;
    // Glyphs drawn through `draw` are kept inside this page; a format without a page
    // (clip.page null) trusts its caller to leave room around the pen.
    LClip clip;

    LCharFormat() : linesGap(0), clip{nullptr, 0, 0} {}
    virtual ~LCharFormat() {}
    virtual void mesure(unsigned short* text, int& advance, int& height) = 0;
    virtual void draw(unsigned char* pen, int pitch, unsigned short* text) = 0;
    virtual void increase() = 0;
    virtual void decrease() = 0;

    void setClip(unsigned char* page, int rows, int baseline) { clip = LClip{page, rows, baseline}; }

    static LCharFormat* create(FT_Library library, char* nameOrData, int dataSize, int pixelSize,
                               char* codepage);
};

// One rendered glyph; the buffer of `bitmap` is a private copy owned by the cache entry.
struct LBitmap {
    FT_Bitmap bitmap;
    int left;
    int top;
};

// Eight page pixels per byte of a 1-bit row, most significant bit first.
extern unsigned char monoExpandTable[256][8];

// Copies a cached glyph into the page with its origin at `pen`, opaque, clipped to `clip`
// when one is given.
void drawBitmap(unsigned char* pen, int pitch, LBitmap& glyph, const LClip* clip = nullptr);

class LCharFormatImpl : public LCharFormat {
public:
    bool scalable;
    FT_Library library;
    FT_Face face;
    int size;
    char fileName[512];
    char* fontData;
    // The font codepage, or null when codes are looked up as they are. It points into
    // `codepageName`: callers pass names that live no longer than their call.
    char* codepage;
    std::string codepageName;
    // Whether the open face has a Unicode map; such a face is looked up by Unicode whatever
    // the font codepage says, which only serves faces indexed by codepage bytes.
    bool unicodeMap;
    int fontDataSize;
    std::map<int, int> glyphIndices;
    std::map<int, int> advances;
    std::map<int, LBitmap> bitmaps;
    std::vector<std::pair<int, int> > strikes;  // (height, face index), ascending
    int faceIndex;

    LCharFormatImpl();
    ~LCharFormatImpl() override;
    LCharFormatImpl(const LCharFormatImpl&) = delete;
    LCharFormatImpl& operator=(const LCharFormatImpl&) = delete;

    bool create(FT_Library library, char* nameOrData, int dataSize, int pixelSize, char* codepage);
    int getGlyph(int code);

    void mesure(unsigned short* text, int& advance, int& height) override;
    void draw(unsigned char* pen, int pitch, unsigned short* text) override;
    void increase() override;
    void decrease() override;

private:
    bool openFace(int index);
    void useStrike(const std::pair<int, int>& strike);
    void emptySizeCaches();
};

// Character classes of the hyphenation rule.
int getType(unsigned short code);
// Whether a line may break with a hyphen just before `position`; reads two units before it
// and one after it.
bool canhiphen(unsigned short* position);
// Whether the unit at `p` is a line feed joined into its paragraph that shows as a space:
// one not first on its line (`lineStart`) and with no space or tab beside it (the space a
// CR LF line end leaves is already there). Such a line feed measures, stretches and breaks
// as a space while it stays in the text, so that offsets keep their meaning.
bool isSpacingLineFeed(const unsigned short* p, const unsigned short* lineStart);

class LTextLine {
public:
    enum Aligment { left = 0, right = 1, center = 2, justified = 3 };

    unsigned short* text;
    int height;

    LTextLine() : text(nullptr), height(0) {}

    static void mesure(int width, unsigned short* start, LCharFormat* format, unsigned short*& end,
                       int& used, int& height, int& spaces, bool& hyphen);
    unsigned short* flow(int width, unsigned short* start, LCharFormat* format);
    void draw(unsigned char* row, int pitch, int width, LCharFormat* format, Aligment align);
};

class LTextParagraph {
public:
    std::vector<LTextLine> lines;
    unsigned short* text;

    LTextParagraph() : text(nullptr) {}

    unsigned short* create(unsigned short* p);
    void flow(int width, LCharFormat* format);
    int getLine(unsigned short* p);
};

struct LSize {
    int width;
    int height;
};

// Whether decoded units look like text: fewer than 15 percent "other" in the first 1024.
bool isValid(unsigned short* text, int count);

// Document bytes as UTF-16 units: a new 16-byte aligned buffer of `count` units and a 0, or
// null when memory runs out. A byte-order mark (dropped), the byte order of UTF-16 text, pure
// ASCII and valid UTF-8 settle the encoding; otherwise the charset detector's answer, then
// `encoding` and its fallbacks are tried, each kept only when it looks right, up to UTF-16LE,
// which is always kept. On little evidence the detector comes just before UTF-16LE.
unsigned short* decodeText(const char* data, int len, const char* encoding, int& count);

class LTextLayout {
public:
    std::vector<LTextParagraph> paragraphs;
    unsigned short* text;
    int length;
    LSize size;
    unsigned char* pixels;
    LCharFormat* format;
    FT_Library library;
    int topParagraph;
    int topLine;
    int border;

    explicit LTextLayout(FT_Library library = nullptr);
    ~LTextLayout();

    void setText(char* data, int len, char* encoding);
    void setFile(char* path, char* encoding);
    int setFontFile(char* path, int pixelSize, char* codepage);
    int setFontMemory(char* data, int dataSize, int pixelSize, char* codepage);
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

    // The reading position: offset of the top line's first unit (0 before any line exists).
    int position();

private:
    LTextLayout(const LTextLayout&) = delete;
    LTextLayout& operator=(const LTextLayout&) = delete;

    int lineWidth() const;
    bool topIsValid() const;
    void flowIfNeeded(int paragraph);
    int topLineHeight();
    bool decode(char* data, int len, const char* encoding, int& count);
};

#endif
