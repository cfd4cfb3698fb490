#include "fzinstreamstd.h"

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
    char name[4096];
    mystrncpy(path, name, sizeof(name));
    for (char* p = name; *p; ++p) {
        if (*p == '\\') *p = '/';
    }
    stream->file = fopen(name, "r");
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
