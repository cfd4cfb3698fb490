#include "logtofile.h"

#include <stdio.h>
#include <string.h>

#include "fzfile.h"
#include "fzscreen.h"

namespace {

void formPath(char* path, size_t size) { snprintf(path, size, "%s/%s", FZScreen::basePath(), "log.txt"); }

void appendLine(const char* path, const char* text) {
    FZFile f;
    if (!f.open(path, FZFile::kAppend)) return;
    f.write(text, strlen(text));
    f.write("\r\n", 2);
}

}  // namespace

void beginLog(const char* firstLine) {
    char path[1024];
    formPath(path, sizeof(path));
    // The old log goes as a name: a file it shares its contents with, or a link leads to, stays.
    if (FZFile::kindOf(path) == FZFile::kRegular) FZFile::remove(path);
    appendLine(path, firstLine);
}

void logtofile(char* text) {
    char path[1024];
    formPath(path, sizeof(path));
    appendLine(path, text);
}

void logtofile(const char* text) {
    logtofile(const_cast<char*>(text));
}
