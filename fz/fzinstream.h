// A small byte source.
#ifndef PAGREL_FZ_FZINSTREAM_H
#define PAGREL_FZ_FZINSTREAM_H

#include "fzrefcount.h"

class FZInputStream : public FZRefCounted {
public:
    // True when no more bytes can be read.
    virtual int eos() = 0;
    // The next byte as a signed 8-bit value.
    virtual int get() = 0;
    // Copies up to len bytes; returns how many were copied.
    virtual int getBlock(char* buf, int len) = 0;
};

#endif
