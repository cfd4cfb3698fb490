// The reflow mode of the PDF view: the text of one PDF page laid out and drawn as a text
// document is, with the text preferences. The PDF view owns it while the mode lasts and hands
// it each page's text.
#ifndef PAGREL_DOCUMENTS_PGPDFREFLOW_H
#define PAGREL_DOCUMENTS_PGPDFREFLOW_H

#include <mupdf/fitz.h>

#include "pgfancytext.h"

class PGPDFReflow : public PGFancyText {
public:
    // Laid out with the text preferences for the upright screen.
    static PGPDFReflow* create();

    // Takes over `units`, from malloc: `count` UTF-16 units of the page's text, paragraphs
    // separated by a line feed and a tab. No text at all shows a line that says so.
    void setPageText(unsigned short* units, int count);

    // The offset of the top line in the page's text, and going there.
    int getPosition();
    void setPosition(int position);
    // The last screen of the page's text: the one that ends with its last line.
    void toEnd();
    // Whether the screen shows the last line of the page's text, so that paging on leaves it.
    bool showsEnd();

    // A page's text in the engine's reading order, as `setPageText` takes it (from malloc,
    // null when there is none), at most `cap` units.
    static unsigned short* pageText(fz_stext_page* text, int cap, int& count);

    void getFileName(std::string& name) override;
    void getTitle(std::string& title) override;
    void getType(std::string& type) override;
    // The PDF view stores where it is; this one stores nothing of its own.
    bool isBookmarkable() override;
    LTextLayout& getLayout() { return layout; }
    // A step of the text size, kept in the preferences; the top line's offset stays.
    int zoomBy(int step);

protected:
    PGPDFReflow();
    ~PGPDFReflow() override;

private:
    // The top line's height in rows of pixels.
    int lineHeight();
};

#endif
