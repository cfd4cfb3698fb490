#include "pgplaintext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

bool PGPlainText::isMarkup(const std::string& path, const char* data, int count) {
    auto endsWithNoCase = [&path](const char* suffix) {
        size_t n = strlen(suffix);
        if (path.size() < n) return false;
        for (size_t i = 0; i < n; i++) {
            char c = path[path.size() - n + i];
            if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
            if (c != suffix[i]) return false;
        }
        return true;
    };
    if (endsWithNoCase("html") || endsWithNoCase("htm")) return true;
    for (int at = 0; at <= 3; at++)
        if (at + 5 <= count && memcmp(data + at, "<?xml", 5) == 0) return true;
    return false;
}

PGPlainText* PGPlainText::create(std::string& path, std::string* failure) {
    PGPlainText* view = new (std::nothrow) PGPlainText();
    if (!view) return nullptr;
    if (!view->open(path, "FIX PLAIN TEXT TITLES", failure)) {
        view->release();
        return nullptr;
    }
    return view;
}

char* PGPlainText::readFile(const std::string& path, int& length, bool& markup) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    int count = 0;
    char* buffer = readUpTo(f, kMaxBytes, count);
    fclose(f);
    if (!buffer) return nullptr;
    length = count;
    markup = isMarkup(path, buffer, count);
    return buffer;
}

void PGPlainText::getType(std::string& type) {
    type = "Plain text";
}
