// PDF pages whose drawings nest: form drawings, patterns and annotation appearances that draw
// with resources of their own. Up to the bound the page shows; past it the page says so instead
// of overflowing the stack, also with the 256 KiB the handheld's main thread has.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "pdfnesting.h"
#include "pdfviewtest.h"
#include "pgpdfprobe.h"

namespace {

std::string formStream(const std::string& content, const std::string& resources) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] " + resources + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Object `first` onwards: `levels` forms, each drawing the next; the last fills the page's top
// left corner with red.
std::vector<std::string> formChain(int first, int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) {
        bool last = i == levels - 1;
        objects.push_back(last ? formStream("1 0 0 rg 0 150 50 50 re f", "")
                               : formStream("/X Do", "/Resources << /XObject << /X " + std::to_string(first + i + 1) +
                                                         " 0 R >> >>"));
    }
    return objects;
}

// Patterns that each hold the next among their resources, as a tiling pattern may.
std::vector<std::string> patternChain(int first, int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) {
        std::string below = i + 1 < levels ? "/Resources << /Pattern << /P " + std::to_string(first + i + 1) + " 0 R >> >>"
                                           : "/Resources << >>";
        std::string content = "0 0 1 rg 0 0 8 8 re f";
        objects.push_back("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 " + below +
                          " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return objects;
}

class NestingTest : public PDFViewTest {};

struct Nesting {
    std::string what;
    std::string pdf;
    bool loads;  // within the bound: no page error
    bool drawn;  // and MuPDF draws it to the innermost form, which it does up to some 90 levels
};

std::vector<Nesting> nestings() {
    std::vector<Nesting> out;
    std::vector<FixturePage> drawn = {{200, 200, "/X Do", "/Resources << /XObject << /X 5 0 R >> >>"}};
    int first = firstObjectAfter(drawn);
    // The page's resources hold the first form, whose resources hold the second...: the last of
    // `levels` forms is kMaxResourceDepth levels below the page's resources at the bound.
    for (int levels : {10, 50, kMaxResourceDepth + 1, kMaxResourceDepth + 2, 10000})
        out.push_back({std::to_string(levels) + " forms", pdfWithPages(drawn, "", formChain(first, levels)),
                       levels <= kMaxResourceDepth + 1, levels <= 50});
    std::vector<FixturePage> patterned = {{200, 200, "/Pattern cs /P scn 0 0 200 200 re f",
                                           "/Resources << /Pattern << /P 5 0 R >> >>"}};
    out.push_back({"10,000 patterns", pdfWithPages(patterned, "", patternChain(first, 10000)), false, false});
    // An annotation's appearance is a form too, walked with the page.
    std::vector<FixturePage> annotated = {{200, 200, "", "/Annots [5 0 R]"}};
    std::vector<std::string> objects = {"<< /Type /Annot /Subtype /Square /Rect [0 0 200 200] /AP << /N 6 0 R >> >>"};
    std::vector<std::string> chain = formChain(first + 1, 10000);
    objects.insert(objects.end(), chain.begin(), chain.end());
    out.push_back({"an appearance of 10,000 forms", pdfWithPages(annotated, "", objects), false, false});
    return out;
}

TEST_F(NestingTest, DrawingsNestedPastTheBoundShowTheErrorInsteadOfOverflowingTheStack) {
    for (const Nesting& n : nestings()) {
        SCOPED_TRACE(n.what);
        ASSERT_TRUE(open("nested.pdf", n.pdf));
        EXPECT_EQ(PGPDFProbe::pageError(view), !n.loads);
        Frame f = draw(view);
        if (n.drawn) {
            EXPECT_EQ(f.at(240 - 100 + 10, 136 - 100 + 10), kRed) << "the innermost drawing is on the page";
        }
        if (!n.loads) {
            EXPECT_NE(std::string(PGPDFProbe::pageImage(view).error()).find("nest more than 100 levels"),
                      std::string::npos);
        }
        view->release();
        view = nullptr;
    }
}

TEST_F(NestingTest, NestedDrawingsLoadAndDrawWithin256KiBOfStack) {
    for (const Nesting& n : nestings()) {
        SCOPED_TRACE(n.what);
        if (sanitizedBuild() && n.loads) continue;
        int status = openAndDrawOn256KiBOfStack(writeFixture("nested.pdf", n.pdf), nullptr);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

}  // namespace
