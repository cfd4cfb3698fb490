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
    // Past the end there is no byte to give; -1 is what a file stream gives there too.
    if (position >= length) return -1;
    signed char c = static_cast<signed char>(*current);
    ++current;
    ++position;
    return c;
}

int FZInputStreamMem::getBlock(char* buf, int len) {
    // A negative length would walk backwards through the block.
    if (len <= 0) return 0;
    // A decoder reading a short or truncated block asks for more than it holds.
    int left = position < length ? length - position : 0;
    if (len > left) len = left;
    if (len == 0) return 0;
    memcpy(buf, current, len);
    current += len;
    position += len;
    return len;
}
