// Pictures and comic pages decoded once, reduced to fit the picture budget, kept while the view
// stays; pictures that declare more than can be decoded say so before anything is decoded; the
// orientation a photograph's Exif data gives is honoured, and a turned picture is fitted again.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "mudocfixtures.h"
#include "mudocprobe.h"
#include "pdffixtures.h"
#include "pdfpicture.h"
#include "pgformat.h"
#include "pgpdf.h"
#include "pgpdfpool.h"
#include "pguser.h"
#include "toolkitsetup.h"
#include "zipwriter.h"

namespace {

const unsigned kBackground = 0x00336699;
// 0xRRGGBB as the page image holds it (0xBBGGRR).
unsigned shown(unsigned rgb) {
    return ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16);
}
const unsigned kRed = 0xff0000, kBlue = 0x0000ff;

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpToolkit();
        PGUser::options.pdfBGColor = int(kBackground);
    }
    void TearDown() override {
        if (view) view->release();
        view = nullptr;
        EXPECT_TRUE(alloc_allocs.empty()) << alloc_allocs.size() << " blocks left";
    }
    PGPDF* open(const std::string& name, const std::string& bytes) {
        if (view) view->release();
        std::string path = writeFixture(name, bytes);
        PGFormatGuess guess = guessFormat(path);
        view = guess.format == PGFormat::None ? nullptr : PGPDF::create(path, guess.mupdfMagic);
        return view;
    }
    unsigned pixel(int x, int y) {
        int stride = 0;
        return drawnFrame(view, stride)[y * stride + x] & 0xffffff;
    }
    // Whether the pixel is near the colour (JPEG's colours are near, not exact).
    bool near(int x, int y, unsigned rgb) {
        unsigned p = pixel(x, y), want = shown(rgb);
        for (int shift = 0; shift < 24; shift += 8) {
            int a = int((p >> shift) & 0xff), b = int((want >> shift) & 0xff);
            if (a - b > 40 || b - a > 40) return false;
        }
        return true;
    }

    PGPDF* view = nullptr;
};

TEST_F(PictureTest, LargePicturesOpenReducedByAWholeFactorWithinTheBudget) {
    std::vector<unsigned char> big = twoHalves(4000, 3000, kRed, kBlue);
    std::vector<unsigned char> wide = twoHalves(5200, 3900, kRed, kBlue);
    std::vector<unsigned char> laced = twoHalves(3000, 2400, kRed, kBlue);
    std::vector<unsigned char> small = twoHalves(300, 200, kRed, kBlue);
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        int width, height, factor;
    } cases[] = {
        {"PNG of 12 million pixels", "big.png", pngOfRgb(4000, 3000, big), 4000, 3000, 2},
        {"JPEG of 20 million pixels, scaled as decoded", "wide.jpg", jpegOfRgb(5200, 3900, wide), 5200, 3900, 4},
        {"interlaced PNG", "laced.png", interlacedPngOfRgb(3000, 2400, laced), 3000, 2400, 2},
        {"small JPEG, whole", "small.jpg", jpegOfRgb(300, 200, small), 300, 200, 1},
        {"small PNG, whole", "small.png", pngOfRgb(300, 200, small), 300, 200, 1},
    };
    // The pixels go before the views open: what the test holds counts as the program's heap,
    // which the engine's budget leaves to it.
    for (std::vector<unsigned char>* rgb : {&big, &wide, &laced, &small}) std::vector<unsigned char>().swap(*rgb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open(c.name, c.bytes));
        EXPECT_FALSE(PGPDFProbe::pageError(view)) << PGPDFProbe::errorText(view);
        const PDFPicture* picture = PGPDFProbe::picture(view);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->declaredWidth(), c.width);
        EXPECT_EQ(picture->declaredHeight(), c.height);
        EXPECT_EQ(picture->factor(), c.factor);
        EXPECT_LE(alloc_allocs.peakBytes(), kPoolBudget);
        // As tall as the screen, the band at the top, red on the left, blue on the right.
        int width = int(PGPDFProbe::screenWidth(view));
        int left = (480 - width) / 2;
        EXPECT_EQ(int(PGPDFProbe::screenHeight(view) + 0.5f), 272);
        EXPECT_TRUE(near(240, 5, 0));
        EXPECT_TRUE(near(left + width / 4, 200, kRed));
        EXPECT_TRUE(near(left + width * 3 / 4, 200, kBlue));
        EXPECT_EQ(pixel(2, 200), kBackground);
    }
}

TEST_F(PictureTest, APictureDeclaringMoreThanCanBeDecodedSaysSoBeforeDecodingIt) {
    std::vector<unsigned char> progressive = twoHalves(3000, 2000, kRed, kBlue);
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"a PNG of 400 million pixels", "huge.png", pngDeclaring(20000, 20000),
         "Error: the picture is too large (20000 \xd7 20000)"},
        {"a JPEG of 900 million pixels in 750 bytes", "huge.jpg", jpegDeclaring(30000, 30000, 600),
         "Error: the picture is too large (30000 \xd7 30000)"},
        {"a progressive JPEG whose coefficients pass the budget", "prog.jpg",
         jpegOfRgb(3000, 2000, progressive, true), "Error: the picture is too large (3000 \xd7 2000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alloc_allocs.resetPeak();
        ASSERT_TRUE(open(c.name, c.bytes));
        EXPECT_TRUE(PGPDFProbe::pageError(view));
        EXPECT_EQ(PGPDFProbe::errorText(view), c.says);
        // Nothing of the size of the picture was ever made.
        EXPECT_LT(alloc_allocs.peakBytes(), size_t(4) << 20);
        unsigned band = pixel(20, 140);
        EXPECT_GT(band & 0xff, 0xc0u);
        EXPECT_EQ(pixel(20, 20), kBackground);
        // Zoom steps have nothing to decode.
        for (int i = 0; i < 26; ++i) view->setZoomLevel(view->getCurrentZoomLevel() + 1);
        view->updateContent();
        EXPECT_LT(alloc_allocs.peakBytes(), size_t(4) << 20);
    }
    // A comic book page of the same says so on its page alone.
    std::vector<ZipEntry> pages = {{"p1.png", pngPicture(60, 90, kRed)},
                                   {"p2.jpg", jpegDeclaring(30000, 30000, 600)},
                                   {"p3.png", pngPicture(60, 90, kBlue)}};
    ASSERT_TRUE(open("comic.cbz", zipOf(pages)));
    EXPECT_FALSE(PGPDFProbe::pageError(view));
    view->setCurrentPage(2);
    view->updateContent();
    EXPECT_EQ(PGPDFProbe::errorText(view), "Error: the picture is too large (30000 \xd7 30000)");
    view->setCurrentPage(3);
    view->updateContent();
    EXPECT_FALSE(PGPDFProbe::pageError(view));
    EXPECT_TRUE(near(240, 200, kBlue));
}

TEST_F(PictureTest, APictureJustWithinTheBoundTakesTwentySixZoomStepsWithoutDecodingAgain) {
    // 100 million pixels declared in a few hundred bytes: decoded once, an eighth each way as
    // it is decoded, and kept.
    ASSERT_TRUE(open("bound.jpg", jpegDeclaring(10000, 10000, 600)));
    ASSERT_FALSE(PGPDFProbe::pageError(view)) << PGPDFProbe::errorText(view);
    const PDFPicture* picture = PGPDFProbe::picture(view);
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->factor(), 6);
    alloc_allocs.resetPeak();
    size_t before = alloc_allocs.bytes();
    for (int i = 0; i < 26; ++i) {
        view->setZoomLevel(view->getCurrentZoomLevel() + 1);
        view->updateContent();
        for (int p = 0; p < 3; ++p) view->pan(127, 127);
    }
    EXPECT_EQ(PGPDFProbe::picture(view), picture) << "the decoded picture stays while the view does";
    // Each step draws from it: no decode's worth of memory is taken again.
    EXPECT_LT(alloc_allocs.peakBytes() - before, PDFPicture::kBudget / 2);
}

TEST_F(PictureTest, PanningAndZoomingDrawFromTheDecodedPictureKeptWhileThePageStays) {
    std::string png;
    {
        std::vector<unsigned char> big = twoHalves(4000, 3000, kRed, kBlue);
        png = pngOfRgb(4000, 3000, big);
    }
    ASSERT_TRUE(open("big.png", png));
    const PDFPicture* picture = PGPDFProbe::picture(view);
    ASSERT_NE(picture, nullptr);
    for (int i = 0; i < 10; ++i) view->setZoomLevel(view->getCurrentZoomLevel() + 1);
    view->updateContent();
    alloc_allocs.resetPeak();
    size_t before = alloc_allocs.bytes();
    for (int i = 0; i < 20; ++i) view->pan(127, 60);
    EXPECT_EQ(PGPDFProbe::picture(view), picture);
    EXPECT_LT(alloc_allocs.peakBytes() - before, PDFPicture::kBudget / 2);
    // Zoomed to the right half, the picture is blue.
    for (int i = 0; i < 200; ++i) view->screenRight();
    EXPECT_TRUE(near(240, 136, kBlue));
}

TEST_F(PictureTest, AnExifOrientationTurnsThePictureAsTheCameraHeldIt) {
    // Stored: a black band at the top, red on the left, blue on the right, 60 x 40.
    std::vector<unsigned char> rows = twoHalves(60, 40, kRed, kBlue);
    std::string jpeg = jpegOfRgb(60, 40, rows);
    struct Case {
        int orientation;
        bool upright;  // shown 60 wide and 40 high, or turned, 40 x 60
        // The colours at the middles of the shown picture's quarters: upper left, upper right,
        // lower left, lower right; and where the band went, as a place in the picture in
        // hundredths across and down.
        unsigned quarters[4];
        int bandX, bandY;
    } cases[] = {
        {1, true, {kRed, kBlue, kRed, kBlue}, 50, 3},
        {3, true, {kBlue, kRed, kBlue, kRed}, 50, 97},
        {6, false, {kRed, kRed, kBlue, kBlue}, 97, 50},
        {8, false, {kBlue, kBlue, kRed, kRed}, 3, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        ASSERT_TRUE(open("photo.jpg", withExifOrientation(jpeg, c.orientation)));
        float w = PGPDFProbe::screenWidth(view), h = PGPDFProbe::screenHeight(view);
        EXPECT_EQ(w > h, c.upright) << w << " x " << h;
        int left = int((480 - w) / 2);
        auto at = [&](int across, int down) { return near(left + int(w) * across / 100, 271 * down / 100, 0); };
        auto quarter = [&](int across, int down, unsigned rgb) {
            return near(left + int(w) * across / 100, 271 * down / 100, rgb);
        };
        EXPECT_TRUE(quarter(25, 25, c.quarters[0]));
        EXPECT_TRUE(quarter(75, 25, c.quarters[1]));
        EXPECT_TRUE(quarter(25, 75, c.quarters[2]));
        EXPECT_TRUE(quarter(75, 75, c.quarters[3]));
        EXPECT_TRUE(at(c.bandX, c.bandY)) << "the band";
    }
}

TEST_F(PictureTest, ATurnedPictureIsFittedAgain) {
    // 600 x 300 pixels, twice as wide as high.
    std::vector<unsigned char> rows = twoHalves(600, 300, kRed, kBlue);
    ASSERT_TRUE(open("wide.png", pngOfRgb(600, 300, rows)));
    EXPECT_NEAR(PGPDFProbe::screenHeight(view), 272, 1);
    EXPECT_NEAR(PGPDFProbe::screenWidth(view), 544, 1);
    for (int turn : {1, 2, 3, 0}) {
        SCOPED_TRACE(turn);
        view->setRotation(turn);
        view->updateContent();
        // Turned a quarter it is 300 wide and 600 high: fitted to the screen's height again.
        EXPECT_NEAR(PGPDFProbe::screenHeight(view), 272, 1);
        EXPECT_NEAR(PGPDFProbe::screenWidth(view), turn % 2 ? 136 : 544, 1);
    }
}

}  // namespace
