/*
 * Builds a PDF in memory as a list of object bodies, writes it to disk on the first request and
 * hands back the same path afterwards. References between objects are plain numbers worked out
 * from positions in the list, object n sitting at index n - 1, so the order in which objects are
 * appended must agree with that arithmetic.
 */
#include "longbook.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "pdfwriter.h"
#include "tempfolder.h"

namespace {

// The length counts the data alone, not the line break added before endstream.
std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Objects: 1 catalogue, 2 page tree, 3 font, 4 outline root, then a page and its content for
// each page, then per chapter its entry followed by its sections' entries.
std::string book() {
    // The page tree and the outline root start empty to hold numbers 2 and 4, and are filled in
    // once the numbers they refer to are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", ""};
    std::string kids;
    for (int p = 0; p < kLongBookPages; ++p) {
        int page = int(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents " + std::to_string(page + 1) + " 0 R >>");
        // The ' operator moves down by the 13-point leading before it shows its string, so the 45
        // baselines run from 707 down to 135.
        std::string text = "BT /F1 11 Tf 72 720 Td 13 TL";
        for (int line = 0; line < 45; ++line)
            text += " (Line " + std::to_string(line) + " of page " + std::to_string(p + 1) +
                    ": the quick brown fox jumps over the lazy dog.) '";
        objects.push_back(stream(text + " ET"));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kLongBookPages) + " >>";
    // The page count must be a multiple of the chapter count, or the last pages get no outline
    // entry.
    const int pagesPerChapter = kLongBookPages / kLongBookChapters;
    // With 1,000 pages this is 4 + 2,000 + 1 = 2005; chapter 2 follows its 11 predecessors at
    // 2016.
    const int firstEntry = int(objects.size()) + 1;
    const int entriesPerChapter = 1 + pagesPerChapter;
    // Takes a page index from 0; each page uses two objects, so index 10 is object 25.
    auto pageRef = [](int p) { return std::to_string(5 + 2 * p) + " 0 R"; };
    for (int c = 0; c < kLongBookChapters; ++c) {
        int self = firstEntry + c * entriesPerChapter;
        std::string next = c + 1 < kLongBookChapters ? " /Next " + std::to_string(self + entriesPerChapter) + " 0 R" : "";
        if (c > 0) next += " /Prev " + std::to_string(self - entriesPerChapter) + " 0 R";
        objects.push_back("<< /Title (Chapter " + std::to_string(c + 1) + ") /Parent 4 0 R /Dest [" +
                          pageRef(c * pagesPerChapter) + " /Fit] /First " + std::to_string(self + 1) +
                          " 0 R /Last " + std::to_string(self + pagesPerChapter) + " 0 R" + next + " >>");
        for (int s = 0; s < pagesPerChapter; ++s) {
            // Section s is object self + 1 + s, which puts its neighbours at self + s + 2 and self
            // + s.
            std::string sibling = s + 1 < pagesPerChapter ? " /Next " + std::to_string(self + s + 2) + " 0 R" : "";
            if (s > 0) sibling += " /Prev " + std::to_string(self + s) + " 0 R";
            objects.push_back("<< /Title (Section " + std::to_string(s + 1) + ") /Parent " + std::to_string(self) +
                              " 0 R /Dest [" + pageRef(c * pagesPerChapter + s) + " /XYZ 72 700 null]" + sibling +
                              " >>");
        }
    }
    objects[3] = "<< /Type /Outlines /First " + std::to_string(firstEntry) + " 0 R /Last " +
                 std::to_string(firstEntry + (kLongBookChapters - 1) * entriesPerChapter) + " 0 R >>";
    return pdfFromObjects(objects, "/Root 1 0 R");
}

}  // namespace

const std::string& longBookPath() {
    static std::string path;
    if (path.empty()) {
        std::string name = privateTempFolder() + "/book-1000.pdf";
        FILE* f = fopen(name.c_str(), "wb");
        std::string bytes = book();
        // Closing is checked too, since buffered bytes may fail to reach the disk only then.
        if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) abort();
        path = name;
    }
    return path;
}
