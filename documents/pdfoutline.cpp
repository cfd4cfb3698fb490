// Reading the outline, resolving destinations and links, and the places of a reflowable
// document's pages (see pdfoutline.h). MuPDF is called inside fz_try blocks that allocate
// nothing of C++'s: what a block finds goes out as plain values, and the entries are made after.
#include "pdfoutline.h"

#include <math.h>
#include <pspdebug.h>
#include <string.h>

#include <cmath>

namespace {

// What the UI font (Latin-1) shows for the typographic characters titles use most: the closest
// ASCII, or a Latin-1 character that is the same mark.
struct Nearest {
    int rune;
    const char* shown;
};
const Nearest kNearest[] = {
    {0x2018, "'"},   {0x2019, "'"},  {0x201a, ","},    {0x201b, "'"},   {0x2032, "'"},  {0x201c, "\""},
    {0x201d, "\""},  {0x201e, "\""}, {0x201f, "\""},   {0x2033, "\""},  {0x2039, "<"},  {0x203a, ">"},
    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},    {0x2013, "-"},   {0x2014, "-"},  {0x2015, "-"},
    {0x2212, "-"},   {0x2026, "..."}, {0x2022, "\xb7"}, {0x2027, "\xb7"}, {0x2122, "TM"},
    {0x2002, " "},   {0x2003, " "},  {0x2004, " "},    {0x2005, " "},   {0x2006, " "},  {0x2007, " "},
    {0x2008, " "},   {0x2009, " "},  {0x200a, " "},    {0x202f, " "},   {0x205f, " "},  {0x3000, " "},
    {0x200b, ""},    {0x200c, ""},   {0x200d, ""},     {0x2060, ""},    {0xfeff, ""},   {0xfb00, "ff"},
    {0xfb01, "fi"},  {0xfb02, "fl"}, {0xfb03, "ffi"},  {0xfb04, "ffl"},
};

}  // namespace

void toUiText(const char* utf8, char* out, size_t most) {
    size_t n = 0;
    while (utf8 && *utf8 && n < most) {
        int c;
        utf8 += fz_chartorune(&c, utf8);
        if (c < 32 || c == 127) {
            out[n++] = ' ';
            continue;
        }
        if (c < 127 || (c >= 160 && c <= 255)) {
            out[n++] = char(c);
            continue;
        }
        const char* shown = "?";
        for (const Nearest& near : kNearest)
            if (near.rune == c) shown = near.shown;
        for (; *shown && n < most; ++shown) out[n++] = *shown;
    }
    out[n] = 0;
}

namespace {

void uiTitle(const char* utf8, char* out) {
    toUiText(utf8, out, PDFOutline::kMaxTitleBytes);
}

// The page (from 1) an outline entry of a document of another kind leads to, 0 for none.
int outlinePage(fz_context* ctx, fz_document* doc, fz_outline* node) {
    PDFMemoryWatch memory;
    int page = 0;
    fz_var(page);
    fz_try(ctx) {
        fz_location at = node->page;
        float x = 0, y = 0;
        // An e-book's entries name a chapter file, whose page follows the current layout.
        if (at.page < 0 && node->uri && !fz_is_external_link(ctx, node->uri))
            at = fz_resolve_link(ctx, doc, node->uri, &x, &y);
        if (at.page >= 0) page = fz_page_number_from_location(ctx, doc, at) + 1;
    }
    fz_catch(ctx) {
        memory.check(ctx);
        page = 0;
    }
    return page;
}

// An explicit destination, looked up when it is named.
pdf_obj* explicitDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) dest = pdf_lookup_dest(ctx, doc, dest);
    if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// Whether an explicit destination names an object that is no page of the document, which the
// engine would take for page 1.
bool namesNoPage(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
    dest = explicitDestination(ctx, doc, dest);
    if (!dest) return false;
    pdf_obj* target = pdf_array_get(ctx, dest, 0);
    return pdf_is_indirect(ctx, target) && pdf_lookup_page_number(ctx, doc, target) < 0;
}

// Whether an explicit destination gives the top of its view as a number. MuPDF passes a missing
// top ("null") on as not-a-number through the link's text, which does not come back as one on
// every target; the destination's own operands are the sure answer.
bool givesItsTop(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
    dest = explicitDestination(ctx, doc, dest);
    if (!dest) return false;
    pdf_obj* kind = pdf_array_get(ctx, dest, 1);
    int top = pdf_name_eq(ctx, kind, PDF_NAME(XYZ)) ? 3
              : pdf_name_eq(ctx, kind, PDF_NAME(FitH)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBH)) ? 2
              : pdf_name_eq(ctx, kind, PDF_NAME(FitR)) ? 5
                                                        : -1;
    return top > 0 && pdf_is_number(ctx, pdf_array_get(ctx, dest, top));
}

// Where a PDF outline node leads; page 0 when its target cannot be read.
PDFTarget outlineTarget(fz_context* ctx, pdf_document* doc, pdf_obj* node) {
    PDFMemoryWatch memory;
    PDFTarget target = {0, NAN};
    char* uri = nullptr;
    fz_var(uri);
    fz_var(target);
    fz_try(ctx) {
        pdf_obj* dest = pdf_dict_get(ctx, node, PDF_NAME(Dest));
        pdf_obj* action = pdf_dict_get(ctx, node, PDF_NAME(A));
        if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        if (dest && namesNoPage(ctx, doc, dest))
            uri = nullptr;
        else if (dest)
            uri = pdf_parse_link_dest(ctx, doc, dest);
        else if (action)
            uri = pdf_parse_link_action(ctx, doc, action, 0);
        if (uri) target = resolveLink(ctx, &doc->super, uri);
        if (dest && !std::isnan(target.y) && !givesItsTop(ctx, doc, dest)) target.y = NAN;
    }
    fz_always(ctx) {
        fz_free(ctx, uri);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        target = PDFTarget{0, NAN};
    }
    return target;
}

}  // namespace

// One node of a PDF's outline, as the walk needs it. Its neighbours are held (pdf_keep_obj), so
// that they outlive the node's own dictionary when the engine drops its cached objects; the
// walk drops them when it is done with them.
struct PDFOutlineNode {
    bool isEntry;  // a dictionary: an entry
    int number;    // its object number, 0 for a direct object
    char title[PDFOutline::kMaxTitleBytes + 1];
    pdf_obj* child;  // its first child when that is an entry, else null
    pdf_obj* next;
};

// False when the node cannot be read; the walk stops there. Memory running out is thrown on as
// std::bad_alloc.
namespace {

bool readPdfNode(fz_context* ctx, pdf_obj* node, PDFOutlineNode& out) {
    PDFMemoryWatch memory;
    out.isEntry = false;
    out.title[0] = 0;
    out.child = out.next = nullptr;
    fz_try(ctx) {
        out.isEntry = pdf_is_dict(ctx, node) != 0;
        if (out.isEntry) {
            out.number = pdf_to_num(ctx, node);
            uiTitle(pdf_dict_get_text_string(ctx, node, PDF_NAME(Title)), out.title);
            pdf_obj* child = pdf_dict_get(ctx, node, PDF_NAME(First));
            out.child = pdf_is_dict(ctx, child) ? pdf_keep_obj(ctx, child) : nullptr;
            out.next = pdf_keep_obj(ctx, pdf_dict_get(ctx, node, PDF_NAME(Next)));
        }
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, out.child);
        out.child = nullptr;
        pspDebugScreenPrintf("warn12 - no outline: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        return false;
    }
    return true;
}

// An outline node seen before ends the list it is met in: a broken file may loop.
bool seenBefore(int number, std::vector<bool>& seen) {
    if (number <= 0) return false;  // direct objects cannot refer back to themselves
    if (size_t(number) >= seen.size()) seen.resize(size_t(number) + 1, false);
    if (seen[size_t(number)]) return true;
    seen[size_t(number)] = true;
    return false;
}

}  // namespace

PDFTarget resolveLink(fz_context* ctx, fz_document* doc, const char* uri) {
    PDFTarget target = {0, NAN};
    if (!uri || fz_is_external_link(ctx, uri)) return target;
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    if (!pdf) return target;
    fz_link_dest dest = pdf_resolve_link_dest(ctx, pdf, uri);
    if (dest.loc.page < 0 || dest.loc.page >= pdf_count_pages(ctx, pdf)) return target;
    target.page = dest.loc.page + 1;
    bool placed = dest.type == FZ_LINK_DEST_XYZ || dest.type == FZ_LINK_DEST_FIT_H ||
                  dest.type == FZ_LINK_DEST_FIT_BH || dest.type == FZ_LINK_DEST_FIT_R;
    if (placed && std::isfinite(dest.y)) target.y = dest.y;
    return target;
}

PDFOutline::PDFOutline() : loaded_(false) {}

bool PDFOutline::mayHaveEntries(PDFEngine& engine) const {
    PDFMemoryWatch memory;
    if (loaded_) return !entries_.empty();
    if (!engine.pdf) return engine.outline != nullptr;
    fz_context* ctx = engine.ctx;
    bool any = false;
    fz_var(any);
    fz_try(ctx) {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, engine.pdf), PDF_NAME(Root));
        pdf_obj* outlines = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
        any = pdf_is_dict(ctx, pdf_dict_get(ctx, outlines, PDF_NAME(First)));
    }
    fz_catch(ctx) {
        memory.check(ctx);
        any = false;
    }
    return any;
}

void PDFOutline::forget() {
    loaded_ = false;
    entries_.clear();
    places_.clear();
}

PDFTarget PDFOutline::target(size_t index) const {
    return PDFTarget{entries_[index].page, places_[index]};
}

void PDFOutline::add(const char* title, int depth, PDFTarget target) {
    entries_.push_back(PGDocument::ContentsEntry(title, depth, target.page));
    places_.push_back(target.y);
}

void PDFOutline::load(PDFEngine& engine) {
    if (loaded_) return;
    loaded_ = true;
    if (engine.pdf)
        loadPdf(engine);
    else
        loadOther(engine);
}

// The outline MuPDF read for a document of another kind, with the same caps as a PDF's.
void PDFOutline::loadOther(PDFEngine& engine) {
    std::vector<fz_outline*> resume;
    fz_outline* node = engine.outline;
    int depth = 0;
    char title[kMaxTitleBytes + 1];
    while (entries_.size() < kMaxEntries) {
        if (!node) {
            if (resume.empty()) break;
            node = resume.back();
            resume.pop_back();
            --depth;
            continue;
        }
        int page = outlinePage(engine.ctx, engine.doc, node);
        if (page < 1 || page > engine.pages) page = 0;
        uiTitle(node->title, title);
        add(title, depth, PDFTarget{page, NAN});
        if (node->down && depth + 1 < kMaxDepth) {
            resume.push_back(node->next);
            node = node->down;
            ++depth;
        } else {
            node = node->next;
        }
    }
}

// The walk holds the nodes it will come back to, so that the engine may drop the objects it
// cached on the way: a long outline of a big document reads its entries, their destinations and
// the page tree's nodes above their pages (MuPDF finds a page's number by climbing the tree
// without mapping all of it), and each object stream it reads from is parsed whole.
void PDFOutline::loadPdf(PDFEngine& engine) {
    PDFMemoryWatch memory;
    fz_context* ctx = engine.ctx;
    pdf_document* doc = engine.pdf;
    pdf_obj* node = nullptr;
    fz_var(node);
    fz_try(ctx) {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
        node = pdf_keep_obj(ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Outlines)), PDF_NAME(First)));
    }
    fz_catch(ctx) {
        pspDebugScreenPrintf("warn12 - no outline: %s\n", fz_caught_message(ctx));
        memory.check(ctx);
        node = nullptr;
    }
    // Where the walk goes on once the entries below a node are done, one per level entered.
    std::vector<pdf_obj*> resume;
    PDFOutlineNode read = {false, 0, "", nullptr, nullptr};
    try {
        walkPdf(engine, node, resume, read);
    } catch (...) {
        pdf_drop_obj(ctx, read.child);
        pdf_drop_obj(ctx, read.next);
        for (pdf_obj* held : resume) pdf_drop_obj(ctx, held);
        pdf_drop_obj(ctx, node);
        throw;
    }
    for (pdf_obj* held : resume) pdf_drop_obj(ctx, held);
    pdf_drop_obj(ctx, node);
}

void PDFOutline::walkPdf(PDFEngine& engine, pdf_obj*& node, std::vector<pdf_obj*>& resume, PDFOutlineNode& read) {
    fz_context* ctx = engine.ctx;
    pdf_document* doc = engine.pdf;
    std::vector<bool> seen;
    int depth = 0;
    while (entries_.size() < kMaxEntries) {
        if (!readPdfNode(ctx, node, read)) break;
        if (!read.isEntry || seenBefore(read.number, seen)) {
            pdf_drop_obj(ctx, read.child);
            pdf_drop_obj(ctx, read.next);
            read.child = read.next = nullptr;
            if (resume.empty()) break;
            pdf_drop_obj(ctx, node);
            node = resume.back();
            resume.pop_back();
            --depth;
            continue;
        }
        add(read.title, depth, outlineTarget(ctx, doc, node));
        // Everything the walk still needs is held: what the engine cached may go.
        engine.trim();
        if (read.child && depth + 1 < kMaxDepth) {
            resume.push_back(read.next);
            read.next = nullptr;
            pdf_drop_obj(ctx, node);
            node = read.child;
            ++depth;
        } else {
            pdf_drop_obj(ctx, read.child);
            pdf_drop_obj(ctx, node);
            node = read.next;
            read.next = nullptr;
        }
        read.child = nullptr;
    }
    pdf_drop_obj(ctx, read.child);
    pdf_drop_obj(ctx, read.next);
    read.child = read.next = nullptr;
}

PDFChapterPlace placeOfPage(PDFEngine& engine, int page) {
    fz_location loc = fz_location_from_page_number(engine.ctx, engine.doc, page - 1);
    int pages = fz_count_chapter_pages(engine.ctx, engine.doc, loc.chapter);
    PDFChapterPlace place;
    place.chapter = loc.chapter;
    // Rounded up, so that the same layout gives the same page back.
    const long long scale = PDFChapterPlace::kPlaceScale;
    place.within = pages > 0 ? int((static_cast<long long>(loc.page) * scale + pages - 1) / pages) : 0;
    return place;
}

int pageOfPlace(PDFEngine& engine, PDFChapterPlace place) {
    int chapters = fz_count_chapters(engine.ctx, engine.doc);
    if (chapters < 1) return 1;
    int chapter = place.chapter, within = place.within;
    if (chapter < 0) chapter = 0;
    if (chapter >= chapters) chapter = chapters - 1;
    if (within < 0) within = 0;
    if (within > PDFChapterPlace::kPlaceScale - 1) within = PDFChapterPlace::kPlaceScale - 1;
    int pages = fz_count_chapter_pages(engine.ctx, engine.doc, chapter);
    int page = int(static_cast<long long>(within) * pages / PDFChapterPlace::kPlaceScale);
    return fz_page_number_from_location(engine.ctx, engine.doc, fz_make_location(chapter, page)) + 1;
}
