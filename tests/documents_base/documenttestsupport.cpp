/*
 * Runs a document view against a simulated controller and screen. A frame sets the host's buttons
 * and nub, samples them through FZScreen and passes the mask to the view's update; what was drawn
 * can then be read back by pixel. The toolkit and callbacks start once, while controls, options
 * and bookmarks are reset before each test.
 */
#include "documenttestsupport.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <fstream>
#include <sstream>

#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgbookmark.h"
#include "pgdocument.h"
#include "pguser.h"
#include "tempfolder.h"
#include "toolkitsetup.h"

const std::string& baseFolder() {
    return testBaseFolder();
}

std::string readBaseFile(const char* name) {
    std::ifstream in(baseFolder() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isLocalTimeNow(const std::string& text) {
    struct tm t;
    memset(&t, 0, sizeof(t));
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &t);
    // strptime accepts fields without leading zeros, so "2024-3-9T14:05:00" parses; the length of
    // 19 turns it down.
    if (!end || *end || text.size() != 19) return false;
    // Lets mktime work out daylight saving; the zero from memset would claim standard time and
    // miss by an hour in summer.
    t.tm_isdst = -1;
    time_t then = mktime(&t);
    double apart = difftime(time(nullptr), then);
    return apart > -60 && apart < 60;
}

void DocumentTest::SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    setUpToolkit();
    FZScreen::setupCallbacks();
}

void DocumentTest::SetUp() {
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGBookmarksManager::clear();
    // Every counter back to 0, so the first press of a test is a fresh one.
    pagrelHostSetController(0, 128, 128);
    FZScreen::readCtrl();
}

void DocumentTest::TearDown() {
    pagrelHostReleaseController();
}

int DocumentTest::frame(PGDocument* doc, unsigned buttons, int x, int y) {
    // The host counts from 0 with the centre at 128, so a nub of 0 becomes 128 and -128 becomes 0.
    pagrelHostSetController(buttons, x + 128, y + 128);
    unsigned mask = static_cast<unsigned>(FZScreen::readCtrl());
    return doc->update(mask);
}

int DocumentTest::tap(PGDocument* doc, unsigned buttons) {
    int r = frame(doc, buttons);
    frame(doc, 0);
    return r;
}

void DocumentTest::draw(PGDocument* doc) {
    FZScreen::startDirectList();
    doc->render();
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
}

uint32_t DocumentTest::pixel(int x, int y) {
    int stride = 0;
    const uint32_t* f = pagrelHostDisplayedFrame(&stride);
    // The fallback has bits above the low 24, so it equals no masked pixel.
    return f ? f[y * stride + x] & 0xffffff : 0xdeadbeef;
}

void DocumentTest::snapshot(const char* name) {
    const char* dir = getenv("PAGREL_SNAPSHOT_DIR");
    if (!dir || !*dir) return;
    std::string path = std::string(dir) + "/" + name + ".png";
    EXPECT_TRUE(pagrelHostSnapshot(path.c_str())) << path;
}

int blended(int value, int alpha, int under) {
    return (value * alpha + under * (255 - alpha)) / 255;
}
