/*
 * Sets up the toolkit, packs records into a big-endian PalmDB image, and draws frames whose pixels
 * are read back. shownAt reads the displayed frame, so drawFrame has to come first.
 */
#include "textdocs_support.h"

#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgdocument.h"
#include "toolkitsetup.h"

namespace {

void put16(std::string& s, unsigned v) {
    s += (char)(v >> 8);
    s += (char)v;
}

void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xffff);
}

}  // namespace

const std::string& baseFolder() {
    // A static's initializer runs once, so later calls skip the setup.
    static bool ready = (setUpToolkit(), true);
    (void)ready;
    return testBaseFolder();
}

std::string PalmFile::bytes() const {
    std::string s = (name + std::string(32, '\0')).substr(0, 32);
    s += std::string(28, '\0');
    s += (type + "    ").substr(0, 4);
    s += (creator + "    ").substr(0, 4);
    s += std::string(8, '\0');
    unsigned n = (unsigned)records.size() + 1;
    put16(s, n);
    // Two text records make n 3: record 0 starts at 78 + 24 = 102 and, being 16 bytes long, puts
    // the first text record at 118.
    uint32_t offset = 78 + 8 * n;
    std::string data;
    put16(data, (unsigned)compression);
    put16(data, 0);
    put32(data, textLength);
    put16(data, (unsigned)records.size());
    put16(data, 4096);
    put32(data, 0);
    std::vector<uint32_t> offsets{offset};
    for (const std::string& r : records) {
        offsets.push_back(offset + (uint32_t)data.size());
        data += r;
    }
    for (uint32_t o : offsets) {
        put32(s, o);
        put32(s, 0);
    }
    return s + data;
}

void drawFrame(PGDocument* view) {
    FZScreen::startDirectList();
    view->renderContent();
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
}

uint32_t shownAt(int x, int y) {
    int stride = 0;
    const uint32_t* f = pagrelHostDisplayedFrame(&stride);
    // The fallback has bits above the low 24, so no masked colour can equal it.
    return f ? f[y * stride + x] & 0xffffff : 0xdeadbeef;
}
