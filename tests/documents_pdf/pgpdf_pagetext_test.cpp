// Reflow takes a page's text up to a bound: a page that shows a million glyphs is reflowed up to
// the bound, its first words whole and in order, and the text then says that the rest is not
// shown; a page within the bound shows all of its text and says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyphpage.h"
#include "outputcapture.h"
#include "pdfpagetext.h"
#include "pdfreflowtext.h"
#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

const std::string kRestNotShown = "The rest of this page's text is not shown";
const long kWordGlyphs = long(std::string(kGlyphWord).size()) + 1;  // the word and its blank

class PDFPageTextTest : public PDFViewTest {
protected:
    // The reflowed text as PGPDFProbe::reflowText gives it, from a fresh view of `bytes`.
    std::string reflowed(const std::string& name, const std::string& bytes) {
        captureStderr();
        bool opened = open(name, bytes);
        bool shown = opened && asTheFrameDoes(view, [this] { view->setReflow(true); });
        stderrText = capturedStderr();
        if (!shown) return opened ? "(given up)" : "(not opened)";
        return PGPDFProbe::reflowText(view);
    }
    std::string stderrText;
};

// The words of `text` up to `end`, which must all be the page's word: their count, or -1.
long wordsBefore(const std::string& text, size_t end) {
    long words = 0;
    for (size_t at = 0; at < end;) {
        size_t next = text.find_first_of(" |", at);
        if (next == std::string::npos || next > end) next = end;
        if (next > at) {
            if (text.compare(at, next - at, kGlyphWord) != 0) return -1;
            ++words;
        }
        at = next + 1;
    }
    return words;
}

// MuPDF grows a text object's run of glyphs 36 at a time, and the sanitizer's realloc copies the
// whole run at each step: a million glyphs in one text object would copy some 200 GB there (five
// minutes a case). Under the sanitizer those cases show a hundred thousand, twice the bound.
#if defined(__SANITIZE_ADDRESS__)
const long kManyGlyphsInOneObject = 100000;
#else
const long kManyGlyphsInOneObject = 1000000;
#endif

struct Case {
    const char* name;
    long glyphs;
    long perObject;  // 0: one text object
    int renderMode;
    bool cut;
};

TEST_F(PDFPageTextTest, APageOfMoreTextThanTheBoundShowsItsFirstPartAndSaysTheRestIsNotShown) {
    const long bound = kMaxPageChars;
    ASSERT_EQ(0, bound % kWordGlyphs) << "the cases count whole words up to the bound";
    const std::vector<Case> cases = {
        {"glyphs far past the bound in one text object", kManyGlyphsInOneObject, 0, 0, true},
        // The bound falls inside a text object of seventy glyphs.
        {"a million glyphs in text objects of a line each", 1000000, 70, 0, true},
        {"glyphs far past the bound of invisible text", kManyGlyphsInOneObject, 0, 3, true},
        {"the bound exactly", bound, 0, 0, false},
        {"one glyph past the bound", bound + 1, 0, 0, true},
        {"one glyph past the bound in a text object of its own", bound + 1, bound, 0, true},
        {"a page of small print", 20000, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = glyphPagePdf(c.glyphs, c.perObject, c.renderMode);
        EXPECT_LT(pdf.size(), 16000u) << "small on disk";
        const std::string text = reflowed("glyphs.pdf", pdf);
        const size_t notice = text.rfind(kRestNotShown);
        const long taken = std::min(c.glyphs, bound);
        if (c.cut) {
            ASSERT_NE(std::string::npos, notice) << text.substr(text.size() > 200 ? text.size() - 200 : 0);
            // The notice ends the text, a paragraph of its own after an empty one.
            EXPECT_EQ(text.size(), notice + kRestNotShown.size());
            ASSERT_GE(notice, 2u);
            EXPECT_EQ("||", text.substr(notice - 2, 2));
            EXPECT_NE(std::string::npos, stderrText.find("warnRF: page 1 has more text than reflow takes"));
            EXPECT_EQ(taken / kWordGlyphs, wordsBefore(text, notice - 2));
        } else {
            EXPECT_EQ(std::string::npos, notice);
            EXPECT_EQ(std::string::npos, stderrText.find("warnRF"));
            EXPECT_EQ(taken / kWordGlyphs, wordsBefore(text, text.size()));
        }
        view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
}

// A page within the bound of characters whose reflowed text still passes the bound of the
// reflowed text: one-letter lines of a listing, each set in as far as a listing line goes.
TEST_F(PDFPageTextTest, AReflowedTextPastItsOwnBoundSaysTheRestIsNotShown) {
    const int lines = 40000;
    ASSERT_LT(lines, kMaxPageChars);
    std::string content = "BT /F1 10 Tf 12 TL 20 800 Td\n";
    for (int i = 0; i < lines; ++i) content += i % 2 ? "(b) Tj -96 -12 Td\n" : "(a) Tj 96 -12 Td\n";
    content += "ET\n";
    const std::string courier = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>";
    const std::string text = reflowed("listing.pdf", deflatedPagePdf(content, courier));
    ASSERT_GT(lines * 20, int(kMaxReflowUnits)) << "the lines pass the reflowed text's bound";
    const size_t notice = text.rfind(kRestNotShown);
    ASSERT_NE(std::string::npos, notice);
    EXPECT_EQ(text.size(), notice + kRestNotShown.size());
    // Its lines come in order up to where the text was cut.
    const std::string start = text.substr(0, 40);
    EXPECT_EQ(std::string::npos, start.find_first_not_of(" ab|")) << start;
    EXPECT_NE(std::string::npos, start.find("a|")) << start;
}

}  // namespace
