/*
 * Builds a large PDF as a list of numbered object strings and hands the list to the PDF writer.
 * Objects are reserved first and filled in later, so one can refer to another by number before its
 * text exists. The pages are made first, then the tree above them, then a pass swaps a placeholder
 * for the real parents, and last come the named destinations and the outline. Links and outline
 * entries lead to pages by destination name, so both must spell the names as the name tree does.
 */
#include "bigmanual.h"

#include <stdio.h>

#include <vector>

#include "pdfwriter.h"

namespace {

const int kKidsPerNode = 6;
const int kLinksPerPage = 20;
const int kNamesPerLeaf = 64;
const int kRomanSheets = 4;

std::string ref(int number) {
    return std::to_string(number) + " 0 R";
}

// Five padded digits keep the names in page order when sorted as strings, which a PDF name tree
// needs: page 70 is "p.00070", ahead of "p.00100". This holds up to page 99999.
std::string destName(int page) {
    char name[16];
    snprintf(name, sizeof name, "p.%05d", page);
    return name;
}

// `sheet` counts from 1. Sheets 1 to 4 take the roman table and sheet 5 gives "1", in step with
// the /PageLabels ranges in the catalog.
std::string label(int sheet) {
    static const char* roman[] = {"i", "ii", "iii", "iv"};
    return sheet <= kRomanSheets ? roman[sheet - 1] : std::to_string(sheet - kRomanSheets);
}

// /Length counts the data alone, not the line break before "endstream".
std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The objects, numbered as they are reserved.
struct Objects {
    std::vector<std::string> list;
    // The new size of the list is the number, so object 1 sits at index 0. The empty string keeps
    // the place until set() fills it.
    int reserve() {
        list.push_back("");
        return int(list.size());
    }
    void set(int number, const std::string& object) { list[size_t(number) - 1] = object; }
};

// `count` is the number of pages at or below the node: 1 for a page, the sum of its kids for a
// tree node.
struct Node {
    int number;
    int count;
};

// Page tree nodes of six kids over `kids`, up to the root `root`.
void pageTree(Objects& o, std::vector<Node> kids, int root, std::vector<int>& parentOf) {
    // Each turn builds one level from the one below. With 40 pages the levels have 7 nodes, then
    // 2, then the root alone.
    while (true) {
        std::vector<Node> level;
        // Six kids or fewer fit in one node, which takes the number reserved for the root instead
        // of a new one.
        bool top = kids.size() <= size_t(kKidsPerNode);
        for (size_t at = 0; at < kids.size(); at += kKidsPerNode) {
            Node node = {top ? root : o.reserve(), 0};
            std::string list;
            for (size_t k = at; k < kids.size() && k < at + kKidsPerNode; ++k) {
                list += ref(kids[k].number) + " ";
                node.count += kids[k].count;
                // The table is indexed by object number and grows as needed; numbers that are not
                // kids in the tree stay 0.
                if (parentOf.size() <= size_t(kids[k].number)) parentOf.resize(size_t(kids[k].number) + 1, 0);
                parentOf[size_t(kids[k].number)] = node.number;
            }
            // The node's own parent is not numbered until the next level is built, so a
            // placeholder stands in and bigManual() replaces it.
            o.set(node.number, "<< /Type /Pages /Kids [" + list + "] /Count " + std::to_string(node.count) +
                                   " /Parent PARENT >>");
            level.push_back(node);
        }
        if (top) return;
        kids = level;
    }
}

}  // namespace

// Walks the outline by the same rule as bigManual(), and the two must change together. Every page
// is either a chapter's first or one of its sections, so 10 pages give 3 chapters and 7 sections.
int bigManualEntries(int pages) {
    int entries = 0;
    for (int first = 1; first <= pages; first += 4) {
        ++entries;
        for (int j = 1; j <= 3; ++j) entries += first + j <= pages;
    }
    return entries;
}

std::string bigManual(int pages) {
    Objects o;
    // These are reserved before the pages because they are referred to while their own text is
    // still to be made.
    const int catalog = o.reserve(), root = o.reserve(), outlines = o.reserve(), dests = o.reserve(),
              font = o.reserve();
    o.set(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

    std::vector<Node> pageNodes;
    std::vector<int> pageNumbers;
    for (int p = 1; p <= pages; ++p) {
        int page = o.reserve(), content = o.reserve();
        std::string text = "BT /F1 48 Tf 100 600 Td (" + label(p) + ") Tj /F1 10 Tf 0 -40 Td";
        for (int line = 0; line < 8; ++line) text += " (A line of the manual's text, number " + std::to_string(line) + ".) Tj 0 -12 Td";
        text += " ET\n";
        // The fill goes before the text, and its colour stays set, so the text is drawn blue on
        // blue and the page is even.
        if (p == pages) text = "0 0 1 rg 0 0 612 792 re f\n" + text;
        o.set(content, stream(text));
        std::string annots;
        for (int k = 0; k < kLinksPerPage; ++k) {
            int annot = o.reserve();
            // Spreads the targets over the book, within 1 to `pages`. For page 1 of 1000, link 0
            // leads to page 8 and link 1 to page 139.
            int to = (p * 7 + k * 131) % pages + 1;
            o.set(annot, "<< /Type /Annot /Subtype /Link /Border [0 0 0] /H /I /C [1 0 0] /Rect [" +
                             std::to_string(100 + k) + " " + std::to_string(40 + 12 * k) + " 300 " +
                             std::to_string(50 + 12 * k) + "] /A << /S /GoTo /D (" + destName(to) + ") >> >>");
            annots += ref(annot) + " ";
        }
        o.set(page, "<< /Type /Page /Parent PARENT /MediaBox [0 0 612 792] /Contents " + ref(content) +
                        " /Resources << /Font << /F1 " + ref(font) + " >> /ProcSet [/PDF /Text] >> /Annots [" + annots +
                        "] >>");
        pageNodes.push_back({page, 1});
        pageNumbers.push_back(page);
    }
    std::vector<int> parentOf;
    pageTree(o, pageNodes, root, parentOf);
    // Runs once the tree is complete. The placeholder with its leading space is 15 characters, the
    // length erased or replaced below; the root has no parent, so its entry goes.
    for (size_t n = 1; n <= o.list.size(); ++n) {
        std::string& object = o.list[n - 1];
        size_t at = object.find(" /Parent PARENT");
        if (at == std::string::npos) continue;
        if (n == size_t(root))
            object.erase(at, 15);
        else
            object.replace(at, 15, " /Parent " + ref(parentOf[n]));
    }

    // The named destinations, a leaf of 64 names at a time under one root.
    std::string leaves;
    for (int first = 1; first <= pages; first += kNamesPerLeaf) {
        // The last leaf may be short: 200 pages give leaves ending at 64, 128, 192 and 200.
        // /Limits must name the first and last key of its leaf.
        int last = first + kNamesPerLeaf - 1 < pages ? first + kNamesPerLeaf - 1 : pages;
        std::string names;
        for (int p = first; p <= last; ++p)
            names += "(" + destName(p) + ") [" + ref(pageNumbers[size_t(p) - 1]) + " /XYZ 0 792 null] ";
        int leaf = o.reserve();
        o.set(leaf, "<< /Limits [(" + destName(first) + ") (" + destName(last) + ")] /Names [" + names + "] >>");
        leaves += ref(leaf) + " ";
    }
    o.set(dests, "<< /Kids [" + leaves + "] >>");

    // The outline: a chapter per four pages, each with its sections.
    std::vector<int> chapters;
    // All chapters are reserved before any is written, since each one names the next.
    for (int first = 1; first <= pages; first += 4) chapters.push_back(o.reserve());
    for (size_t k = 0; k < chapters.size(); ++k) {
        int first = 4 * int(k) + 1;
        std::vector<int> sections;
        for (int j = 1; j <= 3 && first + j <= pages; ++j) sections.push_back(o.reserve());
        for (size_t j = 0; j < sections.size(); ++j) {
            std::string item = "<< /Title (Section " + std::to_string(k + 1) + "." + std::to_string(j + 1) +
                               ") /Parent " + ref(chapters[k]) + " /A << /S /GoTo /D (" +
                               destName(first + int(j) + 1) + ") >>";
            if (j > 0) item += " /Prev " + ref(sections[j - 1]);
            if (j + 1 < sections.size()) item += " /Next " + ref(sections[j + 1]);
            o.set(sections[j], item + " >>");
        }
        std::string item = "<< /Title (Chapter " + std::to_string(k + 1) + ") /Parent " + ref(outlines) +
                           " /A << /S /GoTo /D (" + destName(first) + ") >>";
        // A negative /Count marks the chapter as closed, with that many sections hidden. A chapter
        // on the very last page has no sections and leaves these keys out.
        if (!sections.empty())
            item += " /First " + ref(sections.front()) + " /Last " + ref(sections.back()) + " /Count -" +
                    std::to_string(sections.size());
        if (k > 0) item += " /Prev " + ref(chapters[k - 1]);
        if (k + 1 < chapters.size()) item += " /Next " + ref(chapters[k + 1]);
        o.set(chapters[k], item + " >>");
    }
    // Only the chapters are counted, as their sections are closed.
    o.set(outlines, "<< /Type /Outlines /First " + ref(chapters.front()) + " /Last " + ref(chapters.back()) +
                        " /Count " + std::to_string(chapters.size()) + " >>");
    // /Nums counts pages from 0, so its second range starts at index 4, the fifth sheet, and
    // numbers from 1 again.
    o.set(catalog, "<< /Type /Catalog /Pages " + ref(root) + " /Outlines " + ref(outlines) + " /Names << /Dests " +
                       ref(dests) + " >> /PageLabels << /Nums [0 << /S /r >> " + std::to_string(kRomanSheets) +
                       " << /S /D >>] >> /PageMode /UseOutlines >>");
    return pdfWithObjectStreams(o.list, "/Root " + ref(catalog));
}
