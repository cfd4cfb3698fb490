// The glyphs of the on-screen keyboard: every character its keys type (Latin with its accented
// letters, Cyrillic, Greek, digits and signs) and the signs it labels keys with, pre-rendered at
// build time into one coverage atlas, which the interface font's 256 codes cannot hold. Drawn
// like the toolkit's text: one sprite a glyph, tinted by the ambient colour.
#ifndef PAGREL_UI_PGKEYGLYPHS_H
#define PAGREL_UI_PGKEYGLYPHS_H

#include "fzrefcount.h"

class FZTexture;

class PGKeyGlyphs : public FZRefCounted {
public:
    // From the built-in atlas; null when the memory for its texture cannot be had.
    static PGKeyGlyphs* create();

    // The distance from one line's top to the next's, in pixels.
    int lineHeight() const { return lineHeightPx; }
    // Whether the atlas has a glyph of its own for the code (others draw as U+FFFD).
    bool has(unsigned code) const;
    int width(unsigned code) const;
    // The width of UTF-8 text on one line.
    int width(const char* utf8) const;
    int width(const char* utf8, int bytes) const;

    // Binds the atlas for the draws that follow.
    void bind();
    // Draws UTF-8 text, the top of its line at y, one draw call for all of it; returns the pen's
    // x after it. `bytes` -1 draws to the end of the string.
    int draw(const char* utf8, int x, int y, int bytes = -1);
    int draw(unsigned code, int x, int y);

    // The atlas's bytes in memory while the glyphs are loaded (texels and palette).
    unsigned textureBytes() const;

protected:
    ~PGKeyGlyphs() override;

private:
    PGKeyGlyphs();
    // The record of the code's glyph, or of U+FFFD.
    const unsigned char* record(unsigned code) const;

    FZTexture* texture;
    const unsigned char* records;
    int count;
    int lineHeightPx;
};

#endif
