// The markup reduction of decoded HTML and FictionBook text to paragraphs: the input's bytes
// are taken as UTF-16 units, low byte first.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzzsupport.h"
#include "pgfancytext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // Exactly as long as the units, so a read past them is seen by the address sanitizer.
    size_t count = size / 2;
    unsigned short* units = static_cast<unsigned short*>(malloc((count ? count : 1) * sizeof(unsigned short)));
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<unsigned short>(data[2 * i] | data[2 * i + 1] << 8);
    int reduced = -1;
    unsigned short* out = PGFancyText::reduceMarkup(units, static_cast<int>(count), reduced);
    free(units);
    FUZZ_CHECK(out != nullptr);
    // The mark, at most two units more than were given (a list tag cut off after its first
    // letter), and the terminator.
    FUZZ_CHECK(out[0] == 0xFEFF);
    FUZZ_CHECK(reduced >= 0 && reduced <= static_cast<int>(count) + 2);
    FUZZ_CHECK(out[1 + reduced] == 0);
    free(out);
    return 0;
}
