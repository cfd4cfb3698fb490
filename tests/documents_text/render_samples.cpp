// Draws a text page through the text view onto the stand-in's screen, upright and turned a
// quarter, and writes each as a PNG for a look: textdocs_samples <output folder>.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "pagrelhost.h"
#include "pgfancytext.h"
#include "pguser.h"
#include "textdocs_support.h"

namespace {

class SampleText : public PGFancyText {
public:
    // Takes the place of opening a file: the markup is copied to a heap buffer and parsed with its
    // length, then fonts and the 480 by 272 view size are set.
    explicit SampleText(const std::string& markup) {
        char* buffer = static_cast<char*>(malloc(markup.size() + 1));
        memcpy(buffer, markup.data(), markup.size());
        parseHTML(buffer, (int)markup.size());
        resetFonts();
        resizeView(480, 272);
    }
    void getFileName(std::string& name) override { name = "sample"; }
    void getTitle(std::string& title) override { title = "sample"; }
    void getType(std::string& type) override { type = "sample"; }
    // The text comes in through the constructor, so there is no file to read.
    char* readFile(const std::string&, FileBytes&) override { return nullptr; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Called for its side effect, setting up the toolkit before the view is made; the returned
    // path is not needed.
    baseFolder();
    PGUser::options.txtFGColor = 0x202020;
    PGUser::options.txtBGColor = 0xd8f0f8;
    std::string markup = "<html><head><title>Sample</title></head><body><h1>Chapter One</h1>";
    for (int i = 0; i < 12; i++)
        markup += "<p>The reader lays out paragraphs with justified lines, hyphenation and a first-line "
                  "indent; this is paragraph " + std::to_string(i + 1) + ".</p>";
    markup += "<li>First item<li>Second item</body></html>";
    SampleText* view = new SampleText(markup);
    // One view serves both pictures: 0 is upright, 1 the quarter turn.
    for (int rotation = 0; rotation < 2; rotation++) {
        view->setRotation(rotation);
        // The frame has to be drawn and swapped before the snapshot is taken.
        drawFrame(view);
        // With "out" as the argument, the first picture is out/textpage-rotation0.png.
        std::string path = std::string(argv[1]) + "/textpage-rotation" + std::to_string(rotation) + ".png";
        if (!pagrelHostSnapshot(path.c_str())) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        printf("%s\n", path.c_str());
    }
    view->release();
    return 0;
}
