// The markup reduction of decoded HTML and FictionBook text to paragraphs, with what it finds
// (headings, styles, links, anchors, offsets of the older reduction): the input's bytes are taken
// as UTF-16 units, low byte first.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzzsupport.h"
#include "markupreduction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // Exactly as long as the units, so a read past them is seen by the address sanitizer.
    size_t count = size / 2;
    unsigned short* units = static_cast<unsigned short*>(malloc((count ? count : 1) * sizeof(unsigned short)));
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<unsigned short>(data[2 * i] | data[2 * i + 1] << 8);
    int reduced = -1;
    PGReducedMarkup found;
    unsigned short* out = reduceMarkup(units, static_cast<int>(count), found, reduced);
    free(units);
    FUZZ_CHECK(out != nullptr);
    // The units and the terminator; what was found lies within the units.
    FUZZ_CHECK(reduced >= 0);
    FUZZ_CHECK(out[reduced] == 0);
    for (const PGReducedMarkup::Heading& h : found.headings) FUZZ_CHECK(h.offset >= 0 && h.offset <= h.end && h.end <= reduced);
    for (const PGReducedMarkup::Style& st : found.styles) FUZZ_CHECK(st.offset >= 0 && st.offset <= reduced);
    for (const PGReducedMarkup::Link& l : found.links) FUZZ_CHECK(l.offset >= 0 && l.offset <= l.end && l.end <= reduced);
    for (const PGReducedMarkup::Anchor& a : found.anchors) FUZZ_CHECK(a.offset >= 0 && a.offset <= reduced);
    for (size_t i = 0; i < found.legacy.size(); ++i) {
        FUZZ_CHECK(found.legacy[i].reduced >= 0 && found.legacy[i].reduced <= reduced);
        if (i > 0) FUZZ_CHECK(found.legacy[i - 1].legacy <= found.legacy[i].legacy);
    }
    FUZZ_CHECK(found.fromLegacyOffset(static_cast<int>(count)) <= reduced);
    free(out);
    return 0;
}
