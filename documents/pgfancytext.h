// The document view for everything read as text: markup reduced to paragraphs, the text shown on
// a text page (pgtextpage.h) and gone through by paragraphs, lines, screens and percentages, and
// the view data of its place. It reads no files: the plain-text and Palm DOC views hand it their
// bytes, and it keeps their file's name and title and stores the last view of a file it opened.
#ifndef PAGREL_DOCUMENTS_PGFANCYTEXT_H
#define PAGREL_DOCUMENTS_PGFANCYTEXT_H

#include <string>

#include "markupreduction.h"
#include "pgdocument.h"
#include "pgtextpage.h"
#include "textchapters.h"

class PGFancyText : public PGDocument {
public:
    void getFileName(std::string& name) override;
    void getTitle(std::string& title) override;
    int updateContent() override;
    int resume() override;
    void renderContent() override;
    bool isPaginated() override;
    int getTotalPages() override;
    int getCurrentPage() override;
    int setCurrentPage(int page) override;
    bool isZoomable() override;
    void getZoomLevels(std::vector<ZoomLevel>& levels) override;
    int getCurrentZoomLevel() override;
    int setZoomLevel(int level) override;
    bool hasZoomToFit() override;
    int setZoomToFitWidth() override;
    int setZoomToFitHeight() override;
    int pan(int x, int y) override;
    int screenUp() override;
    int screenDown() override;
    int screenLeft() override;
    int screenRight() override;
    bool isRotable() override;
    int getRotation() override;
    int setRotation(int rotation) override;
    bool isBookmarkable() override;
    void getBookmarkPosition(std::map<std::string, int>& position) override;
    int setBookmarkPosition(std::map<std::string, int>& position) override;
    // Contents: FictionBook section titles and HTML h1 to h3 by their depth, or a plain text's
    // chapter titles; each entry shows where it is in percent.
    bool hasContents() override;
    void getContents(std::vector<ContentsEntry>& entries) override;
    int goToContentsEntry(int index) override;
    // The text encodings: Auto and every one offered, the one in use marked.
    bool hasTextEncodings() override;
    void getTextEncodings(std::vector<ContentsEntry>& entries, int& current) override;
    int setTextEncoding(int index) override;
    // Pages are screens of the current layout, counted as the view goes ("Page N of M"; a
    // percentage until M is known); the page keys move by a screen. Bookmarks are labelled with
    // their page and the first words of their screen.
    int nextPage() override;
    int previousPage() override;
    void getStatusLabel(std::string& label) override;
    void getBookmarkLabel(const PGBookmark& bookmark, std::string& label) override;
    // "Go to position": a percentage of the text while the screens are being counted.
    bool goesToPercent() override;
    int getPercent() override;
    int setPercent(int percent) override;

    // Search (pgtextsearch.cpp): the decoded text itself, in stretches of kSearchUnits from the
    // top of the screen on.
    bool canSearch() override;
    void beginSearch(int& parts, int& firstPart) override;
    void searchPart(PGSearch& search) override;
    int showSearchHit(const PGSearchHit& hit) override;
    void hideSearchHit() override;
    int searchHitScreenTop() override;
    static const int kSearchUnits = 65536;
    // Links (pgtextlinks.cpp): the markup's links that the screen shows, outlined on the page,
    // the selected one inverted; a FictionBook note, or a note an HTML link's mark points to,
    // shown over the page when it is short; a link out of the document tells its address.
    bool hasLinks() override;
    int gatherLinks() override;
    void selectLink(int index) override;
    void describeLink(int index, LinkAction& action) override;
    int goToLink(int index) override;
    void forgetLinks() override;

    void resizeView(int width, int height);
    // Both take over `buffer`, which must come from malloc, and free it also when they throw:
    // the bytes read as text in the encoding the preferences, the view's forced choice and (for
    // markup) the document say.
    void parseText(char* buffer, int length);
    void parseHTML(char* buffer, int length);
    void resetFonts();

    // The encoding the text was read in, and whether it was forced on it (an index into
    // kTextEncodings, -1 for none: the bytes and the preferences decide).
    const char* textEncoding() const { return usedEncoding; }
    int forcedEncoding() const { return forced; }
    // Reads the file again in the encoding of kTextEncodings at `index`, forced (0, Auto, gives
    // the choice back to the bytes and the preferences), keeping the place in percent.
    int reopenInEncoding(int index);
    // What the markup reduction found in a marked-up text (empty for plain text).
    const PGReducedMarkup& markup() const { return markup_; }

    // A file's name, the title of a text that names itself nowhere else: the path after its last
    // slash (or colon, for a path at the top of a drive).
    static std::string nameOfFile(const std::string& path);

protected:
    PGFancyText();
    // A view that opened its file stores its last view; one that did not would overwrite the
    // document's real last view with the start of an empty text.
    ~PGFancyText() override;

    // What reading a file gave besides its bytes.
    struct FileBytes {
        int length = 0;
        bool markup = false;
        // The size of the whole text when only its first `length` bytes were read (-1 when it is
        // not known how much more there was); `length` otherwise.
        long long whole = 0;
    };
    // The file's bytes (from malloc, taken by the caller); null when the file cannot be read.
    virtual char* readFile(const std::string& path, FileBytes& read) = 0;

    // The end of every file view's creation: the file at `path` read, as text or reduced as
    // markup, then laid out for the upright screen with the text preferences. The view is then
    // open on the file under `title`; false, with `failure` saying why when it is not null, when
    // the file cannot be read or its encoding cannot be converted. Memory running out on the
    // way throws std::bad_alloc, the view not open.
    bool open(const std::string& path, const std::string& title, std::string* failure);

    PGTextPage page;

private:
    // Reads and lays out the file; false when it cannot be read or converted.
    bool load(std::string* failure);
    void findHeadings();
    // A plain text's chapter titles set as headings.
    void styleChapterTitles();

    std::string fileName;
    std::string title;
    bool opened;
    // Where the search began: the offset of the screen's top line then.
    int searchOrigin = 0;
    // Link mode: the markup's links the screen shows (indices into markup_.links), and the
    // search's mark that the selected link's took the place of.
    int screenLinks[LTextLayout::kOutlineRuns];
    int screenLinkCount = 0;
    int searchMarkFrom = 0, searchMarkTo = 0;
    // Where the target of link `index` of the markup is in the text; -1 for none.
    int anchorOffset(int index) const;
    bool markupText;
    PGReducedMarkup markup_;
    // The text's headings (from the markup, or its chapter titles), found once it is read.
    std::vector<PGTextHeading> headings;
    int forced;
    char usedEncoding[kEncodingNameBytes];
    bool missingConverter;
    // The whole text's size when the bytes given to the parsing were only its start (see
    // FileBytes::whole); 0 for a text given whole.
    long long cutFrom;
};

#endif
