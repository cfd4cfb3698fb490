// Where an older Pagrel's reflow place falls in today's reflowed text of the same page (see
// offsetFromOlderText in pdfreflowtext.h): the text that version made is counted again from the
// structured text, by its own rules, up to the stored offset.
#include "pdfreflowtext.h"

namespace {

// The earlier rule's small letters, before which it took a line-end hyphen away.
bool olderLowerCase(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xdf && c <= 0xff && c != 0xf7) || (c >= 0x3b1 && c <= 0x3c9) ||
           (c >= 0x430 && c <= 0x45f);
}

bool olderHyphen(int c) {
    return c == '-' || c == 0xad || c == 0x2010;
}

}  // namespace

int offsetFromOlderText(fz_stext_page* page, int older, const PDFReflowText& text) {
    if (!page || text.lines.empty()) return 0;
    long count = 0;
    int last = 0;  // the last unit the earlier text had
    int index = 0;
    int foundBlock = -1, foundLine = 0;
    for (fz_stext_block* b = page->first_block; b && foundBlock < 0; b = b->next, ++index) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        bool firstLine = true;
        int lineIndex = 0;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next, ++lineIndex) {
            if (!l->first_char) continue;
            if (firstLine) {
                if (count > 0) {
                    count += 2;
                    last = '\t';
                }
            } else if (count > 0 && olderHyphen(last) && olderLowerCase(l->first_char->c)) {
                --count;
            } else if (count > 0 && last != ' ') {
                ++count;
                last = ' ';
            }
            firstLine = false;
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                count += ch->c > 0xffff && ch->c <= 0x10ffff ? 2 : 1;
                last = ch->c < 32 ? (ch->c == 0 ? 0xfffd : ' ') : ch->c;
            }
            if (count > older) {
                foundBlock = index;
                foundLine = lineIndex;
                break;
            }
        }
    }
    if (foundBlock < 0) return text.lines.back().offset;
    for (const PDFReflowLine& l : text.lines)
        if (l.block > foundBlock || (l.block == foundBlock && l.line >= foundLine)) return l.offset;
    return text.lines.back().offset;
}
