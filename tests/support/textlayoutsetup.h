// A layout given its text and the built-in text font, as the text view gives them.
#ifndef PAGREL_TESTS_TEXTLAYOUTSETUP_H
#define PAGREL_TESTS_TEXTLAYOUTSETUP_H

#include <string>
#include <vector>

#include "resources.h"
#include "textlayout.h"

// Hands `bytes` to the layout as text in `encoding`, through a terminated copy that the test
// keeps no hold of.
inline void setText(LTextLayout& layout, const std::string& bytes, const char* encoding) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    copy.push_back(0);
    layout.setText(copy.data(), (int)bytes.size(), const_cast<char*>(encoding));
}

// Sets the built-in text font at `size` pixels with its CP1251 character map; false when the
// layout refuses it.
inline bool useBuiltInFont(LTextLayout& layout, int size) {
    return layout.setFontMemory(reinterpret_cast<char*>(res_txtfont), size_res_txtfont, size,
                                const_cast<char*>("CP1251")) == 0;
}

#endif
