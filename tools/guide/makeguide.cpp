// Writes the guide that ships beside the program: a PDF of pages the size of the handheld's
// screen (so that it reads at its opening zoom without panning), with an outline of its pages
// and headings, and the same text as plain text.
//
//   pagrel_makeguide REGULAR.ttf BOLD.ttf OUT.pdf OUT.txt
//
// MuPDF errors end the tool with its uncaught-error status; errors of ours throw.
#include <stdio.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "guidetext.h"
#include "pdfpen.h"

namespace {

using guide::Block;
using guide::Page;
using guide::Pen;
using guide::Rgb;

const float kPageWidth = 480, kPageHeight = 272;
const float kMargin = 16;
const float kTitleSize = 17, kHeadingSize = 11.5f, kBodySize = 10.5f;
const float kBodyLead = 13.5f;
// The roles' column, wider where a block's keys need it.
const float kKeyColumn = 92;

const Rgb kTitleInk = {0.10f, 0.24f, 0.45f};
const Rgb kInk = {0.05f, 0.05f, 0.05f};
const Rgb kKeyInk = {0.10f, 0.24f, 0.45f};
const Rgb kRule = {0.10f, 0.24f, 0.45f};

struct OutlineEntry {
    std::string title;
    int page;  // from 0
    float y;   // top of the heading on its page, in points from the top
    bool child;
};

// Lays one page out; the text's bottom is checked, so that a guide grown too long for a page
// fails the build instead of running off the screen.
void drawPage(const Pen& pen, const Page& page, int index, std::vector<OutlineEntry>& outline) {
    outline.push_back({page.title, index, 0, false});
    float y = kMargin + kTitleSize;
    pen.text(page.title, kMargin, y, kTitleSize, true, kTitleInk);
    char number[16];
    snprintf(number, sizeof number, "%d", index + 1);
    pen.text(number, kPageWidth - kMargin - pen.width(number, kBodySize, false), y, kBodySize, false, kTitleInk);
    pen.fillRoundRect(fz_rect{kMargin, y + 5, kPageWidth - kMargin, y + 6.2f}, 0.5f, kRule);
    y += 8;

    const float width = kPageWidth - 2 * kMargin;
    for (const Block& b : page.blocks) {
        switch (b.kind) {
        case Block::Heading:
            y += 6;
            outline.push_back({b.text, index, y, true});
            y += kHeadingSize + 1;
            pen.text(b.text, kMargin, y, kHeadingSize, true, kTitleInk);
            y += 2;
            break;
        case Block::Paragraph:
            y += 4;
            for (const std::string& line : pen.wrap(b.text, kBodySize, false, width)) {
                y += kBodyLead;
                pen.text(line, kMargin, y, kBodySize, false, kInk);
            }
            break;
        case Block::Keys: {
            y += 4;
            float column = kKeyColumn;
            for (const guide::KeyRow& row : b.rows) column = std::max(column, 8 + pen.width(row.key, kBodySize, true) + 10);
            for (const guide::KeyRow& row : b.rows) {
                std::vector<std::string> lines = pen.wrap(row.role, kBodySize, false, width - column);
                y += kBodyLead;
                pen.text(row.key, kMargin + 8, y, kBodySize, true, kKeyInk);
                for (size_t i = 0; i < lines.size(); ++i) {
                    if (i > 0) y += kBodyLead;
                    pen.text(lines[i], kMargin + column, y, kBodySize, false, kInk);
                }
            }
            break;
        }
        case Block::Handheld:
            guide::drawHandheld(pen, fz_rect{0, y - 40, kPageWidth, y + 160}, b.rows);
            y += 168;
            break;
        }
    }
    if (y > kPageHeight - 6) {
        throw std::runtime_error("the page \"" + page.title + "\" runs " + std::to_string(int(y - kPageHeight + 6)) +
                                 " points past its bottom");
    }
}

void writePdf(fz_context* ctx, const char* regularPath, const char* boldPath, const char* out,
              std::vector<OutlineEntry>& outline) {
    fz_font* regular = fz_new_font_from_file(ctx, nullptr, regularPath, 0, 0);
    fz_font* bold = fz_new_font_from_file(ctx, nullptr, boldPath, 0, 0);
    Pen pen(ctx, regular, bold);
    fz_document_writer* writer = fz_new_document_writer(ctx, out, "pdf", "compress");
    const std::vector<Page>& pages = guide::pages();
    for (size_t i = 0; i < pages.size(); ++i) {
        pen.beginPage(fz_begin_page(ctx, writer, fz_make_rect(0, 0, kPageWidth, kPageHeight)));
        drawPage(pen, pages[i], static_cast<int>(i), outline);
        fz_end_page(ctx, writer);
    }
    fz_close_document_writer(ctx, writer);
    fz_drop_document_writer(ctx, writer);
    fz_drop_font(ctx, regular);
    fz_drop_font(ctx, bold);
}

// The writer makes no outline: it is added to the written file, each chapter with its headings
// below it, each heading's target the place of the heading on its page.
void addOutline(fz_context* ctx, const char* path, const std::vector<OutlineEntry>& outline) {
    pdf_document* pdf = pdf_open_document(ctx, path);
    fz_document* doc = &pdf->super;
    // The writer leaves out the information dictionary, where the title goes.
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info));
    if (!info) {
        info = pdf_add_new_dict(ctx, pdf, 1);
        pdf_dict_put_drop(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info), info);
    }
    pdf_dict_put_text_string(ctx, info, PDF_NAME(Title), "Pagrel guide");

    // Chapters first, at the top level; then, from a fresh iterator, the headings below each.
    fz_outline_iterator* it = fz_new_outline_iterator(ctx, doc);
    std::vector<char*> uris;
    auto uriFor = [&](const OutlineEntry& e) {
        char* uri = fz_format_link_uri(ctx, doc, fz_make_link_dest_xyz(0, e.page, 0, e.y, 0));
        uris.push_back(uri);
        return uri;
    };
    for (const OutlineEntry& e : outline) {
        if (e.child) continue;
        fz_outline_item item = {const_cast<char*>(e.title.c_str()), uriFor(e), 1};
        fz_outline_iterator_insert(ctx, it, &item);
    }
    fz_drop_outline_iterator(ctx, it);

    it = fz_new_outline_iterator(ctx, doc);
    size_t at = 0;
    for (bool more = true; more && at < outline.size();) {
        // `at` is this chapter's entry; its headings follow it.
        size_t next = at + 1;
        while (next < outline.size() && outline[next].child) ++next;
        if (next > at + 1) {
            fz_outline_iterator_down(ctx, it);
            for (size_t k = at + 1; k < next; ++k) {
                fz_outline_item item = {const_cast<char*>(outline[k].title.c_str()), uriFor(outline[k]), 1};
                fz_outline_iterator_insert(ctx, it, &item);
            }
            fz_outline_iterator_up(ctx, it);
        }
        more = fz_outline_iterator_next(ctx, it) == 0;
        at = next;
    }
    fz_drop_outline_iterator(ctx, it);
    for (char* uri : uris) fz_free(ctx, uri);

    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    options.do_compress_fonts = 1;
    options.do_garbage = 1;
    std::string tmp = std::string(path) + ".tmp";
    pdf_save_document(ctx, pdf, tmp.c_str(), &options);
    fz_drop_document(ctx, doc);
    if (rename(tmp.c_str(), path) != 0) throw std::runtime_error("cannot replace " + std::string(path));
}

// The same pages as text. The text view joins lines into paragraphs up to an empty line (or an
// indented line), so every paragraph is one line, blocks are set apart by empty lines, and
// headings are numbered rather than underlined.
void writeText(const char* path) {
    std::string text;
    const std::vector<Page>& pages = guide::pages();
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        int headings = 0;
        text += std::to_string(i + 1) + ". " + page.title + "\n\n";
        for (const Block& b : page.blocks) {
            switch (b.kind) {
            case Block::Heading:
                text += std::to_string(i + 1) + "." + std::to_string(++headings) + " " + b.text + "\n\n";
                break;
            case Block::Paragraph:
                text += b.text + "\n\n";
                break;
            case Block::Keys:
            case Block::Handheld:
                for (const guide::KeyRow& row : b.rows) text += "    " + row.key + ": " + row.role + "\n";
                text += "\n";
                break;
            }
        }
    }
    for (unsigned char c : text) {
        if (c > 126 || (c < 32 && c != '\n')) throw std::runtime_error("the guide's text is not plain ASCII");
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + std::string(path));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s REGULAR.ttf BOLD.ttf OUT.pdf OUT.txt\n", argv[0]);
        return 2;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return 1;
    try {
        std::vector<OutlineEntry> outline;
        writePdf(ctx, argv[1], argv[2], argv[3], outline);
        addOutline(ctx, argv[3], outline);
        writeText(argv[4]);
    } catch (const std::exception& e) {
        fprintf(stderr, "pagrel_makeguide: %s\n", e.what());
        remove(argv[3]);
        remove(argv[4]);
        fz_drop_context(ctx);
        return 1;
    }
    fz_drop_context(ctx);
    return 0;
}
