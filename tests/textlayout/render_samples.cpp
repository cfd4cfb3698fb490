// Renders a page of English and Russian text in every strike of the built-in text font into
// PNG files, for looking at the glyphs: render_samples OUTPUT_FOLDER [FONT_FILE|builtin [SIZE...]]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fzscreen.h"
#include "pngwriter.h"
#include "resources.h"
#include "textlayout.h"

namespace {

// Hex escapes spell the UTF-8 bytes, so the source stays plain ASCII. An escape takes in every hex
// digit that follows it, so a letter from a to f or a digit right after one needs the literal
// closed and reopened between them.
const char kSample[] =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! "
    "\"Quotes\", (brackets) [and] {braces}; 0123456789 - 50% & $7.25 @ #1 *star* ~tilde_ + = ?\n"
    "\n"
    "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 \xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 "
    "\xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 \xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
    "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba \xd0\xb4\xd0\xb0 \xd0\xb2\xd1\x8b\xd0\xbf\xd0\xb5\xd0\xb9 \xd1\x87\xd0\xb0\xd1\x8e. "
    "\xd0\xa8\xd0\xb8\xd1\x80\xd0\xbe\xd0\xba\xd0\xb0\xd1\x8f \xd1\x8d\xd0\xbb\xd0\xb5\xd0\xba\xd1\x82\xd1\x80\xd0\xb8\xd1\x84\xd0\xb8\xd0\xba\xd0\xb0\xd1\x86\xd0\xb8\xd1\x8f "
    "\xd1\x8e\xd0\xb6\xd0\xbd\xd1\x8b\xd1\x85 \xd0\xb3\xd1\x83\xd0\xb1\xd0\xb5\xd1\x80\xd0\xbd\xd0\xb8\xd0\xb9 \xd0\xb4\xd0\xb0\xd1\x81\xd1\x82 "
    "\xd0\xbc\xd0\xbe\xd1\x89\xd0\xbd\xd1\x8b\xd0\xb9 \xd1\x82\xd0\xbe\xd0\xbb\xd1\x87\xd0\xbe\xd0\xba \xd0\xbf\xd0\xbe\xd0\xb4\xd1\x8a\xd1\x91\xd0\xbc\xd1\x83 "
    "\xd1\x81\xd0\xb5\xd0\xbb\xd1\x8c\xd1\x81\xd0\xba\xd0\xbe\xd0\xb3\xd0\xbe \xd1\x85\xd0\xbe\xd0\xb7\xd1\x8f\xd0\xb9\xd1\x81\xd1\x82\xd0\xb2\xd0\xb0.\n"
    "\n"
    "\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x81\xd0\x96\xd0\x97\xd0\x98\xd0\x99\xd0\x9a\xd0\x9b\xd0\x9c\xd0\x9d\xd0\x9e\xd0\x9f"
    "\xd0\xa0\xd0\xa1\xd0\xa2\xd0\xa3\xd0\xa4\xd0\xa5\xd0\xa6\xd0\xa7\xd0\xa8\xd0\xa9\xd0\xaa\xd0\xab\xd0\xac\xd0\xad\xd0\xae\xd0\xaf "
    "\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3\xd0\xb4\xd0\xb5\xd1\x91\xd0\xb6\xd0\xb7\xd0\xb8\xd0\xb9\xd0\xba\xd0\xbb\xd0\xbc\xd0\xbd\xd0\xbe\xd0\xbf"
    "\xd1\x80\xd1\x81\xd1\x82\xd1\x83\xd1\x84\xd1\x85\xd1\x86\xd1\x87\xd1\x88\xd1\x89\xd1\x8a\xd1\x8b\xd1\x8c\xd1\x8d\xd1\x8e\xd1\x8f "
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz \xe2\x80\x94 \xc2\xab\xc2\xbb \xe2\x84\x96 \xe2\x82\xac\n"
    "\n"
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age "
    "of foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season "
    "of Light, it was the season of Darkness.";

// Expects one coverage byte per pixel, width * height of them with no padding between rows.
// Returns what the PNG writer returns, true on success.
bool writePng(const char* path, const unsigned char* page, int width, int height) {
    // The cast comes before the multiplication, so the product is computed in size_t rather than
    // int.
    std::vector<unsigned char> ink(static_cast<size_t>(width) * height);
    // Coverage 0 becomes 255, white paper; 255 becomes 0, black; 200 becomes 55.
    for (size_t i = 0; i < ink.size(); i++) ink[i] = 255 - page[i];  // dark ink on white
    PngPixels picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = PNG_COLOR_TYPE_GRAY;
    // The picture only points into ink, so the vector must stay alive until writePngFile returns.
    picture.rows = ink.data();
    picture.stride = width;
    return writePngFile(path, picture);
}

}  // namespace

// Exits with 2 on missing arguments, 1 at the first font or PNG that fails, and 0 otherwise.
// Pictures written before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT_FOLDER [FONT_FILE|builtin [SIZE...]]\n", argv[0]);
        return 2;
    }
    // The layout's log lines go beside the pictures.
    std::string logBase = std::string(argv[1]) + "/render_samples";
    FZScreen::setBaseFolder(logBase.c_str());
    std::vector<int> sizes = {13, 16, 19, 21, 27, 35};
    if (argc > 3) {
        // Sizes on the command line replace the default list instead of adding to it.
        sizes.clear();
        for (int i = 3; i < argc; i++) sizes.push_back(atoi(argv[i]));
    }
    // The word "builtin" holds the font's place so that sizes can follow it: "out builtin 13 21"
    // renders the built-in font at 13 and 21. The argc test comes first because argv[2] may be
    // absent.
    bool fontFile = argc > 2 && strcmp(argv[2], "builtin") != 0;
    for (int size : sizes) {
        // A new layout for each size, so the page turns of one size don't carry over to the next.
        LTextLayout layout(nullptr);
        layout.setText(const_cast<char*>(kSample), (int)strlen(kSample), (char*)"UTF-8");
        // Nonzero means failure here, the reverse of writePng. The font is given its own encoding,
        // CP1251, while the text above is passed as UTF-8.
        int failed = fontFile ? layout.setFontFile(argv[2], size, (char*)"CP1251")
                              : layout.setFontMemory(reinterpret_cast<char*>(res_txtfont), size_res_txtfont,
                                                     size, (char*)"CP1251");
        if (failed) {
            fprintf(stderr, "cannot open the font at %d\n", size);
            return 1;
        }
        // The first page and the one after it, so that the large strikes show Cyrillic too.
        for (int page = 1; page <= 2; page++) {
            // Draw, save, then turn the page: the order keeps the number in the file name matched
            // to the page in the pixels.
            layout.draw();
            char path[1024];
            // With folder "out", size 13 gives out/sample_13_1.png and out/sample_13_2.png.
            snprintf(path, sizeof(path), "%s/sample_%d_%d.png", argv[1], size, page);
            if (!writePng(path, layout.pixels, layout.size.width, layout.size.height)) return 1;
            layout.nextPage();
        }
    }
    return 0;
}
