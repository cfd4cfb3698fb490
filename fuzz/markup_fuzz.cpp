// The markup reduction of HTML and FictionBook text to paragraphs.
#include <stdlib.h>

#include "fuzzsupport.h"
#include "pgfancytext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    int reduced = -1;
    char* out = PGFancyText::reduceMarkup(reinterpret_cast<const char*>(data), static_cast<int>(size), reduced);
    FUZZ_CHECK(out != nullptr);
    // Every tag and entity gives at most as many bytes as it takes, except a list tag cut off by
    // the end of the input ("<l" gives a line end and "* "): one byte more, which the buffer holds.
    FUZZ_CHECK(reduced >= 0 && reduced <= static_cast<int>(size) + 1);
    FUZZ_CHECK(out[reduced] == 0);
    for (int i = 0; i < reduced; ++i) {
        // Tags are gone whole, and line ends come only from paragraph and list tags.
        FUZZ_CHECK(out[i] != '<');
        if (out[i] == '\n') FUZZ_CHECK(i + 1 < reduced && (out[i + 1] == '\t' || out[i + 1] == '*'));
    }
    free(out);
    return 0;
}
