// Input stream over a block of memory that the caller keeps.
#ifndef PAGREL_FZ_FZINSTREAMMEM_H
#define PAGREL_FZ_FZINSTREAMMEM_H

#include "fzinstream.h"

class FZInputStreamMem : public FZInputStream {
public:
    static FZInputStreamMem* create(char* data, int length);

    int eos() override;
    int get() override;
    // Copies exactly len bytes: the caller asks only for bytes that exist.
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
