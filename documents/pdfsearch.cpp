// Searching a page's structured text and finding a hit's boxes (see pdfsearch.h).
#include "pdfsearch.h"

#include <string.h>

#include <new>
#include <vector>

#include "pgsearch.h"

namespace {

// Ligatures apart ("ﬁ" is two characters, as a reader types it), blanks as MuPDF makes them.
const fz_stext_options kTextOptions = {};

// The pages a search goes through one after the other share the objects of the page tree above
// them, which a trim after each page (at the engine's target) would read again for every page:
// the engine may hold this much more before the search trims it.
const size_t kSearchHeapCeiling = PDFEngine::kEngineHeapTarget + (4u << 20);

// Stands in the page's characters for a line's end.
const uint32_t kLineEnd = 0;

// A PDF page's text from its contents alone, as the page's own object gives them. Loading the
// page would load its links too, and a link to a named destination reads the document's tree of
// names: with the engine's memory kept small, that tree would be read again for every page.
// Inside fz_try.
fz_stext_page* pdfContentsText(fz_context* ctx, pdf_document* pdf, pdf_obj* pageObj) {
    fz_rect mediabox;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, pageObj, &mediabox, &ctm);
    pdf_obj* resources = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
    pdf_obj* contents = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
    fz_stext_page* text = fz_new_stext_page(ctx, fz_transform_rect(mediabox, ctm));
    fz_device* dev = nullptr;
    pdf_processor* proc = nullptr;
    fz_var(dev);
    fz_var(proc);
    fz_try(ctx) {
        dev = fz_new_stext_device(ctx, text, &kTextOptions);
        proc = pdf_new_run_processor(ctx, dev, ctm, "View", nullptr, nullptr, nullptr);
        if (contents) pdf_process_contents(ctx, proc, pdf, resources, contents, nullptr);
        pdf_close_processor(ctx, proc);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        pdf_drop_processor(ctx, proc);
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_rethrow(ctx);
    }
    return text;
}

// The text of page `index`, or of the loaded `page`, the same either way; null for a page MuPDF
// cannot read. Running out of memory is thrown (the documents' rule).
fz_stext_page* pageText(PDFEngine& engine, int index, fz_page* page) {
    PDFMemoryWatch memory(engine);
    fz_context* ctx = engine.ctx;
    fz_stext_page* text = nullptr;
    fz_var(text);
    fz_try(ctx) {
        if (engine.pdf) {
            pdf_obj* pageObj = page ? pdf_page_from_fz_page(ctx, page)->obj : pdf_lookup_page_obj(ctx, engine.pdf, index);
            text = pdfContentsText(ctx, engine.pdf, pageObj);
        } else {
            text = page ? fz_new_stext_page_from_page(ctx, page, &kTextOptions)
                        : fz_new_stext_page_from_page_number(ctx, engine.doc, index, &kTextOptions);
        }
    }
    fz_catch(ctx) {
        memory.check(ctx);
        return nullptr;
    }
    return text;
}

// The page's characters in reading order, a line end after each line.
void readChars(fz_stext_page* text, std::vector<uint32_t>& chars) {
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) chars.push_back(uint32_t(ch->c));
            chars.push_back(kLineEnd);
        }
    }
}

class HitCollector : public PGSearchSink {
public:
    HitCollector(const std::vector<uint32_t>& chars, PGSearch& search, int part, const char* where)
        : chars_(chars), search_(search), part_(part), where_(where) {}

    void found(int first, int last) override {
        PGSearchHit hit;
        memset(&hit, 0, sizeof hit);
        hit.part = part_;
        hit.first = first;
        hit.last = last;
        strncpy(hit.where, where_, sizeof hit.where - 1);
        // The line around it: from the start of its block's line before, blanks made single.
        const int kBefore = 40, kAfter = 80;
        uint32_t window[kBefore + kAfter + PGSearchPattern::kMaxChars * 2];
        int n = 0, markFrom = 0, markTo = 0;
        const int from = first - kBefore < 0 ? 0 : first - kBefore;
        const int to = last + 1 + kAfter > int(chars_.size()) ? int(chars_.size()) : last + 1 + kAfter;
        bool blank = true;
        for (int i = from; i < to && n < int(sizeof window / sizeof window[0]); ++i) {
            if (i == first) markFrom = n;
            uint32_t c = chars_[size_t(i)];
            bool isBlank = c == kLineEnd || c == ' ' || c == '\t' || c == 0xA0;
            if (!(isBlank && blank)) {
                window[n++] = isBlank ? ' ' : c;
                blank = isBlank;
            }
            if (i == last) markTo = n;
        }
        PGSearch::setContext(hit, window, n, markFrom, markTo);
        search_.add(hit);
    }

private:
    const std::vector<uint32_t>& chars_;
    PGSearch& search_;
    int part_;
    const char* where_;
};

}  // namespace

void searchPdfPage(PDFEngine& engine, int index, PGSearch& search, const char* where) {
    fz_stext_page* text = pageText(engine, index, nullptr);
    if (!text) return;
    std::vector<uint32_t> chars;
    try {
        readChars(text, chars);
    } catch (...) {
        fz_drop_stext_page(engine.ctx, text);
        throw;
    }
    fz_drop_stext_page(engine.ctx, text);
    // What the page's text took goes back before the next page is read.
    engine.trim(kSearchHeapCeiling);

    HitCollector collector(chars, search, index, where);
    search.setSink(&collector);
    PGSearchMatcher& matcher = search.matcher();
    // A page is searched on its own: a word does not run on from the page before.
    matcher.reset();
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == kLineEnd)
            matcher.lineEnd();
        else
            matcher.feed(chars[i], int(i));
    }
    matcher.finish();
    search.setSink(nullptr);
}

int pdfHitBoxes(PDFEngine& engine, fz_page* page, int first, int last, fz_rect* boxes, int most) {
    fz_stext_page* text = pageText(engine, 0, page);
    if (!text) return 0;
    int count = 0, position = 0;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            bool inLine = false;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next, ++position) {
                if (position < first || position > last) continue;
                fz_rect r = fz_rect_from_quad(ch->quad);
                if (!inLine) {
                    if (count == most) break;
                    boxes[count++] = r;
                    inLine = true;
                } else {
                    boxes[count - 1] = fz_union_rect(boxes[count - 1], r);
                }
            }
            ++position;  // the line's end
        }
    }
    fz_drop_stext_page(engine.ctx, text);
    return count;
}
