// A pixel buffer in main memory, with an optional palette; made empty or decoded from a PNG.
#ifndef PAGREL_FZ_FZIMAGE_H
#define PAGREL_FZ_FZIMAGE_H

#include "fzrefcount.h"

class FZInputStream;

class FZImage : public FZRefCounted {
public:
    enum Format {
        rgba32 = 0,       // R, G, B, A
        rgb32 = 1,        // R, G, B, ignored
        rgb24 = 2,        // R, G, B
        greyAlpha16 = 3,  // grey, alpha
        format4 = 4,      // reserved, 2 bytes
        indexed8 = 5,     // palette index, or grey level without a palette
    };

    // Pixels and palette are 16-byte aligned and zeroed. Null when the size overflows or the
    // memory cannot be had, so no caller ever writes through a null buffer.
    static FZImage* createEmpty(unsigned width, unsigned height, unsigned clutSize, Format format);
    // Null for a short stream, a wrong signature, a corrupt image or an unsupported colour type.
    static FZImage* createFromPNG(FZInputStream* in);

    static int bytesPerPixel(Format format);

    int getBytesPerPixel() const { return bytesPerPixel(format); }
    Format getFormat() const { return format; }
    void getDimensions(unsigned& w, unsigned& h) const {
        w = width;
        h = height;
    }
    unsigned char* getData() { return data; }
    // Entries are 0xAABBGGRR.
    unsigned int* getCLUT() { return clut; }
    int getCLUTSize() const { return clutSize; }

    // Rearranges the pixels in place into blocks of blockBytes bytes by blockRows rows, blocks in
    // row order. Leaves the pixels as they are when the image does not divide into whole blocks.
    void swizzle(int blockBytes, int blockRows);

protected:
    ~FZImage() override;

private:
    FZImage(unsigned width, unsigned height, Format format);

    unsigned char* data;
    unsigned int* clut;
    int clutSize;
    unsigned width;
    unsigned height;
    Format format;
};

#endif
