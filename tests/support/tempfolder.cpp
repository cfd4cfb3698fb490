/*
 * Makes uniquely named folders with mkdtemp and deletes them with their contents on destruction.
 * One such folder, inside a function-local static, serves as the base folder for the whole
 * process.
 */
#include "tempfolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "fzscreen.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pagrel-test-XXXXXX").string();
    if (!mkdtemp(&pattern[0])) abort();
    dir = pattern;
}

TempFolder::~TempFolder() {
    // With an error_code, a failed removal is reported there instead of thrown out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void TempFolder::folder(const std::string& relative) const {
    fs::create_directories(at(relative));
}

std::string TempFolder::file(const std::string& relative, const std::string& content) const {
    std::string path = at(relative);
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

const std::string& testBaseFolder() {
    static struct Base {
        TempFolder folder;
        // The folder member is already constructed here. Only the path is made up: no EBOOT.PBP is
        // written.
        Base() {
            std::string program = folder.at("EBOOT.PBP");
            char* argv[] = {&program[0], nullptr};
            FZScreen::open(1, argv);
        }
    } base;
    return base.folder.root();
}
