// Reading a page's links and the notes they point to (see pdflinks.h).
#include "pdflinks.h"

#include "notemark.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace {

const fz_stext_options kTextOptions = {};

// Two links whose tops are this close (page units) are on one row.
const float kRowSlack = 3;
const int kMostMarkCharacters = kMostNoteMarkCharacters;

// A link as plain values, made inside fz_try (no C++ allocation there).
struct RawLink {
    fz_rect box;
    bool external;
    PDFTarget target;
    char address[kMostAddressBytes + 1];
    int mark[kMostMarkCharacters + 1];
    int markCount;
};

// Where a link inside a document of any kind leads: a PDF's destination, or the page MuPDF lays
// another kind's target out on and the height there. Inside fz_try.
PDFTarget targetOf(PDFEngine& engine, const char* uri) {
    if (engine.pdf) return resolveLink(engine.ctx, engine.doc, uri);
    PDFTarget target = {0, NAN};
    float x = 0, y = NAN;
    fz_location at = fz_resolve_link(engine.ctx, engine.doc, uri, &x, &y);
    if (at.chapter < 0 || at.page < 0) return target;
    int page = fz_page_number_from_location(engine.ctx, engine.doc, at);
    if (page < 0 || page >= engine.pages) return target;
    target.page = page + 1;
    if (std::isfinite(y)) target.y = y;
    return target;
}

// The target, or nowhere when its destination cannot be read: one bad link leaves the others
// of the page. Inside fz_try: running out of memory is thrown on.
PDFTarget readableTarget(PDFEngine& engine, const char* uri) {
    fz_context* ctx = engine.ctx;
    PDFTarget target = {0, NAN};
    fz_try(ctx) {
        target = targetOf(engine, uri);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        target = PDFTarget{0, NAN};
    }
    return target;
}

// The characters of the page's text whose middle lies inside a box, blanks left out; most + 1
// when there are more than `most`.
int charactersIn(fz_stext_page* text, const fz_rect& box, int* chars, int most) {
    int n = 0;
    for (fz_stext_block* block = text ? text->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                fz_rect r = fz_rect_from_quad(ch->quad);
                float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
                if (cx < box.x0 || cx > box.x1 || cy < box.y0 || cy > box.y1) continue;
                if (ch->c == ' ' || ch->c == 0xa0) continue;
                if (n == most) return n + 1;
                chars[n++] = ch->c;
            }
    }
    return n;
}

void appendUtf8(std::string& out, int c) {
    char buf[8];
    int n = fz_runetochar(buf, c);
    out.append(buf, size_t(n));
}

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == 0xa0 || c == '\n';
}

}  // namespace

void readPageLinks(PDFEngine& engine, fz_page* page, std::vector<PDFLink>& links) {
    links.clear();
    if (!page) return;
    fz_context* ctx = engine.ctx;
    PDFMemoryWatch memory(engine);
    std::vector<RawLink> raw(kMostPageLinks);
    int count = 0;
    fz_link* first = nullptr;
    fz_stext_page* text = nullptr;
    RawLink* rows = raw.data();
    fz_var(first);
    fz_var(text);
    fz_var(count);
    fz_try(ctx) {
        first = fz_load_links(ctx, page);
        // Only an e-book's notes are shown over the page: a PDF's text is not read for marks.
        if (engine.reflowable && first) text = fz_new_stext_page_from_page(ctx, page, &kTextOptions);
        for (fz_link* l = first; l && count < int(kMostPageLinks); l = l->next) {
            if (!l->uri || fz_is_empty_rect(l->rect)) continue;
            RawLink& r = rows[count];
            r.box = l->rect;
            r.external = fz_is_external_link(ctx, l->uri) != 0;
            r.target = PDFTarget{0, NAN};
            snprintf(r.address, sizeof r.address, "%s", r.external ? l->uri : "");
            r.markCount = text ? charactersIn(text, r.box, r.mark, kMostMarkCharacters) : 0;
            if (!r.external) r.target = readableTarget(engine, l->uri);
            ++count;
        }
    }
    fz_always(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_drop_link(ctx, first);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        count = 0;
    }
    links.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        PDFLink link;
        link.box = raw[size_t(i)].box;
        link.external = raw[size_t(i)].external;
        if (link.external) link.address = raw[size_t(i)].address;
        link.target = raw[size_t(i)].target;
        link.noteMark = !link.external && looksLikeNoteMark(raw[size_t(i)].mark, raw[size_t(i)].markCount);
        links.push_back(link);
    }
    std::stable_sort(links.begin(), links.end(), [](const PDFLink& a, const PDFLink& b) {
        if (std::fabs(a.box.y0 - b.box.y0) > kRowSlack) return a.box.y0 < b.box.y0;
        return a.box.x0 < b.box.x0;
    });
    engine.trim();
}

bool shortNoteAt(PDFEngine& engine, PDFTarget target, int most, std::string& out) {
    out.clear();
    if (target.page < 1 || target.page > engine.pages || most < 1) return false;
    // Room for the note's characters, made before MuPDF is called.
    std::vector<int> chars(size_t(most) + 1);
    fz_context* ctx = engine.ctx;
    PDFMemoryWatch memory(engine);
    fz_stext_page* text = nullptr;
    int n = 0;
    bool longer = false;
    fz_var(text);
    fz_var(n);
    fz_var(longer);
    int* into = chars.data();
    fz_try(ctx) {
        text = fz_new_stext_page_from_page_number(ctx, engine.doc, target.page - 1, &kTextOptions);
        // The block the target's height falls in, or the first below it.
        fz_stext_block* block = text->first_block;
        for (; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
            if (std::isnan(target.y) || block->bbox.y1 > target.y + 1) break;
        }
        bool blank = true;
        int blocks = 0;
        for (; block && !longer; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
            // A note that begins with its mark alone in a block goes on in the next one.
            if (blocks++ > 0) {
                int m = n;
                while (m > 0 && into[m - 1] == ' ') --m;
                if (!looksLikeNoteMark(into, m)) break;
            }
            for (fz_stext_line* line = block->u.t.first_line; line && !longer; line = line->next) {
                for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                    const bool space = isBlank(ch->c);
                    if (space && blank) continue;
                    if (n == most) {
                        longer = true;
                        break;
                    }
                    into[n++] = space ? ' ' : ch->c;
                    blank = space;
                }
                if (!blank && n < most) {
                    into[n++] = ' ';
                    blank = true;
                }
            }
        }
    }
    fz_always(ctx) {
        fz_drop_stext_page(ctx, text);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        return false;
    }
    engine.trim();
    while (n > 0 && chars[size_t(n - 1)] == ' ') --n;
    if (longer || n == 0) return false;
    for (int i = 0; i < n; ++i) appendUtf8(out, chars[size_t(i)]);
    return true;
}
