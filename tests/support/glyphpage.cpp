/*
 * Writes a page's content stream as a long run of identical show-text operators, deflates it and
 * wraps it in a four-object PDF. The text builder keeps count of words and lines so that each new
 * text object, and the heading, lands below what came before.
 */
#include "glyphpage.h"

#include <zlib.h>

#include <algorithm>

#include "pdfwriter.h"

namespace {

std::string deflated(const std::string& data) {
    // compressBound gives room for the worst case; compress2 then sets `size` to the bytes
    // written, and the string is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
              9);
    out.resize(size);
    return out;
}

}  // namespace

std::string glyphPagePdf(long glyphs, long perObject, int renderMode, const std::string& heading) {
    const std::string word = std::string(kGlyphWord) + " ";
    const long perWord = long(word.size());
    const std::string begin = "BT /F1 6 Tf 8 TL " + std::to_string(renderMode) + " Tr 20 800 Td\n";
    std::string content = begin;
    long inObject = 0, inLine = 0, lines = 0;
    for (long shown = 0; shown < glyphs; shown += perWord) {
        // The check comes before a word is added, so objects hold whole words: a `perObject` of 25
        // ends each at 30.
        if (perObject > 0 && inObject >= perObject) {
            // The next object goes on a line below the last one: the lines the last one took are
            // moved over, the same bytes for objects of whole lines, which deflate to nothing.
            lines += inLine > 0;
            content += "ET 1 0 0 1 0 " + std::to_string(-8 * lines) + " cm\n" + begin;
            inObject = inLine = lines = 0;
        }
        // For 25 glyphs the third word is cut to "abcde".
        content += "(" + word.substr(0, size_t(std::min(perWord, glyphs - shown))) + ") Tj";
        inObject += perWord;
        if (++inLine == 7) {
            content += " T*";
            inLine = 0;
            ++lines;
        }
        content += "\n";
    }
    content += "ET\n";
    if (!heading.empty()) {
        // A part-filled line counts as a line. `lines` covers the last object only, as the earlier
        // shifts still apply: 150 glyphs in one object make 3 lines and put the heading at 746.
        lines += inLine > 0;
        content += "BT /F1 12 Tf 20 " + std::to_string(800 - 8 * lines - 30) + " Td (" + heading + ") Tj ET\n";
    }
    return deflatedPagePdf(content, "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                    "/Encoding /WinAnsiEncoding >> >>");
}

std::string deflatedPagePdf(const std::string& content, const std::string& resources) {
    const std::string data = deflated(content);
    // The references rely on list order: catalog 1, page tree 2, page 3, content 4.
    return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << " +
                               resources + " >> >>",
                           "<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data +
                               "\nendstream"},
                          "/Root 1 0 R");
}
