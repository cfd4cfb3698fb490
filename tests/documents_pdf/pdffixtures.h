// Small PDF files written by the tests themselves, and the process set-up a view needs.
#ifndef PAGREL_TESTS_PDFFIXTURES_H
#define PAGREL_TESTS_PDFFIXTURES_H

#include <stdint.h>

#include <new>
#include <string>
#include <vector>

#include "pdfwriter.h"
#include "pgdocument.h"

class PGPDF;

struct FixturePage {
    float width, height;
    std::string content;  // the page's content stream; empty for none
    std::string extra;    // more entries of the page dictionary, such as "/Rotate 90"
};

// A whole PDF file: a catalogue, a page tree with these pages, `moreObjects` after the pages
// (numbered from firstObjectAfter(pages) on, for the pages' resources), and optionally an
// information dictionary with `infoEntries` (for instance "/Title (A title)").
std::string pdfWithPages(const std::vector<FixturePage>& pages, const std::string& infoEntries = "",
                         const std::vector<std::string>& moreObjects = {});
// The number of the first object after the pages in pdfWithPages: the catalogue and the page
// tree come first, then a page and its content for each page.
inline int firstObjectAfter(const std::vector<FixturePage>& pages) {
    return 3 + 2 * int(pages.size());
}
// A whole PDF with an outline. Its root's /First is item 1; each item is the inside of a
// dictionary in which {P3} stands for a reference to page 3 and {O2} for one to item 2.
std::string pdfWithOutline(const std::vector<FixturePage>& pages, const std::vector<std::string>& items);
// One page under the standard security handler (RC4, 40 bits). With an empty user password
// its content stream is encrypted properly; otherwise the password check cannot pass with "".
std::string encryptedPdf(bool emptyUserPassword, const std::string& content);

// Writes `bytes` into the test process's base folder and returns the path.
std::string writeFixture(const std::string& name, const std::string& bytes);

// Draws one frame of the view alone and returns the shown frame (480x272, `stride` per row).
const uint32_t* drawnFrame(PGPDF* view, int& stride);

// Runs `steps` on a view as the view base's frame does: memory running out (std::bad_alloc) gives
// the view up. False when it did.
template <class Steps>
bool asTheFrameDoes(PGDocument* view, Steps steps) {
    try {
        steps();
        return true;
    } catch (const std::bad_alloc&) {
        view->giveUp();
        return false;
    }
}

// Writes the shown frame as a PNG into $PAGREL_SNAPSHOT_DIR when that is set.
void snapshot(const char* name);

// Opens the document at `path` (`magic` as for PGPDF::create), draws every page and closes it,
// in a child process, on a thread of exactly 256 KiB of stack with unmapped memory below, as
// the handheld runs the program's main thread. The child's status as waitpid gives it: exit 0
// when it all ran, 3 when the document did not open, a signal when the stack ran out.
int openAndDrawOn256KiBOfStack(const std::string& path, const char* magic);

// Built with AddressSanitizer, whose frames are larger than the program's own: a test of how
// much stack a document takes leaves out the cases near the bounds there.
inline bool sanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

#endif
