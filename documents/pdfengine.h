// The PDF view's engine room: the document under MuPDF. It opens a PDF or another kind MuPDF
// reads, checks what the view relies on, tries the empty password, finds the title, prints the
// repair notice, lays a reflowable document out to the screen, keeps the pool and the store's
// budget, and closes it all. Private to the PDF view's files, so it may speak MuPDF's types.
#ifndef PAGREL_DOCUMENTS_PDFENGINE_H
#define PAGREL_DOCUMENTS_PDFENGINE_H

#include <stddef.h>

#include <string>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "archivemend.h"

struct PDFEngine;

// The documents' memory rule (README): MuPDF running out of memory goes on as a std::bad_alloc
// once out of its fz_try. A watch made at the start of a call checks in its fz_catch blocks,
// where MuPDF's own error stack is already unwound, after what the block releases: the error
// caught is MuPDF's out-of-memory, or the pool refused memory since the watch began (MuPDF
// reports some refusals as other errors after it tried again); not when all it asked for was a
// request larger than the whole budget, which stays the page's error (see pgpdfpool.h). A watch
// of an engine also sees a call that went through after MuPDF caught an out-of-memory of its
// own, or after the pool refused a request for good, and went on with less (a font or a picture
// left out of the page).
class PDFMemoryWatch {
public:
    PDFMemoryWatch();
    explicit PDFMemoryWatch(const PDFEngine& engine);
    void check(fz_context* ctx) const;
    void checkNothingLeftOut() const;
    // Whether the pool refused memory since the watch began.
    bool refused() const;
    // Whether a request larger than the engine's whole budget was made since the watch began.
    bool askedTheImpossible() const;

private:
    const PDFEngine* engine;
    unsigned long before;
    unsigned long impossibleBefore;
    unsigned long finalBefore;
    unsigned long errorsBefore;
};

struct PDFEngine {
    // MuPDF keeps the fonts, images and other resources it parsed in its store, so that the
    // next page using them does not parse them again. The limit holds what the pages of a
    // book or manual share, a large background picture or embedded font included. The store
    // counts a font by the bytes of its file, while the font costs the heap two to three times
    // that once FreeType has read it, so on a page change an engine's heap above
    // kEngineHeapTarget is brought down to two thirds of it (PDFPageImage's trim): the rendered
    // glyphs go, and the store gives up what was used longest ago. Walking a 1,000-page book of
    // many fonts then peaks below 12 MB, half the handheld's 24 MB heap. When the heap runs
    // short MuPDF evicts from the store before an allocation fails.
    static const size_t kStoreLimit = 4u << 20;
    static const size_t kEngineHeapTarget = 6u << 20;

    // Text sizes in pixels a reflowable document is laid out at: the text view's ends.
    static const int kMinEm = 5;
    static const int kMaxEm = 40;

    enum Outcome { kOpened, kUnreadable, kNeedsPassword };

    // `magic` names the kind of a document that is not a PDF, as MuPDF's handlers know it
    // ("epub", "cbz", "xps", "png"...); null for a PDF. Nothing is opened yet.
    PDFEngine(const std::string& path, const char* magic);
    // Closes whatever is open.
    ~PDFEngine();

    // Starts the pool afresh and opens the file with the numbered messages of what failed; a
    // reflowable document is laid out for the upright screen at the preferred text size. Memory
    // running out throws std::bad_alloc, the engine left for close. A PDF that needs a password is
    // opened with `password` (UTF-8), or tried with the empty one; the engine keeps no copy of it.
    Outcome open(const char* password = nullptr);
    // Releases everything MuPDF holds for the document, the context last, then whatever the
    // pool still records; safe on a half-open engine and when called twice.
    void close();

    // Brings an engine whose heap passed kEngineHeapTarget down to two thirds of it, so that the
    // next steps do not trim again at once: the rendered glyphs go first (they hold on to their
    // fonts, which the store alone could not free), then the store's items, least recently used
    // first, until the store has nothing more to give; then, for a PDF still above, the objects
    // the document parsed and cached. MuPDF keeps every object it read, and every object of an
    // object stream it read one from, which the store does not count: paging through a big
    // manual would pile them up. They are read again from the file when next needed. Only
    // objects held with pdf_keep_obj outlive a trim: nothing of the document may be borrowed
    // across it. A caller that goes through many pages in a row (a search) may let the heap grow
    // to a higher `ceiling` first, so that what the pages share outlives more of them.
    // What such a trim leaves of an e-book (or a comic book, an XPS document) is what it keeps
    // for itself: its fonts and styles, the chapter laid out, the fonts MuPDF fell back on. When
    // that alone is above two thirds of the target, dropping the glyphs at every turn would only
    // have them rendered again at the next; then only the store gives up items, down to the
    // target, as long as the heap stays within kTrimSlack of what the last whole trim left. A
    // PDF is always trimmed whole: the objects it parsed pile up outside the store.
    void trim(size_t ceiling = kEngineHeapTarget);
    // Room for the glyphs MuPDF keeps rendered (1 MiB of them at most) and their records.
    static const size_t kTrimSlack = kEngineHeapTarget / 4;
    // The trim's last step: the objects of a PDF read since it was opened go, unless something
    // holds them; what the open read or made stays.
    void dropCachedObjects();

    // Lays a reflowable document out to pages of one screen, turned a quarter or upright, at
    // `em` pixels, and counts its pages again; `em` becomes the engine's once all of it worked.
    // Inside fz_try: MuPDF's errors are thrown.
    void layOut(bool quarterTurn, float em);
    // The first step of that alone: the size MuPDF lays out at from now on, nothing counted.
    void setLayout(bool quarterTurn, float em);
    // Closes the document and opens it again in a fresh engine, laid out turned a quarter or
    // upright at `em` pixels: what the last layout left in the store, the fonts and the styles
    // MuPDF keeps is given back first.
    Outcome reopen(bool quarterTurn, float em);
    // The preferred text size, within the ends.
    static float preferredEm();

    // "PDF", "EPUB", "CBZ", "XPS" or "Picture".
    const char* kind() const;
    // A picture or a comic page is read down the screen: it opens as tall as the screen.
    bool opensAsTallAsTheScreen() const;

    // The engine's context: the allocator, the resource store and the error state; null until
    // open made one.
    fz_context* ctx;
    fz_document* doc;
    pdf_document* pdf;  // the same document as a PDF; null for the other kinds
    // The outline MuPDF read with a document of another kind; a PDF's is read when first asked
    // for (PDFOutline).
    fz_outline* outline;
    const std::string path;
    const char* const magic;
    // The Info title, the metadata title of another kind, or the path.
    std::string title;
    int pages;
    bool reflowable;
    // The text size in pixels a reflowable document is laid out at.
    float em;

    // The reason MuPDF had to repair the file. The engine probes the file and recovers from
    // many errors on its own; the one that matters is the last error before it announces the
    // repair.
    char latestError[256];
    char repairReason[256];
    // What the archive of an e-book, a comic book or an XPS document needed mended.
    ArchiveMend mend;
    // How many times the document was opened: reopen adds one.
    unsigned opens = 0;
    // The errors MuPDF raised so far, also those it recovered from on its own: a page whose run
    // raised some and drew nothing is a damaged page.
    unsigned errorCount;
    // Out-of-memory errors MuPDF raised, also those it caught itself.
    unsigned long memoryErrors;

private:
    PDFEngine(const PDFEngine&) = delete;
    // The engine's heap after its last whole trim; 0 before the first.
    size_t keptAfterTrim;
    PDFEngine& operator=(const PDFEngine&) = delete;

    void newContext();
    // The layout open() gives a reflowable document: 0 for the preferred text size upright.
    float openingEm_ = 0;
    bool openingTurned_ = false;
    Outcome openPdf();
    Outcome openOther();
    bool readPdfFile();
    bool readWholeObjects();
    bool checkPdfDocument(pdf_obj*& info, bool& passwordRefused);
    // The password open was given, for its checks alone; null otherwise.
    const char* password_ = nullptr;
    bool rebuildPageTree();
    void printRepairNotice(const char* problem) const;
};

#endif
