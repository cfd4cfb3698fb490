// The 256 character codes of one font at one pixel size, rendered into one texture atlas.
#ifndef PAGREL_FZ_FZFONT_H
#define PAGREL_FZ_FZFONT_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fztexture.h"

// Where one code sits in the atlas and how far it moves the pen, in pixels.
struct FZCharMetrics {
    short x;
    short y;
    short width;
    short height;
    short xoffset;
    short yoffset;
    short xadvance;
};

class FZFont : public FZTexture {
public:
    // The data must stay valid only during the call.
    static FZFont* createFromMemory(unsigned char* data, int size, int pixelSize, bool autohint);
    static FZFont* createFromFile(char* path, int pixelSize, bool autohint);
    // Consumes both the library instance and the face, whatever the outcome.
    static FZFont* createProto(FT_Library& library, FT_Face& face, int pixelSize, bool autohint);

    int getLineHeight() const { return lineHeight; }
    // 256 records, indexed by the byte value of the code.
    FZCharMetrics* getMetrics() { return metrics; }

protected:
    FZFont();
    ~FZFont() override;

private:
    FZCharMetrics* metrics;
    int lineHeight;
};

#endif
