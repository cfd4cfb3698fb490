// Small PNG files made in memory for the image tests, and a stream that reads them back.
#ifndef PAGREL_TESTS_IMAGES_PNGFIXTURE_H
#define PAGREL_TESTS_IMAGES_PNGFIXTURE_H

#include <string.h>

#include <vector>

#include "fzinstream.h"

// What a fixture file holds; encodePng packs and compresses it.
struct PngPicture {
    int width;
    int height;
    int colorType;  // PNG_COLOR_TYPE_*
    int bitDepth;
    // Samples row by row, one value per sample (up to 65535 for 16-bit), packed by the encoder.
    std::vector<unsigned> samples;
    std::vector<unsigned> palette;        // 0xBBGGRR per entry, colour type 3 only
    std::vector<unsigned char> trnsAlpha;  // transparency chunk, colour type 3 only
    bool interlaced = false;
};

std::vector<unsigned char> encodePng(const PngPicture& picture);

// Offsets of a chunk's length field, or -1; the data follows 8 bytes later.
long findChunk(const std::vector<unsigned char>& png, const char* type);
// Recomputes a chunk's CRC after its data was changed on purpose.
void fixChunkCrc(std::vector<unsigned char>& png, long chunk);

// A stream over bytes the test owns; it never reads past them and counts the reads.
class BytesStream : public FZInputStream {
public:
    static BytesStream* create(const std::vector<unsigned char>& bytes) {
        return new BytesStream(bytes);
    }
    int eos() override { return position >= bytes.size(); }
    int get() override { return eos() ? -1 : static_cast<signed char>(bytes[position++]); }
    int getBlock(char* buf, int len) override {
        ++blockReads;
        size_t n = len < 0 ? 0 : static_cast<size_t>(len);
        if (n > bytes.size() - position) n = bytes.size() - position;
        if (n > 0) memcpy(buf, bytes.data() + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int blockReads = 0;

private:
    explicit BytesStream(const std::vector<unsigned char>& b) : bytes(b) {}
    std::vector<unsigned char> bytes;
    size_t position = 0;
};

#endif
