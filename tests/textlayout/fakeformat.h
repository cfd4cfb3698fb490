// A character format with fixed metrics, for exact geometry: every unit from 32 up is
// `advancePx` pixels wide, a tab four of them, control characters and what is invisible in
// every format (second units of pairs, marks, format controls) nothing; every glyph is a
// solid block of ink `inkRows` tall standing on the baseline, one pixel narrower than its
// advance so that neighbours stay apart. Pens of drawn units are recorded.
#ifndef PAGREL_TESTS_TEXTLAYOUT_FAKEFORMAT_H
#define PAGREL_TESTS_TEXTLAYOUT_FAKEFORMAT_H

#include <string>
#include <vector>

#include "textlayout.h"

class FakeFormat : public LCharFormat {
public:
    struct Drawn {
        unsigned char* pen;
        unsigned short code;
    };

    int advancePx;
    int heightPx;
    int inkRows;
    std::vector<Drawn> drawn;

    FakeFormat(int advance = 10, int height = 15, int ink = 10)
        : advancePx(advance), heightPx(height), inkRows(ink) {
        block.assign((size_t)advance * ink, 255);
        glyph.bitmap.rows = ink;
        glyph.bitmap.width = advance > 1 ? advance - 1 : 1;
        glyph.bitmap.pitch = advance;
        glyph.bitmap.buffer = block.data();
        glyph.bitmap.num_grays = 256;
        glyph.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        glyph.bitmap.palette_mode = 0;
        glyph.bitmap.palette = nullptr;
        glyph.left = 0;
        glyph.top = ink;
    }

    void mesure(unsigned short* text, int& advance, int& height) override {
        height = heightPx + linesGap;
        if (*text == 9)
            advance = 4 * advancePx * 64;
        else
            advance = *text < 32 || invisible(text) ? 0 : advancePx * 64;
    }
    void draw(unsigned char* pen, int pitch, unsigned short* text) override {
        if (*text < 32 || invisible(text)) return;
        drawn.push_back(Drawn{pen, *text});
        if (*text == ' ') return;
        drawBitmap(pen, pitch, glyph, clip.page ? &clip : nullptr);
    }
    void increase() override {}
    void decrease() override {}

private:
    // What takes no room in every format: the second unit of a pair, marks, format controls.
    static bool invisible(const unsigned short* text) {
        int code = codePointAt(text);
        return code == 0 || isInvisible(code) || isCombiningMark(code);
    }

    std::vector<unsigned char> block;
    LBitmap glyph;
};

// UTF-16 units of an ASCII string, with its terminator.
inline std::vector<unsigned short> units(const std::string& s) {
    std::vector<unsigned short> u(s.begin(), s.end());
    for (size_t i = 0; i < u.size(); i++) u[i] = (unsigned char)s[i];
    u.push_back(0);
    return u;
}

#endif
