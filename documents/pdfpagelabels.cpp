// Reading a PDF's page labels and naming its pages by them (see pdfpagelabels.h). MuPDF is
// called inside fz_try blocks that allocate nothing of C++'s: each block reads a few entries of
// a node into plain values, which are kept after it.
#include "pdfpagelabels.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "pdfoutline.h"

namespace {

// The entries one block reads of a node's Nums pairs and of its Kids.
const int kChunk = 16;

// The largest number a range counts from, so that counting on cannot overflow.
const int kMostStart = 1000000000;

char styleOf(fz_context* ctx, pdf_obj* name) {
    static const char kStyles[] = "DRrAa";
    const char* s = pdf_to_name(ctx, name);
    return s[0] && !s[1] && strchr(kStyles, s[0]) ? s[0] : 0;
}

// What one block reads of a node: up to kChunk of its ranges and of its kids, from entry `from`
// of each on.
struct Chunk {
    PDFPageLabels::Range ranges[kChunk];
    int rangeCount;
    pdf_obj* kids[kChunk];  // held
    int kidCount;
    bool more;  // the node has entries after these
};

// Reads entries `from`.. of `node`, a node at `depth`; a node that cannot be read gives nothing
// more. Memory running out is thrown on as std::bad_alloc, with nothing held.
void readChunk(fz_context* ctx, pdf_obj* node, int depth, int from, Chunk& chunk) {
    PDFMemoryWatch memory;
    chunk.rangeCount = chunk.kidCount = 0;
    chunk.more = false;
    fz_try(ctx) {
        pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
        int pairs = pdf_array_len(ctx, nums) / 2;
        for (int i = from; i < pairs && chunk.rangeCount < kChunk; ++i) {
            pdf_obj* key = pdf_array_get(ctx, nums, 2 * i);
            pdf_obj* value = pdf_array_get(ctx, nums, 2 * i + 1);
            if (!pdf_is_int(ctx, key) || pdf_to_int(ctx, key) < 0 || !pdf_is_dict(ctx, value)) continue;
            PDFPageLabels::Range& r = chunk.ranges[chunk.rangeCount++];
            r.first = pdf_to_int(ctx, key);
            r.style = styleOf(ctx, pdf_dict_get(ctx, value, PDF_NAME(S)));
            pdf_obj* start = pdf_dict_gets(ctx, value, "St");
            r.start = pdf_is_int(ctx, start) ? pdf_to_int(ctx, start) : 1;
            if (r.start < 1 || r.start > kMostStart) r.start = 1;
            toUiText(pdf_dict_get_text_string(ctx, value, PDF_NAME(P)), r.prefix, PDFPageLabels::kMaxPrefixBytes);
        }
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        int kidCount = depth + 1 < PDFPageLabels::kMaxDepth ? pdf_array_len(ctx, kids) : 0;
        for (int i = from; i < kidCount && chunk.kidCount < kChunk; ++i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            if (pdf_is_dict(ctx, kid)) chunk.kids[chunk.kidCount++] = pdf_keep_obj(ctx, kid);
        }
        chunk.more = from + kChunk < pairs || from + kChunk < kidCount;
    }
    fz_catch(ctx) {
        for (int k = 0; k < chunk.kidCount; ++k) pdf_drop_obj(ctx, chunk.kids[k]);
        chunk.rangeCount = chunk.kidCount = 0;
        chunk.more = false;
        memory.check(ctx);
    }
}

}  // namespace

void formatPageNumber(char style, int number, char* out, size_t size) {
    if (size == 0) return;
    out[0] = 0;
    if (style == 'D' || ((style == 'R' || style == 'r' || style == 'A' || style == 'a') && number < 1)) {
        snprintf(out, size, "%d", number);
        return;
    }
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size) out[n++] = c;
    };
    if (style == 'R' || style == 'r') {
        static const struct {
            int value;
            const char* digits;
        } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"}};
        for (const auto& r : kRoman) {
            for (; number >= r.value && n + 1 < size; number -= r.value)
                for (const char* d = r.digits; *d; ++d) put(style == 'R' ? char(*d - 'a' + 'A') : *d);
        }
    } else if (style == 'A' || style == 'a') {
        // A..Z, then AA..ZZ, AAA...: the letter repeated once more for each round of 26.
        char letter = char((style == 'A' ? 'A' : 'a') + (number - 1) % 26);
        for (int times = (number - 1) / 26 + 1; times > 0 && n + 1 < size; --times) put(letter);
    }
    out[n] = 0;
}

PDFPageLabels::PDFPageLabels() : loaded_(false) {}

bool PDFPageLabels::label(PDFEngine& engine, int page, char* out, size_t size) {
    if (size) out[0] = 0;
    if (!loaded_) load(engine);
    const int index = page - 1;
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), index,
                                  [](int at, const Range& r) { return at < r.first; });
    if (after == ranges_.begin() || size == 0) return false;
    const Range& r = *(after - 1);
    char number[48];
    long long value = static_cast<long long>(r.start) + (index - r.first);
    formatPageNumber(r.style, value > kMostStart ? kMostStart : int(value), number, sizeof number);
    snprintf(out, size, "%s%s", r.prefix, number);
    char own[16];
    snprintf(own, sizeof own, "%d", page);
    if (out[0] == 0 || strcmp(out, own) == 0) {
        out[0] = 0;
        return false;
    }
    return true;
}

void PDFPageLabels::load(PDFEngine& engine) {
    PDFMemoryWatch memory;
    loaded_ = true;
    if (!engine.pdf) return;
    fz_context* ctx = engine.ctx;
    struct Pending {
        pdf_obj* node;  // held
        int depth;
    };
    std::vector<Pending> todo;
    pdf_obj* root = nullptr;
    fz_var(root);
    fz_try(ctx) {
        pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, engine.pdf), PDF_NAME(Root));
        pdf_obj* tree = pdf_dict_gets(ctx, catalog, "PageLabels");
        if (pdf_is_dict(ctx, tree)) root = pdf_keep_obj(ctx, tree);
    }
    fz_catch(ctx) {
        memory.check(ctx);
        root = nullptr;
    }
    if (!root) return;

    Chunk chunk;
    chunk.kidCount = 0;
    auto dropKids = [&] {
        for (int k = 0; k < chunk.kidCount; ++k) pdf_drop_obj(ctx, chunk.kids[k]);
        chunk.kidCount = 0;
    };
    // The node being read, held until it is done.
    Pending at = {nullptr, 0};
    try {
        todo.push_back(Pending{root, 0});
        root = nullptr;
        size_t nodes = 0;
        while (!todo.empty() && nodes < kMaxNodes && ranges_.size() < kMaxRanges) {
            at = todo.back();
            todo.pop_back();
            ++nodes;
            for (int from = 0;; from += kChunk) {
                readChunk(ctx, at.node, at.depth, from, chunk);
                for (int i = 0; i < chunk.rangeCount && ranges_.size() < kMaxRanges; ++i)
                    ranges_.push_back(chunk.ranges[i]);
                // The ranges are put in order at the end, so the kids may be read in any.
                while (chunk.kidCount > 0) {
                    todo.push_back(Pending{chunk.kids[chunk.kidCount - 1], at.depth + 1});
                    --chunk.kidCount;
                }
                if (!chunk.more) break;
            }
            pdf_drop_obj(ctx, at.node);
            at.node = nullptr;
        }
    } catch (...) {
        dropKids();
        pdf_drop_obj(ctx, root);
        pdf_drop_obj(ctx, at.node);
        for (const Pending& p : todo) pdf_drop_obj(ctx, p.node);
        ranges_.clear();
        throw;
    }
    for (const Pending& p : todo) pdf_drop_obj(ctx, p.node);
    // A tree's keys ascend; a broken one is put in order, the first of equal keys kept.
    std::stable_sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    ranges_.erase(std::unique(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.first == b.first; }),
                  ranges_.end());
}
