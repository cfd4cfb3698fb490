// Hand-run: lists the hyphenated line ends of a text laid out as the text view lays it out by default
// (built-in font at 11 px, 480-pixel page, 8-pixel border): "left-|right" per break.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "resources.h"
#include "textlayout.h"
#include "fzscreen.h"

// Flows the text paragraph by paragraph, measures each line again to learn whether it ends in a
// hyphen, and widens such a break to the letters on both sides. The halves go to standard output
// as UTF-8 and the totals to standard error, so the list can be redirected alone.
static std::string utf8(const unsigned short* a, const unsigned short* b) {
    std::string s;
    for (const unsigned short* p = a; p < b; p++) {
        unsigned c = *p;
        if (c < 0x80) s += (char)c;
        else if (c < 0x800) { s += (char)(0xC0 | (c >> 6)); s += (char)(0x80 | (c & 0x3F)); }
        else { s += (char)(0xE0 | (c >> 12)); s += (char)(0x80 | ((c >> 6) & 0x3F)); s += (char)(0x80 | (c & 0x3F)); }
    }
    return s;
}
// A rough test: everything from 0xC0 up counts, Cyrillic as well as signs such as the em dash,
// while digits and apostrophes end a word.
static bool letter(unsigned short u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0xC0; }

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s TEXT DICTIONARY_FOLDER [PAGES]\n", argv[0]);
        return 2;
    }
    FZScreen::setBaseFolder("/tmp/hyphenreport/x");
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    int count = 0;
    char* data = readUpTo(f, 1 << 22, count);
    fclose(f);
    int pages = argc > 3 ? atoi(argv[3]) : 1000;
    LTextLayout layout(nullptr);
#ifndef PAGREL_OLD_ENGINE
    // With PAGREL_OLD_ENGINE the folder argument is still required but goes unused.
    layout.setDictionaryFolder(argv[2]);
#endif
    layout.setText(data, count, (char*)"UTF-8");
    layout.setFontMemory((char*)res_txtfont, size_res_txtfont, 11, (char*)"CP1251");
    // The code takes 10 pixels a side, so lines are 480 - 20 = 460 wide.
    int width = 480 - 2 * 10;  // the default border
    int breaks = 0, lines = 0;
    // The limit of 17 lines a page is tested between paragraphs, so the last paragraph is finished
    // even beyond it.
    for (int pi = 0; pi < (int)layout.paragraphs.size() && lines < pages * 17; pi++) {
        LTextParagraph& para = layout.paragraphs[pi];
        para.flow(width, layout.format);
        for (size_t li = 0; li < para.lines.size(); li++, lines++) {
            unsigned short* end; int used, h, spaces; bool hyphen;
            // The first line is 16 narrower for its indent; these widths must match the flow's, or
            // the ends found here would not be its line ends.
            LTextLine::mesure(li == 0 ? width - 16 : width, para.lines[li].text, layout.format, end, used, h, spaces, hyphen);
            if (!hyphen) continue;
            const unsigned short* a = end; while (a > para.lines[li].text && letter(a[-1])) a--;
            const unsigned short* b = end; while (*b && letter(*b)) b++;
            printf("%s-|%s\n", utf8(a, end).c_str(), utf8(end, b).c_str());
            breaks++;
        }
    }
    fprintf(stderr, "%d lines, %d hyphenated\n", lines, breaks);
}
