// The walk of a page's nested resources (see pdfnesting.h).
#include "pdfnesting.h"

namespace {

// One level of the walk: a resources dictionary, which of its two kinds of nesting resources it
// is at (patterns, then drawings, as MuPDF goes) and which of them.
struct Level {
    pdf_obj* resources;
    int kind;
    int index;
};

// The walk's path: the program runs on one thread.
Level path[kMaxResourceDepth + 1];

// Marks the resources reached through `item` as walked; false when they were already, or cannot
// be told apart from others already walked.
bool firstVisit(fz_context* ctx, pdf_obj* item, pdf_obj* resources, unsigned char* seen, int objects) {
    int number = pdf_to_num(ctx, resources);
    if (number <= 0) number = pdf_to_num(ctx, item);
    if (number <= 0 || number >= objects) return true;  // within one object: bounded by its parse
    if (seen[number]) return false;
    seen[number] = 1;
    return true;
}

// The next resources dictionary one level below `level`, or null when it has no more.
pdf_obj* nextBelow(fz_context* ctx, Level& level, unsigned char* seen, int objects) {
    static pdf_obj* const kKinds[] = {PDF_NAME(Pattern), PDF_NAME(XObject)};
    while (level.kind < 2) {
        pdf_obj* items = pdf_dict_get(ctx, level.resources, kKinds[level.kind]);
        int count = pdf_dict_len(ctx, items);
        while (level.index < count) {
            pdf_obj* item = pdf_dict_get_val(ctx, items, level.index++);
            pdf_obj* below = pdf_dict_get(ctx, item, PDF_NAME(Resources));
            if (pdf_is_dict(ctx, below) && firstVisit(ctx, item, below, seen, objects)) return below;
        }
        ++level.kind;
        level.index = 0;
    }
    return nullptr;
}

bool walkTooDeep(fz_context* ctx, pdf_obj* root, unsigned char* seen, int objects) {
    if (!pdf_is_dict(ctx, root) || !firstVisit(ctx, root, root, seen, objects)) return false;
    int depth = 0;
    path[0] = Level{root, 0, 0};
    while (depth >= 0) {
        pdf_obj* below = nextBelow(ctx, path[depth], seen, objects);
        if (!below) {
            --depth;
            continue;
        }
        if (depth + 1 > kMaxResourceDepth) return true;
        path[++depth] = Level{below, 0, 0};
    }
    return false;
}

}  // namespace

bool pageResourcesNestTooDeep(fz_context* ctx, pdf_document* doc, pdf_obj* pageObject) {
    int objects = pdf_xref_len(ctx, doc);
    unsigned char* seen = static_cast<unsigned char*>(fz_calloc(ctx, size_t(objects > 0 ? objects : 1), 1));
    bool deep = false;
    fz_var(deep);
    fz_try(ctx) {
        deep = walkTooDeep(ctx, pdf_dict_get_inheritable(ctx, pageObject, PDF_NAME(Resources)), seen, objects);
        // The appearances of the page's annotations are walked as well.
        pdf_obj* annots = pdf_dict_get(ctx, pageObject, PDF_NAME(Annots));
        int count = pdf_array_len(ctx, annots);
        for (int i = 0; i < count && !deep; ++i) {
            pdf_obj* normal = pdf_dict_getp(ctx, pdf_array_get(ctx, annots, i), "AP/N");
            if (pdf_is_stream(ctx, normal)) {
                deep = walkTooDeep(ctx, pdf_dict_get(ctx, normal, PDF_NAME(Resources)), seen, objects);
                continue;
            }
            int states = pdf_dict_len(ctx, normal);
            for (int s = 0; s < states && !deep; ++s)
                deep = walkTooDeep(ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, normal, s), PDF_NAME(Resources)), seen,
                                   objects);
        }
    }
    fz_always(ctx) {
        fz_free(ctx, seen);
    }
    fz_catch(ctx) {
        // A resource that cannot be read is no deeper than what was walked; memory is thrown on.
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    }
    return deep;
}
