#include "tempfolder.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

namespace {

std::string folder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

const std::string& privateTempFolder() {
    if (!folder.empty()) return folder;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pagrel-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        perror(pattern.c_str());
        abort();
    }
    folder = name.data();
    atexit(removeFolder);
    return folder;
}
