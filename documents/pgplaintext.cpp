/*
 * Turns the leading bytes of a file into a text view. create() makes the view and passes it to the
 * inherited open(), giving the reference back if that fails or throws. readFile() supplies the
 * bytes together with their count, the file's whole size and whether they are to be treated as
 * markup.
 */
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
    // The bound keeps memcmp within the data: at offset 3 it needs a count of at least 8.
    for (int at = 0; at <= 3; at++)
        if (at + 5 <= count && memcmp(data + at, "<?xml", 5) == 0) return true;
    return false;
}

PGPlainText* PGPlainText::create(std::string& path, std::string* failure) {
    PGPlainText* view = new PGPlainText();
    try {
        if (!view->open(path, nameOfFile(path), failure)) {
            view->release();
            return nullptr;
        }
    } catch (...) {
        view->release();
        throw;
    }
    return view;
}

char* PGPlainText::readFile(const std::string& path, FileBytes& read) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    int count = 0;
    PGLayoutMemoryWatch watch;
    char* buffer = readUpTo(f, kMaxBytes, count);
    long long whole = count;
    // Trying for one more byte tells a file of exactly kMaxBytes, whose whole size is count, from
    // a longer one.
    if (buffer && count == kMaxBytes && fgetc(f) != EOF) {
        // More than is read: how much in all, where the file can tell.
        whole = -1;
        if (fseeko(f, 0, SEEK_END) == 0) {
            off_t end = ftello(f);
            if (end > count) whole = (long long)end;
        }
    }
    fclose(f);
    // A text cut short for want of memory is not shown as if it were the file.
    if (!buffer || watch.ranShort()) {
        // free() accepts null, so this serves both a failed read and a shortened one.
        free(buffer);
        throw std::bad_alloc();
    }
    read.length = count;
    read.whole = whole;
    read.markup = isMarkup(path, buffer, count);
    return buffer;
}

void PGPlainText::getType(std::string& type) {
    type = "Plain text";
}
