// Copying cached glyphs into the 8-bit page, opaque and kept inside the page.
#include "textlayout.h"

#include <string.h>

unsigned char monoExpandTable[256][8];

namespace {

bool monoExpandTableBuilt = false;

void buildMonoExpandTable() {
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 8; j++) monoExpandTable[i][j] = (i & (0x80 >> j)) ? 0xff : 0x00;
    monoExpandTableBuilt = true;
}

const unsigned char* sourceRow(const FT_Bitmap& b, int r) {
    int stride = b.pitch < 0 ? -b.pitch : b.pitch;
    return b.buffer + (b.pitch < 0 ? (int)b.rows - 1 - r : r) * stride;
}

// Copies `count` pixels, or keeps the darker of each pair when drawing `over`.
inline void put(unsigned char* dest, const unsigned char* src, int count, bool over) {
    if (!over) {
        memcpy(dest, src, count);
        return;
    }
    for (int i = 0; i < count; i++)
        if (src[i] > dest[i]) dest[i] = src[i];
}

// Writes `count` pixels of `src` at column `x` of a row of `pitch` pixels, dropping those
// outside the row.
void putClipped(unsigned char* row, int pitch, int x, const unsigned char* src, int count, bool over) {
    int from = x < 0 ? -x : 0;
    int to = x + count > pitch ? pitch - x : count;
    if (from < to) put(row + (x + from), src + from, to - from, over);
}

}  // namespace

void drawBitmap(unsigned char* pen, int pitch, LBitmap& glyph, const LClip* clip) {
    if (!monoExpandTableBuilt) buildMonoExpandTable();
    const FT_Bitmap& b = glyph.bitmap;
    bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && b.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    if (!b.buffer) return;
    int rows = (int)b.rows;
    int rowBytes = b.pitch < 0 ? -b.pitch : b.pitch;

    if (!clip) {
        unsigned char* dest = pen + glyph.left - glyph.top * pitch;
        for (int r = 0; r < rows; r++, dest += pitch) {
            const unsigned char* src = sourceRow(b, r);
            if (mono)
                for (int k = 0; k < rowBytes; k++) put(dest + 8 * k, monoExpandTable[src[k]], 8, glyph.over);
            else
                put(dest, src, (int)b.width, glyph.over);
        }
        return;
    }

    if (pitch <= 0 || !clip->page) return;
    // Column of the pen within the baseline row; may lie left of the page or past its end.
    // Columns and rows are reckoned in 64 bits: glyph offsets and pens of any value must
    // neither wrap (a long has 32 bits on some targets) nor form a pointer outside the page.
    long long penColumn = (long long)(pen - clip->page) - (long long)clip->baseline * pitch;
    long long x0 = penColumn + glyph.left;
    if (x0 >= pitch || x0 + (mono ? 8LL * rowBytes : (long long)b.width) <= 0) return;
    int x = (int)x0;
    for (int r = 0; r < rows; r++) {
        long long y = (long long)clip->baseline - glyph.top + r;
        if (y < 0) continue;
        if (y >= clip->rows) break;
        unsigned char* row = clip->page + (size_t)y * pitch;
        const unsigned char* src = sourceRow(b, r);
        if (!mono) {
            putClipped(row, pitch, x, src, (int)b.width, glyph.over);
            continue;
        }
        for (int k = 0; k < rowBytes; k++) {
            int column = x + 8 * k;
            if (column >= pitch) break;
            if (column >= 0 && column + 8 <= pitch)
                put(row + column, monoExpandTable[src[k]], 8, glyph.over);
            else
                putClipped(row, pitch, column, monoExpandTable[src[k]], 8, glyph.over);
        }
    }
}
