#include "textdocs_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgdocument.h"
#include "pglayer.h"
#include "pguser.h"

namespace fs = std::filesystem;

namespace {

std::string makeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pagrel-textdocs-XXXXXX").string();
    if (!mkdtemp(&pattern[0])) abort();
    return pattern;
}

struct Base {
    TempFolder folder;
    Base() {
        std::string program = folder.at("EBOOT.PBP");
        char* argv[] = {&program[0], nullptr};
        FZScreen::open(1, argv);
        PGUser::setDefaultControls();
        PGUser::setDefaultOptions();
        PGLayer::load();
    }
};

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
    static Base base;
    return base.folder.root();
}

TempFolder::TempFolder() : dir(makeTempFolder()) {}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

std::string TempFolder::file(const std::string& name, const std::string& content) const {
    std::string path = at(name);
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string PalmFile::bytes() const {
    std::string s(32, '\0');
    s += std::string(28, '\0');
    s += (type + "    ").substr(0, 4);
    s += (creator + "    ").substr(0, 4);
    s += std::string(8, '\0');
    unsigned n = (unsigned)records.size() + 1;
    put16(s, n);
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
    return f ? f[y * stride + x] & 0xffffff : 0xdeadbeef;
}
