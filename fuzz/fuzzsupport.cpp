/*
 * Gives each fuzz run a private folder, writes inputs into it and cuts raw bytes into values. The
 * folder is made on first request, and later calls return the same string, so file writes and
 * preference loads share one place.
 */
#include "fuzzsupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>

#include "fzscreen.h"
#include "pguser.h"

namespace fs = std::filesystem;

void fuzzFailed(const char* file, int line, const char* what) {
    fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    abort();
}

const std::string& fuzzBaseFolder() {
    static std::string folder;
    if (folder.empty()) {
        setenv("PAGREL_HEADLESS", "1", 1);
        std::string pattern = (fs::temp_directory_path() / "pagrel-fuzz-XXXXXX").string();
        if (!mkdtemp(&pattern[0])) abort();
        folder = pattern;
        std::string program = folder + "/EBOOT.PBP";
        char* argv[] = {&program[0], nullptr};
        // The folder path must be complete first, because the program path handed over here is
        // built from it.
        FZScreen::open(1, argv);
        PGUser::setDefaultControls();
        PGUser::setDefaultOptions();
        atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
    }
    return folder;
}

std::string fuzzFile(const char* name, const uint8_t* data, size_t size) {
    std::string path = fuzzBaseFolder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    // Empty input skips fwrite and leaves an empty file.
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    return path;
}

std::string FuzzInput::bytes(size_t count) {
    if (count > size) count = size;
    std::string out(reinterpret_cast<const char*>(data), count);
    data += count;
    size -= count;
    return out;
}

int FuzzInput::number() {
    std::string b = bytes(4);
    // Short input is zero-padded: bytes 01 02 alone give 513 on a little-endian machine.
    b.resize(4, 0);
    int32_t v;
    memcpy(&v, b.data(), 4);
    return v;
}
