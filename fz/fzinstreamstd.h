// Input stream over a file opened by path.
#ifndef PAGREL_FZ_FZINSTREAMSTD_H
#define PAGREL_FZ_FZINSTREAMSTD_H

#include <stdio.h>

#include "fzinstream.h"

// Copies at most count - 1 bytes and a terminator; returns the bytes written, terminator included
// (0 for a count below 1, when nothing is written).
int mystrncpy(const char* src, char* dst, int count);

class FZInputStreamStd : public FZInputStream {
public:
    // Null when the file cannot be opened.
    static FZInputStreamStd* create(const char* path);

    int eos() override;
    int get() override;
    int getBlock(char* buf, int len) override;

protected:
    ~FZInputStreamStd() override;

private:
    FZInputStreamStd();

    FILE* file;
};

#endif
