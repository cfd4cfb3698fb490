#include "choosertestsupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fzscreen.h"
#include "pagrelhost.h"

namespace fs = std::filesystem;

namespace {

std::string makeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pagrel-choosers-XXXXXX").string();
    if (!mkdtemp(&pattern[0])) abort();
    return pattern;
}

struct Base {
    TempTree tree;
    Base() {
        std::string program = tree.at("EBOOT.PBP");
        char* argv[] = {&program[0], nullptr};
        FZScreen::open(1, argv);
    }
};

}  // namespace

const std::string& baseFolder() {
    static Base base;
    return base.tree.root();
}

TempTree::TempTree() : dir(makeTempFolder()) {}

TempTree::~TempTree() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void TempTree::folder(const std::string& relative) const {
    fs::create_directories(at(relative));
}

void TempTree::file(const std::string& relative, const std::string& content) const {
    std::ofstream out(at(relative), std::ios::binary);
    out << content;
}

WorkingFolder::WorkingFolder(const std::string& folder) : previous(fs::current_path().string()) {
    fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
    fs::current_path(previous);
}

void sample(unsigned buttons) {
    pagrelHostSetController(buttons, 128, 128);
    FZScreen::readCtrl();
}
