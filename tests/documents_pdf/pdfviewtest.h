// What the PDF view's tests share: the colours of their fixtures, the page image as it reaches
// the screen, and a fixture that opens one view at a time and checks that closing it leaves the
// engine's memory empty.
#ifndef PAGREL_TESTS_PDFVIEWTEST_H
#define PAGREL_TESTS_PDFVIEWTEST_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "pdffixtures.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"

namespace {

const std::string kRedSquare = "1 0 0 rg 50 50 20 20 re f";
const unsigned kBackground = 0x00336699;
const unsigned kRed = 0x0000ff, kWhite = 0xffffff, kBlue = 0xff0000;

// The view's page image as it reaches the screen, without the alpha byte.
struct Frame {
    const uint32_t* pixels;
    int stride;
    unsigned at(int x, int y) const { return pixels[y * stride + x] & 0xffffff; }
    // The extent of the pixels that are not background along a row or a column.
    int pageWidthOnRow(int y) const {
        int n = 0;
        for (int x = 0; x < 480; ++x) n += at(x, y) != kBackground;
        return n;
    }
    int pageHeightOnColumn(int x) const {
        int n = 0;
        for (int y = 0; y < 272; ++y) n += at(x, y) != kBackground;
        return n;
    }
};

inline Frame draw(PGPDF* view) {
    Frame f;
    f.pixels = drawnFrame(view, f.stride);
    return f;
}

inline std::string singlePage(float w, float h, const std::string& content, const std::string& extra = "") {
    return pdfWithPages({{w, h, content, extra}});
}

class PDFViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        PGUser::options.pdfBGColor = int(kBackground);
        // As a user.xml written before these options has them: documents open at 100 % and
        // screen moves stay on their page. Tests of the options set them.
        PGUser::options.pdfOpeningZoom = PGUser::kOpenActualSize;
        PGUser::options.pdfContinuous = false;
        ASSERT_TRUE(alloc_allocs.empty());
    }
    void TearDown() override {
        if (view) view->release();
        view = nullptr;
        // Everything the engine held for the document is gone with the view.
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    // The bytes go before the view opens: the engine's room is what the heap has left.
    PGPDF* open(const std::string& name, std::string bytes) {
        std::string path = writeFixture(name, bytes);
        std::string().swap(bytes);
        view = PGPDF::create(path);
        return view;
    }
    // Runs the deferred load the way the view base does at the next frame.
    int nextFrame() { return view->updateContent(); }

    PGPDF* view = nullptr;
};

}  // namespace

#endif
