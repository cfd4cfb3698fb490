#include "fzinstreammem.h"

#include <string.h>

FZInputStreamMem::FZInputStreamMem(char* data, int len) : current(data), length(len), position(0) {}

FZInputStreamMem::~FZInputStreamMem() {
    current = nullptr;
}

FZInputStreamMem* FZInputStreamMem::create(char* data, int length) {
    return new FZInputStreamMem(data, length);
}

int FZInputStreamMem::eos() {
    return position >= length;
}

int FZInputStreamMem::get() {
    signed char c = static_cast<signed char>(*current);
    ++current;
    ++position;
    return c;
}

int FZInputStreamMem::getBlock(char* buf, int len) {
    // A negative length would walk backwards through the block.
    if (len <= 0) return 0;
    memcpy(buf, current, len);
    current += len;
    position += len;
    return len;
}
