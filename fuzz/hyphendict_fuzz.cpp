// A hyphenation dictionary file: read by the layout's loader and asked to hyphenate words in
// English, German, Russian and the letters of the file itself; marks stay inside the word, two
// letters from its start and three from its end.
#include "fuzzsupport.h"
#include "textlayout.h"

#include <memory>
#include <string>

namespace {

void check(LHyphenator& h, const std::u16string& word) {
    unsigned char allowed[80];
    int count = (int)word.size();
    bool any = h.hyphenate(reinterpret_cast<const unsigned short*>(word.data()), count, allowed);
    bool seen = false;
    for (int i = 0; i < count; i++) {
        FUZZ_CHECK(allowed[i] == 0 || allowed[i] == 1);
        if (allowed[i]) FUZZ_CHECK(i >= 2 && i <= count - 3);
        seen = seen || allowed[i];
    }
    FUZZ_CHECK(any == seen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzBaseFolder();
    std::string path = fuzzFile("hyph_xx.dic", data, size);
    std::unique_ptr<LHyphenator> h(LHyphenator::load(path.c_str()));
    if (!h) return 0;
    // Letters the patterns are likely to hold: the file's own bytes from its second line on.
    std::u16string own;
    for (size_t i = 0; i < size && own.size() < 24; i++)
        if (data[i] > ' ' && (data[i] < '0' || data[i] > '9') && data[i] != '/' && data[i] != ',') own += (char16_t)data[i];
    const std::u16string words[] = {u"hyphenation", u"ab", u"abcbcabc", u"\u00fcbersetzung", u"\u043f\u0435\u0440\u0435\u0432\u043e\u0434\u0447\u0438\u043a\u0438",
                                    own, std::u16string(64, u'a')};
    for (const std::u16string& w : words) check(*h, w);
    return 0;
}
