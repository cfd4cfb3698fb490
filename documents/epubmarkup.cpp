#include "epubmarkup.h"

#include <string.h>
#include <strings.h>

namespace {

// A chapter longer than this cannot be laid out within the engine's memory budget anyway; the
// rest of a longer entry is not read.
const size_t kMostScannedBytes = size_t(32) << 20;

bool isMarkupEntry(const char* name) {
    const char* dot = strrchr(name, '.');
    if (!dot) return false;
    return !strcasecmp(dot, ".xhtml") || !strcasecmp(dot, ".html") || !strcasecmp(dot, ".htm") ||
           !strcasecmp(dot, ".xml");
}

bool isXmlSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Scans the stream for "<", "/", any white space, ">", across block boundaries.
bool streamHasNamelessEndTag(fz_context* engine, fz_stream* entry) {
    enum { kText, kOpen, kSlash } state = kText;
    // Small enough for the handheld's stacks; the stream reads ahead in blocks of its own.
    unsigned char block[1024];
    size_t n, scanned = 0;
    while (scanned < kMostScannedBytes && (n = fz_read(engine, entry, block, sizeof block)) > 0) {
        scanned += n;
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = block[i];
            if (state == kSlash) {
                if (c == '>') return true;
                if (isXmlSpace(c)) continue;
            } else if (state == kOpen && c == '/') {
                state = kSlash;
                continue;
            }
            state = c == '<' ? kOpen : kText;
        }
    }
    return false;
}

}  // namespace

bool epubHasNamelessEndTag(fz_context* engine, const char* path) {
    fz_archive* archive = nullptr;
    fz_stream* entry = nullptr;
    bool found = false;
    fz_var(archive);
    fz_var(entry);
    fz_var(found);
    fz_try(engine) {
        archive = fz_open_archive(engine, path);
        int entries = fz_count_archive_entries(engine, archive);
        for (int i = 0; i < entries && !found; ++i) {
            const char* name = fz_list_archive_entry(engine, archive, i);
            if (!name || !isMarkupEntry(name)) continue;
            entry = fz_open_archive_entry(engine, archive, name);
            found = streamHasNamelessEndTag(engine, entry);
            fz_drop_stream(engine, entry);
            entry = nullptr;
        }
    }
    fz_always(engine) {
        fz_drop_stream(engine, entry);
        fz_drop_archive(engine, archive);
    }
    fz_catch(engine) {
        return found;
    }
    return found;
}
