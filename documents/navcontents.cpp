// An NCX file from an EPUB 3 navigation document, and the package that names it (see
// navcontents.h). The XML is read with MuPDF's reader, as MuPDF reads the files after; the trees
// are walked without recursion, so that a list nested deep costs no stack.
#include "navcontents.h"

#include <string.h>

#include <initializer_list>

const char kNavContentsId[] = "pagrel-contents";

namespace {

// A title keeps at most this many bytes: the Contents list cuts it shorter anyway.
const size_t kMostTitleBytes = 512;

void appendEscaped(fz_context* ctx, fz_buffer* out, const char* text, size_t most = size_t(-1)) {
    for (size_t n = 0; *text && n < most; ++text, ++n) {
        switch (*text) {
        case '&': fz_append_string(ctx, out, "&amp;"); break;
        case '<': fz_append_string(ctx, out, "&lt;"); break;
        case '>': fz_append_string(ctx, out, "&gt;"); break;
        case '"': fz_append_string(ctx, out, "&quot;"); break;
        default: fz_append_byte(ctx, out, *text);
        }
    }
}

// The text of `label` and everything in it, its blanks run together as HTML shows them, without
// blanks at either end; false when there is none.
bool appendTitle(fz_context* ctx, fz_buffer* out, fz_xml* label) {
    size_t written = 0;
    bool blank = false;
    fz_xml* n = fz_xml_down(label);
    while (n && written < kMostTitleBytes) {
        for (const char* t = fz_xml_text(n); t && *t && written < kMostTitleBytes; ++t) {
            unsigned char c = static_cast<unsigned char>(*t);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                blank = true;
                continue;
            }
            if (blank && written) {
                fz_append_byte(ctx, out, ' ');
                ++written;
            }
            blank = false;
            char one[2] = {char(c), 0};
            appendEscaped(ctx, out, one);
            ++written;
        }
        if (fz_xml_down(n)) {
            n = fz_xml_down(n);
            continue;
        }
        while (n && n != label && !fz_xml_next(n)) n = fz_xml_up(n);
        if (!n || n == label) break;
        n = fz_xml_next(n);
    }
    return written > 0;
}

// The element of a list item that names it: its first child that is not the list below it.
fz_xml* labelOf(fz_xml* item) {
    for (fz_xml* n = fz_xml_down(item); n; n = fz_xml_next(n))
        if (fz_xml_tag(n) && strcmp(fz_xml_tag(n), "ol")) return n;
    return nullptr;
}

fz_xml* firstItemBelow(fz_xml* item) {
    return fz_xml_find_down(fz_xml_find_down(item, "ol"), "li");
}

// Where an item leads: its link, or for a heading without one (a span), its first entry's.
const char* targetOf(fz_xml* item) {
    for (fz_xml* i = item; i; i = firstItemBelow(i)) {
        fz_xml* label = labelOf(i);
        const char* href = label && fz_xml_is_tag(label, "a") ? fz_xml_att(label, "href") : nullptr;
        if (href && *href) return href;
    }
    return nullptr;
}

const char* attOrEmpty(fz_xml* item, const char* name) {
    const char* value = fz_xml_att(item, name);
    return value ? value : "";
}

void appendAtt(fz_context* ctx, fz_buffer* out, fz_xml* item, const char* name) {
    const char* value = fz_xml_att(item, name);
    if (!value) return;
    fz_append_printf(ctx, out, " %s=\"", name);
    appendEscaped(ctx, out, value);
    fz_append_byte(ctx, out, '"');
}

bool writeNcx(fz_context* ctx, fz_xml* root, fz_buffer* ncx) {
    fz_xml* nav = fz_xml_find_dfs(root, "nav", "epub:type", "toc");
    if (!nav) nav = fz_xml_find_dfs(root, "nav", nullptr, nullptr);
    fz_xml* item = fz_xml_find_down(fz_xml_find_down(nav, "ol"), "li");
    if (!item) return false;
    fz_append_string(ctx, ncx,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head/>"
                     "<docTitle><text>Contents</text></docTitle><navMap>\n");
    // The items whose lists the walk is in, outermost first.
    fz_xml* open[kMostNavLevels];
    int depth = 0, written = 0;
    while (written < kMostNavEntries) {
        if (!item) {
            if (depth == 0) break;
            fz_append_string(ctx, ncx, "</navPoint>\n");
            item = fz_xml_find_next(open[--depth], "li");
            continue;
        }
        const char* target = targetOf(item);
        if (!target) {
            // Nothing to go to, here or below: MuPDF would leave it out with its entries.
            item = fz_xml_find_next(item, "li");
            continue;
        }
        ++written;
        fz_append_string(ctx, ncx, "<navPoint><navLabel><text>");
        fz_xml* label = labelOf(item);
        if (!label || !appendTitle(ctx, ncx, label)) appendEscaped(ctx, ncx, target, kMostTitleBytes);
        fz_append_string(ctx, ncx, "</text></navLabel><content src=\"");
        appendEscaped(ctx, ncx, target);
        fz_append_string(ctx, ncx, "\"/>");
        fz_xml* below = firstItemBelow(item);
        if (below && depth + 1 < kMostNavLevels) {
            open[depth++] = item;
            item = below;
        } else {
            fz_append_string(ctx, ncx, "</navPoint>\n");
            item = fz_xml_find_next(item, "li");
        }
    }
    while (depth-- > 0) fz_append_string(ctx, ncx, "</navPoint>\n");
    fz_append_string(ctx, ncx, "</navMap></ncx>\n");
    return written > 0;
}

bool writePackage(fz_context* ctx, fz_xml* root, const char* ncxHref, fz_buffer* out) {
    fz_xml* package = fz_xml_find(root, "package");
    fz_xml* metadata = fz_xml_find_down(package, "metadata");
    fz_xml* manifest = fz_xml_find_down(package, "manifest");
    fz_xml* spine = fz_xml_find_down(package, "spine");
    if (!manifest || !spine) return false;
    for (fz_xml* item = fz_xml_find_down(manifest, "item"); item; item = fz_xml_find_next(item, "item"))
        if (!strcmp(attOrEmpty(item, "id"), kNavContentsId)) return false;

    fz_append_string(ctx, out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\"");
    appendAtt(ctx, out, package, "version");
    appendAtt(ctx, out, package, "unique-identifier");
    fz_append_string(ctx, out, ">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    for (const char* key : {"title", "creator", "language", "identifier"}) {
        const char* text = fz_xml_text(fz_xml_down(fz_xml_find_down(metadata, key)));
        if (!text) continue;
        fz_append_printf(ctx, out, "<dc:%s>", key);
        appendEscaped(ctx, out, text);
        fz_append_printf(ctx, out, "</dc:%s>", key);
    }
    // First, so that it is the item the spine's toc finds.
    fz_append_printf(ctx, out, "</metadata>\n<manifest><item id=\"%s\" href=\"", kNavContentsId);
    appendEscaped(ctx, out, ncxHref);
    fz_append_string(ctx, out, "\" media-type=\"application/x-dtbncx+xml\"/>\n");
    for (fz_xml* item = fz_xml_find_down(manifest, "item"); item; item = fz_xml_find_next(item, "item")) {
        fz_append_string(ctx, out, "<item");
        for (const char* name : {"id", "href", "media-type", "properties"}) appendAtt(ctx, out, item, name);
        fz_append_string(ctx, out, "/>\n");
    }
    fz_append_printf(ctx, out, "</manifest>\n<spine toc=\"%s\">", kNavContentsId);
    for (fz_xml* ref = fz_xml_find_down(spine, "itemref"); ref; ref = fz_xml_find_next(ref, "itemref")) {
        fz_append_string(ctx, out, "<itemref");
        for (const char* name : {"idref", "linear"}) appendAtt(ctx, out, ref, name);
        fz_append_string(ctx, out, "/>");
    }
    fz_append_string(ctx, out, "</spine>\n</package>\n");
    return true;
}

// Parses `in` and writes from its tree into `out`; a file that is no XML writes nothing.
template <typename Write>
bool fromXml(fz_context* ctx, fz_buffer* in, fz_buffer* out, Write write) {
    fz_xml* xml = nullptr;
    bool wrote = false;
    fz_var(xml);
    fz_var(wrote);
    fz_try(ctx) {
        xml = fz_parse_xml(ctx, in, 0);
        wrote = write(fz_xml_root(xml));
    }
    fz_always(ctx) {
        fz_drop_xml(ctx, xml);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        wrote = false;
    }
    if (!wrote) fz_clear_buffer(ctx, out);
    return wrote;
}

}  // namespace

bool ncxFromNav(fz_context* ctx, fz_buffer* nav, fz_buffer* ncx) {
    return fromXml(ctx, nav, ncx, [&](fz_xml* root) { return writeNcx(ctx, root, ncx); });
}

bool packageNamingContents(fz_context* ctx, fz_buffer* package, const char* ncxHref, fz_buffer* out) {
    return fromXml(ctx, package, out, [&](fz_xml* root) { return writePackage(ctx, root, ncxHref, out); });
}
