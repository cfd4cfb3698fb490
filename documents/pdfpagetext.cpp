// A page's structured text taken up to a bound (see pdfpagetext.h): a device in front of MuPDF's
// text device passes on the page's text until the bound is reached, the text that crosses it cut
// where it does, and nothing of the text after. The page is still run to its end (the text the
// interpreter gathers is the page's, whatever the device does with it), only the extraction is
// spared. Plain C calls into MuPDF, inside the caller's fz_try.
#include "pdfpagetext.h"

#include "pdfpageglyphs.h"

namespace {

struct CappedText {
    fz_device super;
    fz_device* target;  // the text device
    int left;           // characters that may still be passed on
    int cut;
    fz_text* part;  // the first part of the text that crossed the bound
    PDFShownGlyphs* shown;  // null: glyphs are not gathered
};

int itemsOf(const fz_text* text) {
    int n = 0;
    for (const fz_text_span* span = text->head; span; span = span->next) n += span->len;
    return n;
}

// A text of the first `count` characters of `text`, as the interpreter would have shown them.
fz_text* firstItems(fz_context* ctx, const fz_text* text, int count) {
    fz_text* part = fz_new_text(ctx);
    fz_try(ctx) {
        int left = count;
        for (const fz_text_span* span = text->head; span && left > 0; span = span->next) {
            for (int i = 0; i < span->len && left > 0; ++i, --left) {
                const fz_text_item& item = span->items[i];
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                fz_show_glyph(ctx, part, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                              fz_bidi_direction(span->markup_dir), fz_text_language(span->language));
            }
        }
    }
    fz_catch(ctx) {
        fz_drop_text(ctx, part);
        fz_rethrow(ctx);
    }
    return part;
}

// What of `text` goes on to the text device: all of it, its first part (kept by the device
// until the text is cut, never again) or nothing (null).
const fz_text* bounded(fz_context* ctx, fz_device* d, const fz_text* text) {
    CappedText* dev = reinterpret_cast<CappedText*>(d);
    const int n = itemsOf(text);
    if (n <= dev->left) {
        dev->left -= n;
        return text;
    }
    dev->cut = 1;
    if (dev->left == 0) return nullptr;
    dev->part = firstItems(ctx, text, dev->left);
    dev->left = 0;
    return dev->part;
}

// The same, with the glyphs of what goes on gathered.
const fz_text* taken(fz_context* ctx, fz_device* d, const fz_text* text) {
    const fz_text* t = bounded(ctx, d, text);
    PDFShownGlyphs* shown = reinterpret_cast<CappedText*>(d)->shown;
    if (t && shown) addShownGlyphs(ctx, shown, t);
    return t;
}

fz_device* targetOf(fz_device* d) {
    return reinterpret_cast<CappedText*>(d)->target;
}

// Each text call goes to the text device's own function, not through fz_fill_text and its kin:
// those keep a stack of clips, which the text device would never see popped.
void fillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs, const float* color,
              float alpha, fz_color_params params) {
    fz_device* target = targetOf(d);
    const fz_text* t = taken(ctx, d, text);
    if (t && target->fill_text) target->fill_text(ctx, target, t, ctm, cs, color, alpha, params);
}

void strokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    fz_device* target = targetOf(d);
    const fz_text* t = taken(ctx, d, text);
    if (t && target->stroke_text) target->stroke_text(ctx, target, t, stroke, ctm, cs, color, alpha, params);
}

void clipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    fz_device* target = targetOf(d);
    const fz_text* t = taken(ctx, d, text);
    if (t && target->clip_text) target->clip_text(ctx, target, t, ctm, scissor);
}

void clipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                    fz_rect scissor) {
    fz_device* target = targetOf(d);
    const fz_text* t = taken(ctx, d, text);
    if (t && target->clip_stroke_text) target->clip_stroke_text(ctx, target, t, stroke, ctm, scissor);
}

// Invisible text (a scanned page's recognised words) is text to read as much as any.
void ignoreText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
    fz_device* target = targetOf(d);
    const fz_text* t = taken(ctx, d, text);
    if (t && target->ignore_text) target->ignore_text(ctx, target, t, ctm);
}

void dropCapped(fz_context* ctx, fz_device* d) {
    fz_drop_text(ctx, reinterpret_cast<CappedText*>(d)->part);
}

}  // namespace

fz_stext_page* newPageText(fz_context* ctx, fz_page* page, int most, int* cut, PDFShownGlyphs* shown) {
    fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    fz_device* target = nullptr;
    CappedText* capped = nullptr;
    fz_var(target);
    fz_var(capped);
    fz_try(ctx) {
        target = fz_new_stext_device(ctx, text, nullptr);
        capped = fz_new_derived_device(ctx, CappedText);
        capped->super.fill_text = fillText;
        capped->super.stroke_text = strokeText;
        capped->super.clip_text = clipText;
        capped->super.clip_stroke_text = clipStrokeText;
        capped->super.ignore_text = ignoreText;
        capped->super.drop_device = dropCapped;
        capped->target = target;
        capped->left = most > 0 ? most : 0;
        capped->cut = 0;
        capped->part = nullptr;
        capped->shown = shown;
        fz_run_page_contents(ctx, page, &capped->super, fz_identity, nullptr);
        fz_close_device(ctx, &capped->super);
        // The text device works out its lines' and blocks' bounds as it is closed.
        fz_close_device(ctx, target);
        *cut = capped->cut;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, capped ? &capped->super : nullptr);
        fz_drop_device(ctx, target);
    }
    fz_catch(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_rethrow(ctx);
    }
    return text;
}
