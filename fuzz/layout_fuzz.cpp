// The text layout: decoding in each codepage the program offers, laying out with the built-in
// font, paging and moving by lines, and the reading position, with the properties the views
// rely on checked after every step.
#include <stdlib.h>
#include <string.h>

#include "fuzzsupport.h"
#include "fzscreen.h"
#include "resources.h"
#include "textlayout.h"

namespace {

const char* const kCodepages[] = {"UTF-16", "UTF-8", "CP1251", "KOI8-R"};

void checkPosition(LTextLayout& layout) {
    int p = layout.position();
    FUZZ_CHECK(p >= 0 && p <= layout.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzBaseFolder();
    FuzzInput in(data, size);
    char codepage[16];
    strcpy(codepage, kCodepages[in.byte() % 4]);
    int pixelSize = 6 + static_cast<int>(in.byte() % 15);
    int gap = static_cast<int>(in.byte() % 16) - 4;
    int borderByte = in.byte();
    int border = borderByte % 64;
    // The byte's top bits choose the hyphenation, among Debian's own dictionaries: none, two in
    // UTF-8 and one in KOI8-R.
    const char* const hyphenations[] = {"off", "uk", "ru", "en"};
    int opCount = static_cast<int>(in.byte() % 24);
    std::string ops = in.bytes(static_cast<size_t>(opCount));
    if (in.left() > 65536) return 0;

    // As the views hand it over: the bytes and a 0 after them.
    char* text = static_cast<char*>(malloc(in.left() + 1));
    memcpy(text, in.rest(), in.left());
    text[in.left()] = 0;

    LTextLayout layout(nullptr);
    layout.setDictionaryFolder("/usr/share/hyphen");
    layout.setHyphenation(hyphenations[(borderByte / 64) & 3]);
    layout.setText(text, static_cast<int>(in.left()), codepage);
    free(text);
    char fontCodepage[] = "CP1251";
    FUZZ_CHECK(layout.setFontMemory(reinterpret_cast<char*>(res_txtfont), size_res_txtfont, pixelSize, fontCodepage) == 0);
    layout.border = border;
    layout.setLinesGap(gap);
    LSize page{FZScreen::kWidth, FZScreen::kHeight};
    layout.setSize(page);
    layout.draw();
    checkPosition(layout);

    for (unsigned char op : ops) {
        int before = layout.position();
        switch (op % 9) {
            case 0:
                layout.nextPage();
                if (layout.position() < before) {
                    // Only from the last line: the page walk stops there and steps back one line.
                    layout.nextLine();
                    FUZZ_CHECK(layout.position() == before);
                    layout.nextLine();
                    FUZZ_CHECK(layout.position() == before);
                }
                break;
            case 1:
                // At the start of the text the final step forward may leave the first line off
                // the page, so a page back is not always a move back.
                layout.prevPage();
                break;
            case 2:
                layout.nextLine();
                FUZZ_CHECK(layout.position() >= before);
                break;
            case 3:
                layout.prevLine();
                FUZZ_CHECK(layout.position() <= before);
                break;
            case 4: layout.zoomIn(); break;
            case 5: layout.zoomOut(); break;
            case 6: {
                // The line holding an offset starts at or before it.
                int target = (op >> 4) * layout.length / 15;
                layout.setPosition(target);
                FUZZ_CHECK(layout.position() <= target || target < 0);
                break;
            }
            case 7: {
                // Turned a quarter, as the text view lays out a rotated page.
                LSize turned{op & 16 ? 272 : 480, op & 16 ? 480 : 272};
                layout.setSize(turned);
                break;
            }
            default: layout.setPosition(-(op >> 4)); break;
        }
        layout.draw();
        checkPosition(layout);
        // A reading position stored and restored names the same top line.
        int p = layout.position();
        layout.setPosition(p);
        FUZZ_CHECK(layout.position() == p);
    }

    // Paging forward reaches the end of the text: each page moves on until the last line.
    layout.setPosition(0);
    int pages = 0;
    for (;;) {
        int before = layout.position();
        layout.nextPage();
        layout.draw();
        if (layout.position() == before) break;
        FUZZ_CHECK(layout.position() > before);
        FUZZ_CHECK(++pages <= layout.length + 1);
    }
    return 0;
}
