// Cutting decoded text into paragraphs in place, and flowing a paragraph into lines.
#include "textlayout.h"

#include <limits.h>

namespace {

bool isCR(unsigned short u) { return u == 0x000d || u == 0x0d00; }
bool isLF(unsigned short u) { return u == 0x000a || u == 0x0a00; }
bool isTab(unsigned short u) { return u == 0x0009 || u == 0x0900; }
bool isSpace(unsigned short u) { return u == 0x0020 || u == 0x2000; }

// A line at least this long ends its paragraph where it ends, however the next line starts.
const int kLongLine = 160;
const int kIndent = 16;

}  // namespace

unsigned short* LTextParagraph::create(unsigned short* p) {
    text = p;
    // The scan starts one unit after the line mark, which begins one unit before `p`.
    unsigned short* scan = p;
    for (;;) {
        unsigned short* brk = scan;
        for (; *brk != 0 && !isLF(*brk); brk++)
            if (isCR(*brk)) *brk = 0x0020;
        if (*brk == 0) return brk + 1;

        unsigned short* cut = brk;
        if (isCR(brk[1])) {
            brk[1] = 0x0020;
            cut = brk + 1;
        }
        unsigned short* next = cut + 1;
        unsigned short u = *next;
        if (u == 0 || isTab(u) || isSpace(u) || isLF(u) || cut - scan + 1 >= kLongLine) {
            *cut = 0;
            return next;
        }
        scan = cut + 1;
    }
}

void LTextParagraph::flow(int width, LCharFormat* format) {
    lines.clear();
    unsigned short* p = text;
    int lineWidth = width >= INT_MIN + kIndent ? width - kIndent : INT_MIN;
    while (*p != 0) {
        LTextLine line;
        p = line.flow(lineWidth, p, format);
        lines.push_back(line);
        lineWidth = width;
        while (*p == 0x0020 || isSpacingLineFeed(p, p - 1)) p++;
    }
    if (lines.empty()) {
        LTextLine line;
        line.flow(width, text, format);
        lines.push_back(line);
    }
}

int LTextParagraph::getLine(unsigned short* p) {
    int found = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].text <= p)
            found = (int)i;
        else
            break;
    }
    return found;
}
