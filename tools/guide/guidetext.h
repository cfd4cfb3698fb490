// The guide's text, one source for its PDF and its plain-text form. Plain ASCII throughout, so
// that the text form reads the same in every codepage the text view may be set to.
#ifndef PAGREL_TOOLS_GUIDE_GUIDETEXT_H
#define PAGREL_TOOLS_GUIDE_GUIDETEXT_H

#include <string>
#include <vector>

namespace guide {

struct KeyRow {
    std::string key;
    std::string role;
};

struct Block {
    enum Kind {
        Paragraph,
        // A subheading; it is also an entry of the outline, below its page's title.
        Heading,
        // Rows of a button (or key) and what it does.
        Keys,
        // The drawing of the handheld with each button's role by default (the rows say which).
        Handheld,
    };
    Kind kind;
    std::string text;
    std::vector<KeyRow> rows;
};

// One page of the PDF; its title is an entry of the outline.
struct Page {
    std::string title;
    std::vector<Block> blocks;
};

const std::vector<Page>& pages();

}  // namespace guide

#endif
