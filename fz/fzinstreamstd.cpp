#include "fzinstreamstd.h"

#include <string.h>

#include <string>

int mystrncpy(const char* src, char* dst, int count) {
    // No room even for the terminator: write nothing.
    if (count < 1) return 0;
    int written = 0;
    while (written < count - 1 && src[written] != 0) {
        dst[written] = src[written];
        ++written;
    }
    dst[written] = 0;
    return written + 1;
}

FZInputStreamStd::FZInputStreamStd() : file(nullptr) {}

FZInputStreamStd::~FZInputStreamStd() {
    if (file) fclose(file);
}

FZInputStreamStd* FZInputStreamStd::create(const char* path) {
    if (!path) return nullptr;
    FZInputStreamStd* stream = new FZInputStreamStd();
    // At most 4095 bytes of the path, as a 4096-byte name buffer would hold, kept off the stack.
    std::string name(path, strnlen(path, 4095));
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    stream->file = fopen(name.c_str(), "r");
    if (!stream->file) {
        stream->release();
        return nullptr;
    }
    return stream;
}

int FZInputStreamStd::eos() {
    // A read error ends the stream too: no more bytes will come, and a reader looping until
    // the end must not spin for ever (a folder opens, but every read of it fails).
    return feof(file) != 0 || ferror(file) != 0;
}

int FZInputStreamStd::get() {
    int c = fgetc(file);
    if (c == EOF) return -1;
    return static_cast<signed char>(c);
}

int FZInputStreamStd::getBlock(char* buf, int len) {
    if (len <= 0) return 0;
    return static_cast<int>(fread(buf, 1, len, file));
}
