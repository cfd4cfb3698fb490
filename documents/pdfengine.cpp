// Opening, checking and closing the document under MuPDF (see pdfengine.h).
#include "pdfengine.h"

#include <ctype.h>
#include <pspdebug.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "archivemend.h"
#include "fzscreen.h"
#include "pgpdfpool.h"
#include "pguser.h"

namespace {

// A book's own page margins are made for paper; on a 480x272 screen they would take a fifth of
// the width. MuPDF's own style sheet leaves HTML5's sectioning elements inline: the id of a
// <section> inside another (pandoc puts every subsection's heading id there) then leads to the
// start of the outer one, mostly the chapter's first page. Small capitals are shown as the
// letters they are: for every element set in them in a font MuPDF has built in (Helvetica,
// Times...), MuPDF 1.21 loads that font once more (it files the font it found as one without
// small capitals, so the next lookup misses it again) and keeps each copy as long as the book
// is open, some 88 KB a time; a book whose style sheet puts one class of small capitals in
// every chapter held 17.6 MB after its first layout and needed 39 MB for a second one.
const char kScreenPageCss[] =
    "@page { margin: 6px 10px !important }"
    "article, aside, details, figcaption, figure, footer, header, hgroup, main, nav, section, summary"
    " { display: block }"
    "* { font-variant: normal !important }";

// The words of MuPDF's allocator, and of the libraries it decodes with, when there was no memory
// to give: MuPDF passes some of them on as a damaged picture or font and draws without it.
bool containsNoCase(const char* text, const char* words) {
    for (; *text; ++text) {
        size_t i = 0;
        while (words[i] && text[i] && tolower((unsigned char)text[i]) == words[i]) ++i;
        if (!words[i]) return true;
    }
    return false;
}

bool saysOutOfMemory(const char* message) {
    static const char* const kWords[] = {"malloc of ", "calloc (", "realloc (", "out of memory",
                                         "insufficient memory", "not enough memory", "cannot allocate"};
    for (const char* words : kWords)
        if (containsNoCase(message, words)) return true;
    return false;
}

void noteError(void* user, const char* message) {
    PDFEngine* engine = static_cast<PDFEngine*>(user);
    snprintf(engine->latestError, sizeof engine->latestError, "%s", message);
    ++engine->errorCount;
    if (saysOutOfMemory(message) && !pgpool_last_refusal_impossible()) ++engine->memoryErrors;
}

void noteWarning(void* user, const char* message) {
    PDFEngine* engine = static_cast<PDFEngine*>(user);
    if (engine->repairReason[0] == 0 && strncmp(message, "repairing", 9) == 0)
        snprintf(engine->repairReason, sizeof engine->repairReason, "%s", engine->latestError);
}

}  // namespace

PDFMemoryWatch::PDFMemoryWatch()
    : engine(nullptr),
      before(pgpool_refusals()),
      impossibleBefore(pgpool_impossible_requests()),
      finalBefore(pgpool_final_refusals()),
      errorsBefore(0) {}

PDFMemoryWatch::PDFMemoryWatch(const PDFEngine& engine)
    : engine(&engine),
      before(pgpool_refusals()),
      impossibleBefore(pgpool_impossible_requests()),
      finalBefore(pgpool_final_refusals()),
      errorsBefore(engine.memoryErrors) {}

void PDFMemoryWatch::check(fz_context* ctx) const {
    if (refused()) throw std::bad_alloc();
    bool tooLarge = pgpool_impossible_requests() != impossibleBefore;
    if (fz_caught(ctx) == FZ_ERROR_MEMORY && !tooLarge) throw std::bad_alloc();
}

void PDFMemoryWatch::checkNothingLeftOut() const {
    if (engine && (engine->memoryErrors != errorsBefore || pgpool_final_refusals() != finalBefore))
        throw std::bad_alloc();
}

bool PDFMemoryWatch::refused() const {
    return pgpool_refusals() != before;
}

bool PDFMemoryWatch::askedTheImpossible() const {
    return pgpool_impossible_requests() != impossibleBefore;
}

PDFEngine::PDFEngine(const std::string& path, const char* magic)
    : ctx(nullptr),
      doc(nullptr),
      pdf(nullptr),
      outline(nullptr),
      path(path),
      magic(magic),
      pages(0),
      reflowable(false),
      em(0),
      errorCount(0),
      memoryErrors(0),
      keptAfterTrim(0) {
    latestError[0] = 0;
    repairReason[0] = 0;
}

PDFEngine::~PDFEngine() {
    close();
}

void PDFEngine::close() {
    if (ctx) {
        fz_drop_outline(ctx, outline);
        outline = nullptr;
        fz_drop_document(ctx, doc);
        doc = nullptr;
        pdf = nullptr;
        fz_empty_store(ctx);
        fz_drop_context(ctx);
        ctx = nullptr;
    }
    keptAfterTrim = 0;
    pgfree_all();
}

void PDFEngine::trim(size_t ceiling) {
    if (!ctx || alloc_allocs.bytes() <= ceiling) return;
    const size_t low = kEngineHeapTarget / 3 * 2;
    if (!pdf && keptAfterTrim > low) {
        // A quarter of the store at a time, so that it keeps what the target leaves room for.
        for (int round = 0; round < 16 && alloc_allocs.bytes() > kEngineHeapTarget; round++)
            if (!fz_shrink_store(ctx, 75)) break;
        if (alloc_allocs.bytes() <= keptAfterTrim + kTrimSlack) return;
    }
    fz_purge_glyph_cache(ctx);
    for (int round = 0; round < 8 && alloc_allocs.bytes() > low; round++)
        if (!fz_shrink_store(ctx, 50)) break;
    if (alloc_allocs.bytes() > low) dropCachedObjects();
    keptAfterTrim = alloc_allocs.bytes();
}

void PDFEngine::dropCachedObjects() {
    if (ctx && pdf) pdf_clear_xref_to_mark(ctx, pdf);
}

float PDFEngine::preferredEm() {
    float size = float(PGUser::options.txtSize);
    return size < kMinEm ? kMinEm : size > kMaxEm ? kMaxEm : size;
}

const char* PDFEngine::kind() const {
    if (!magic) return "PDF";
    if (!strcmp(magic, "epub")) return "EPUB";
    if (!strcmp(magic, "cbz")) return "CBZ";
    if (!strcmp(magic, "xps")) return "XPS";
    return "Picture";
}

bool PDFEngine::opensAsTallAsTheScreen() const {
    // An XPS document's pages open as a PDF's do.
    return magic && strcmp(magic, "xps") != 0 && !reflowable;
}

void PDFEngine::setLayout(bool quarterTurn, float size) {
    // Glyphs rendered at another text size are of no use to this layout (the store trim may
    // have kept them from turn to turn): they go before the layout takes its memory.
    if (size != em) fz_purge_glyph_cache(ctx);
    fz_layout_document(ctx, doc, quarterTurn ? FZScreen::kHeight : FZScreen::kWidth,
                       quarterTurn ? FZScreen::kWidth : FZScreen::kHeight, size);
}

void PDFEngine::layOut(bool quarterTurn, float size) {
    setLayout(quarterTurn, size);
    pages = fz_count_pages(ctx, doc);
    em = size;
}

PDFEngine::Outcome PDFEngine::reopen(bool quarterTurn, float size) {
    close();
    openingEm_ = size;
    openingTurned_ = quarterTurn;
    Outcome outcome = open();
    openingEm_ = 0;
    openingTurned_ = false;
    return outcome;
}

// A context that notes its errors and warnings for the repair notice; std::bad_alloc, after
// saying so, when the heap cannot hold one.
void PDFEngine::newContext() {
    ctx = fz_new_context(&pgmem, nullptr, kStoreLimit);
    if (!ctx) {
        pspDebugScreenPrintf("err0: %s\n", "cannot create the PDF engine: out of memory");
        throw std::bad_alloc();
    }
    fz_set_error_callback(ctx, noteError, this);
    fz_set_warning_callback(ctx, noteWarning, this);
}

PDFEngine::Outcome PDFEngine::open(const char* password) {
    ++opens;
    PDFMemoryWatch memory(*this);
    pgpool_reset();
    newContext();
    password_ = password;
    Outcome outcome = magic ? openOther() : openPdf();
    password_ = nullptr;
    // MuPDF takes an object it had no memory to read for a missing one: a document that fails
    // a check after the pool refused memory failed for want of it. So did one that asked for
    // more than the whole budget (a chapter that inflates to hundreds of megabytes): no heap
    // the handheld has would open it, and the screen says memory, not a damaged file.
    if (outcome != kOpened && (memory.refused() || memory.askedTheImpossible())) throw std::bad_alloc();
    if (outcome != kOpened) close();
    memory.checkNothingLeftOut();
    return outcome;
}

void PDFEngine::printRepairNotice(const char* problem) const {
    pspDebugScreenPrintf("err2: %s\n", problem);
    pspDebugScreenPrintf(
        "There was a problem with file \"%s\".\nIt may be corrupted, or generated by broken software.\n\n%s\n\n"
        "Trying to continue anyway...\n",
        path.c_str(), problem);
}

// Reads the file as a PDF; false, after saying why, when it cannot be read or repaired.
bool PDFEngine::readPdfFile() {
    PDFMemoryWatch memory;
    fz_stream* file = nullptr;
    fz_var(file);
    fz_try(ctx) {
        file = fz_open_file(ctx, path.c_str());
    }
    fz_catch(ctx) {
        pspDebugScreenPrintf("err2: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        return false;
    }

    latestError[0] = 0;
    repairReason[0] = 0;
    fz_try(ctx) {
        pdf = pdf_open_document_with_stream(ctx, file);
        doc = &pdf->super;
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, file);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) {
            pspDebugScreenPrintf("err1: %s\n", fz_caught_message(ctx));
            throw std::bad_alloc();
        }
        char failure[256], reason[256];
        snprintf(failure, sizeof failure, "%s", fz_caught_message(ctx));
        snprintf(reason, sizeof reason, "%s", repairReason[0] ? repairReason : failure);
        // Read again as far as its objects are whole, the repair is noticed once that is checked.
        if (readWholeObjects()) return true;
        printRepairNotice(reason);
        pspDebugScreenPrintf("err3: %s\n", failure);
        return false;
    }
    return true;
}

namespace {

// Where the file's last whole object ends, just past its "endobj"; 0 when it has none. Read
// backwards from the end a piece at a time, so that a large file costs no more than the tail
// it searches.
int64_t endOfLastObject(fz_context* ctx, fz_stream* file) {
    const char kEnd[] = "endobj";
    const int kEndLength = 6;
    unsigned char piece[1024 + kEndLength];
    fz_seek(ctx, file, 0, SEEK_END);
    int64_t end = fz_tell(ctx, file);
    while (end > 0) {
        int64_t start = end > 1024 ? end - 1024 : 0;
        // The piece reaches on past `end` by the keyword's length, so that one across the
        // boundary is found.
        fz_seek(ctx, file, start, SEEK_SET);
        size_t got = fz_read(ctx, file, piece, sizeof piece);
        for (size_t i = got >= kEndLength ? got - kEndLength + 1 : 0; i-- > 0;) {
            if (start + (int64_t)i >= end) continue;
            if (memcmp(piece + i, kEnd, kEndLength) == 0) return start + (int64_t)i + kEndLength;
        }
        end = start;
    }
    return 0;
}

// The first `length` bytes of a file, as a stream of their own that the engine can seek in.
struct FileHead {
    fz_stream* file;
    int64_t length;
    unsigned char buffer[4096];
};

int nextOfHead(fz_context* ctx, fz_stream* stm, size_t) {
    FileHead* head = static_cast<FileHead*>(stm->state);
    if (stm->pos >= head->length) return EOF;
    int64_t left = head->length - stm->pos;
    size_t want = left < (int64_t)sizeof head->buffer ? (size_t)left : sizeof head->buffer;
    fz_seek(ctx, head->file, stm->pos, SEEK_SET);
    size_t got = fz_read(ctx, head->file, head->buffer, want);
    if (got == 0) return EOF;
    stm->rp = head->buffer;
    stm->wp = head->buffer + got;
    stm->pos += (int64_t)got;
    return *stm->rp++;
}

void seekInHead(fz_context*, fz_stream* stm, int64_t offset, int whence) {
    FileHead* head = static_cast<FileHead*>(stm->state);
    int64_t here = stm->pos - (stm->wp - stm->rp);
    int64_t to = whence == SEEK_END ? head->length + offset : whence == SEEK_CUR ? here + offset : offset;
    stm->pos = to < 0 ? 0 : to > head->length ? head->length : to;
    stm->rp = stm->wp = head->buffer;
}

void dropHead(fz_context* ctx, void* state) {
    FileHead* head = static_cast<FileHead*>(state);
    fz_drop_stream(ctx, head->file);
    fz_free(ctx, head);
}

fz_stream* openHead(fz_context* ctx, fz_stream* file, int64_t length) {
    FileHead* head = fz_malloc_struct(ctx, FileHead);
    head->file = fz_keep_stream(ctx, file);
    head->length = length;
    fz_stream* stm = nullptr;
    fz_try(ctx) {
        stm = fz_new_stream(ctx, head, nextOfHead, dropHead);
    }
    fz_catch(ctx) {
        dropHead(ctx, head);
        fz_rethrow(ctx);
    }
    stm->seek = seekInHead;
    return stm;
}

}  // namespace

// A file cut inside an object, after its catalogue was cut off, is more than the engine's repair
// takes: it gives up at the broken object when it has not met the catalogue. Read up to the end
// of the last whole object, the file repairs, and its pages can be found (rebuildPageTree).
bool PDFEngine::readWholeObjects() {
    PDFMemoryWatch memory;
    fz_stream* file = nullptr;
    fz_stream* whole = nullptr;
    fz_var(file);
    fz_var(whole);
    bool read = false;
    fz_var(read);
    fz_try(ctx) {
        file = fz_open_file(ctx, path.c_str());
        int64_t end = endOfLastObject(ctx, file);
        if (end > 0) {
            whole = openHead(ctx, file, end);
            pdf = pdf_open_document_with_stream(ctx, whole);
            doc = &pdf->super;
            read = true;
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, whole);
        fz_drop_stream(ctx, file);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) pspDebugScreenPrintf("err1: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        read = false;
    }
    return read;
}

// Counts the pages and checks what the view relies on: no password beyond the empty one, a Root
// dictionary, a page, an Info that is a dictionary or none. False, after the numbered message,
// when one does not hold; `info` is the Info dictionary or null.
bool PDFEngine::checkPdfDocument(pdf_obj*& info, bool& passwordRefused) {
    PDFMemoryWatch memory;
    const char* failure = nullptr;  // the numbered message that ends the open
    const char* reason = nullptr;
    pdf_obj* found = nullptr;
    fz_var(failure);
    fz_var(reason);
    fz_var(found);
    fz_try(ctx) {
        failure = "err4: %s\n";
        if (pdf_needs_password(ctx, pdf) && !pdf_authenticate_password(ctx, pdf, password_ ? password_ : "")) {
            failure = password_ ? "err5: encrypted file (the password given is not its own): %s\n"
                                : "err5: encrypted file (tried empty password): %s\n";
            reason = "a password is needed";
            passwordRefused = true;
            break;
        }
        failure = "err6: %s\n";
        pages = pdf_count_pages(ctx, pdf);
        if (pdf_was_repaired(ctx, pdf)) printRepairNotice(repairReason[0] ? repairReason : latestError);
        if (pages < 1 && pdf_was_repaired(ctx, pdf) && rebuildPageTree()) pages = pdf_count_pages(ctx, pdf);

        pdf_obj* trailer = pdf_trailer(ctx, pdf);
        failure = "err7: %s\n";
        if (!pdf_dict_get(ctx, trailer, PDF_NAME(Root))) {
            reason = "the trailer has no Root";
            break;
        }
        failure = "err8: %s\n";
        if (!pdf_is_dict(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Root)))) {
            reason = "Root is not a dictionary";
            break;
        }
        if (pages < 1) {
            failure = "err6: %s\n";
            reason = "the document has no pages";
            break;
        }
        failure = "err10: %s\n";
        found = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
        // A reference to a missing object counts as no Info at all.
        pdf_obj* infoDict = found ? pdf_resolve_indirect(ctx, found) : nullptr;
        if (infoDict && !pdf_is_null(ctx, infoDict) && !pdf_is_dict(ctx, infoDict)) {
            reason = "Info is not a dictionary";
            break;
        }
        found = pdf_is_dict(ctx, infoDict) ? infoDict : nullptr;
        failure = nullptr;
    }
    fz_catch(ctx) {
        memory.check(ctx);
        reason = fz_caught_message(ctx);
    }
    if (failure) {
        pspDebugScreenPrintf(failure, reason);
        return false;
    }
    info = found;
    return true;
}

namespace {

// Whether object `num` is a page; one the cut left broken is none. Memory running out is thrown
// on.
bool isPageObject(fz_context* ctx, pdf_document* pdf, int num) {
    pdf_obj* object = nullptr;
    bool page = false;
    fz_var(object);
    fz_var(page);
    fz_try(ctx) {
        object = pdf_load_object(ctx, pdf, num);
        page = pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Page));
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        page = false;
    }
    return page;
}

// Every page object of the file into `kids`, each with `tree` for its parent; how many. `held`
// keeps the page objects so changed, which exist in memory alone: every object of the file is
// read on the way, and those that are no page are let go every few hundred.
int adoptPages(fz_context* ctx, pdf_document* pdf, pdf_obj* kids, pdf_obj* tree, pdf_obj* held) {
    const int kObjectsBetweenDrops = 256;
    int count = 0;
    int objects = pdf_xref_len(ctx, pdf);
    for (int i = 1; i < objects; ++i) {
        if (i % kObjectsBetweenDrops == 0) pdf_clear_xref(ctx, pdf);
        if (!isPageObject(ctx, pdf, i)) continue;
        pdf_array_push_drop(ctx, kids, pdf_new_indirect(ctx, pdf, i, 0));
        pdf_obj* page = pdf_array_get(ctx, kids, count);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), tree);
        pdf_array_push(ctx, held, pdf_resolve_indirect(ctx, page));
        ++count;
    }
    return count;
}

}  // namespace

// A file cut short loses what was written last, in many files the page tree and the catalogue
// with it: the repair then finds the pages, but nothing lists them. The page objects it found
// become the pages, in the order of their numbers, under a tree of their own. False when there
// are none. Runs inside the caller's fz_try.
bool PDFEngine::rebuildPageTree() {
    pdf_obj* tree = nullptr;
    pdf_obj* kids = nullptr;
    pdf_obj* held = nullptr;
    int count = 0;
    fz_var(tree);
    fz_var(kids);
    fz_var(held);
    fz_var(count);
    fz_try(ctx) {
        tree = pdf_add_new_dict(ctx, pdf, 4);
        kids = pdf_new_array(ctx, pdf, 16);
        held = pdf_new_array(ctx, pdf, 16);
        // `tree` is a reference: the dictionary itself is the xref's alone until held.
        pdf_array_push(ctx, held, pdf_resolve_indirect(ctx, tree));
        count = adoptPages(ctx, pdf, kids, tree, held);
        if (count > 0) {
            pdf_dict_put(ctx, tree, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(ctx, tree, PDF_NAME(Kids), kids);
            pdf_dict_put_int(ctx, tree, PDF_NAME(Count), count);
            pdf_obj* trailer = pdf_trailer(ctx, pdf);
            pdf_obj* root = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
            if (!pdf_is_dict(ctx, root)) {
                root = pdf_add_new_dict(ctx, pdf, 2);
                pdf_dict_put(ctx, root, PDF_NAME(Type), PDF_NAME(Catalog));
                pdf_dict_put_drop(ctx, trailer, PDF_NAME(Root), root);
            }
            pdf_dict_put(ctx, root, PDF_NAME(Pages), tree);
            pdf_array_push(ctx, held, pdf_resolve_indirect(ctx, root));
            pspDebugScreenPrintf("warn13 - the page tree was lost: %d pages found\n", count);
        }
        // What the adoption read and did not change goes; the tree, the catalogue and the
        // adopted pages are held, and kept for good when the open marks what it made.
        pdf_clear_xref(ctx, pdf);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, held);
        pdf_drop_obj(ctx, kids);
        pdf_drop_obj(ctx, tree);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return count > 0;
}

PDFEngine::Outcome PDFEngine::openPdf() {
    PDFMemoryWatch memory;
    pdf_obj* info = nullptr;
    bool passwordRefused = false;
    if (!readPdfFile() || !checkPdfDocument(info, passwordRefused))
        return passwordRefused ? kNeedsPassword : kUnreadable;
    // A title that cannot be converted leaves the path as the title, an empty one is kept.
    const char* infoTitle = nullptr;
    fz_var(infoTitle);
    fz_try(ctx) {
        pdf_obj* t = pdf_dict_get(ctx, info, PDF_NAME(Title));
        if (pdf_is_string(ctx, t)) infoTitle = pdf_to_text_string(ctx, t);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        infoTitle = nullptr;
    }
    title = infoTitle ? infoTitle : path;
    // Whatever the open made or mended in memory (the page tree of a cut file) exists nowhere
    // else: the objects cached by now stay through every trim, which drops only what is read later.
    pdf_mark_xref(ctx, pdf);
    return kOpened;
}

PDFEngine::Outcome PDFEngine::openOther() {
    PDFMemoryWatch memory;
    fz_stream* file = nullptr;
    fz_var(file);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        fz_set_user_css(ctx, kScreenPageCss);
        bool archive = !strcmp(magic, "epub") || !strcmp(magic, "cbz") || !strcmp(magic, "xps");
        file = archive ? openMendedArchive(ctx, path.c_str(), !strcmp(magic, "epub"), mend)
                       : fz_open_file(ctx, path.c_str());
        if (mend.mended())
            pspDebugScreenPrintf("warn13 - archive mended: %d missing, %d too deep, %d unreadable%s, %d lost%s\n",
                                 mend.missing, mend.tooDeep, mend.unreadable, mend.rebuilt ? ", directory rebuilt" : "",
                                 mend.lost, mend.contentsFromNav ? ", contents from the navigation document" : "");
        doc = fz_open_document_with_stream(ctx, magic, file);
        reflowable = fz_is_document_reflowable(ctx, doc) != 0;
        em = openingEm_ > 0 ? openingEm_ : preferredEm();
        if (reflowable)
            layOut(openingTurned_, em);
        else
            pages = fz_count_pages(ctx, doc);
        if (pages < 1) fz_throw(ctx, FZ_ERROR_GENERIC, "the document has no pages");
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, file);
    }
    fz_catch(ctx) {
        pspDebugScreenPrintf("err3: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        return kUnreadable;
    }
    char metaTitle[512] = "";
    fz_try(ctx) {
        if (fz_lookup_metadata(ctx, doc, FZ_META_INFO_TITLE, metaTitle, sizeof metaTitle) <= 0) metaTitle[0] = 0;
    }
    fz_catch(ctx) {
        memory.check(ctx);
        metaTitle[0] = 0;
    }
    title = metaTitle[0] ? metaTitle : path;
    fz_try(ctx) {
        outline = fz_load_outline(ctx, doc);
    }
    fz_catch(ctx) {
        pspDebugScreenPrintf("warn12 - no outline: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
    }
    return kOpened;
}
