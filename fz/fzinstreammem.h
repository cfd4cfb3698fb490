// Input stream over a block of memory that the caller keeps.
#ifndef PAGREL_FZ_FZINSTREAMMEM_H
#define PAGREL_FZ_FZINSTREAMMEM_H

#include "fzinstream.h"

class FZInputStreamMem : public FZInputStream {
public:
    static FZInputStreamMem* create(char* data, int length);

    int eos() override;
    // -1 once the block is used up.
    int get() override;
    // Copies up to len bytes, never past the end of the block; returns how many were copied.
    int getBlock(char* buf, int len) override;

protected:
    ~FZInputStreamMem() override;

private:
    FZInputStreamMem(char* data, int length);

    char* current;
    int length;
    int position;
};

#endif
