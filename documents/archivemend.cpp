// Checking and mending an archive before MuPDF reads it (see archivemend.h). The archive is read
// with the C library's files and zlib, so that nothing of it passes through MuPDF before it is
// known to be safe; MuPDF's own XML reader reads the e-book's package file, as MuPDF will. C++
// objects live only outside the blocks where MuPDF may throw.
#include "archivemend.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/types.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "epubmarkup.h"
#include "navcontents.h"

const char kMissingChapterNotice[] = "This chapter is missing from the book.";
const char kDeepChapterNotice[] = "This chapter is not shown: its markup is nested too deeply.";
const char kUnreadableChapterNotice[] = "This chapter is not shown: its markup cannot be read.";

namespace {

const uint32_t kLocalSignature = 0x04034b50;
const uint32_t kCentralSignature = 0x02014b50;
const uint32_t kEndSignature = 0x06054b50;
const uint32_t kDescriptorSignature = 0x08074b50;
const unsigned kDescriptorFlag = 8;
const unsigned kStored = 0, kDeflated = 8;

// The contents file lays its entries out by recursion with a frame of some two kilobytes per
// level: its nesting is held lower than a chapter's.
const int kMaxContentsDepth = 48;
// The largest package and container files read: real ones are a few dozen kilobytes.
const size_t kMostPackageBytes = size_t(4) << 20;

struct Entry {
    std::string name;
    unsigned method = 0;
    unsigned flags = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint64_t local = 0;  // the local header, in the file
    // Set for an entry whose bytes are replaced, or that is added: what is stored instead.
    bool replaced = false;
    std::string replacement;
};

uint32_t le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void putLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

bool readAt(FILE* f, uint64_t at, void* out, size_t n) {
    if (fseeko(f, off_t(at), SEEK_SET) != 0) return false;
    return fread(out, 1, n, f) == n;
}

// The blocks the entries are read through: the program runs on one thread.
unsigned char inBlock[4096];
unsigned char outBlock[4096];

enum class Directory { kRead, kNotZip, kUnsupported, kDamaged };

// The directory the end record points to, read as MuPDF reads it.
Directory readDirectory(FILE* f, uint64_t size, std::vector<Entry>& entries) {
    unsigned char head[4];
    if (!readAt(f, 0, head, 4)) return Directory::kNotZip;
    bool startsAsZip = le(head, 4) == kLocalSignature || le(head, 4) == kEndSignature;
    if (!startsAsZip) return Directory::kNotZip;
    const uint64_t kRecord = 22;
    uint64_t tailStart = size > 0xffff + 512 ? size - (0xffff + 512) : 0;
    std::string tail(size_t(size - tailStart), '\0');
    if (tail.empty() || !readAt(f, tailStart, &tail[0], tail.size())) return Directory::kDamaged;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tail.data());
    long long found = -1;
    for (long long i = (long long)tail.size() - 4; i > 0 && found < 0; --i)
        if (le(t + i, 4) == kEndSignature) found = i;
    if (found < 0 || uint64_t(found) + kRecord > tail.size()) return Directory::kDamaged;
    const unsigned char* end = t + found;
    if (le(end + 4, 2) != 0 || le(end + 6, 2) != 0) return Directory::kUnsupported;
    uint32_t count = le(end + 10, 2);
    uint32_t directorySize = le(end + 12, 4);
    uint32_t directoryAt = le(end + 16, 4);
    if (count == 0xffff || directoryAt == 0xffffffffu) return Directory::kUnsupported;
    uint64_t endAt = tailStart + uint64_t(found);
    if (uint64_t(directoryAt) + directorySize > endAt) return Directory::kDamaged;
    std::string directory(directorySize, '\0');
    if (directorySize && !readAt(f, directoryAt, &directory[0], directorySize)) return Directory::kDamaged;
    const unsigned char* d = reinterpret_cast<const unsigned char*>(directory.data());
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > directory.size() || le(d + at, 4) != kCentralSignature) return Directory::kDamaged;
        Entry e;
        e.flags = le(d + at + 8, 2);
        e.method = le(d + at + 10, 2);
        e.crc = le(d + at + 16, 4);
        e.compressedSize = le(d + at + 20, 4);
        e.size = le(d + at + 24, 4);
        size_t nameLength = le(d + at + 28, 2);
        size_t rest = nameLength + le(d + at + 30, 2) + le(d + at + 32, 2);
        e.local = le(d + at + 42, 4);
        if (e.compressedSize == 0xffffffffu || e.size == 0xffffffffu || e.local == 0xffffffffu)
            return Directory::kUnsupported;
        if (at + 46 + rest > directory.size()) return Directory::kDamaged;
        e.name.assign(directory, at + 46, nameLength);
        entries.push_back(e);
        at += 46 + rest;
    }
    return Directory::kRead;
}

// The offset of the next local header at or after `from`, or `size` for none.
uint64_t nextLocalHeader(FILE* f, uint64_t from, uint64_t size) {
    unsigned char sig[4] = {'P', 'K', 3, 4};
    int matched = 0;
    uint64_t at = from;
    if (fseeko(f, off_t(from), SEEK_SET) != 0) return size;
    int c;
    while ((c = getc(f)) != EOF) {
        matched = c == sig[matched] ? matched + 1 : c == 'P' ? 1 : 0;
        ++at;
        if (matched == 4) return at - 4;
    }
    return size;
}

// Inflates from `at` until the stream ends: its compressed and inflated sizes and its crc. False
// when the data ends first or is no deflate stream; `noMemory` when zlib could not start.
bool measureDeflated(FILE* f, uint64_t at, uint64_t size, Entry& e, bool& noMemory) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        noMemory = true;
        return false;
    }
    uLong crc = crc32(0, nullptr, 0);
    uint64_t read = at;
    int status = Z_OK;
    bool ok = false;
    if (fseeko(f, off_t(at), SEEK_SET) == 0) {
        while (status == Z_OK) {
            if (z.avail_in == 0) {
                size_t want = size - read < sizeof inBlock ? size_t(size - read) : sizeof inBlock;
                size_t got = want ? fread(inBlock, 1, want, f) : 0;
                if (got == 0) break;
                read += got;
                z.next_in = inBlock;
                z.avail_in = unsigned(got);
            }
            z.next_out = outBlock;
            z.avail_out = sizeof outBlock;
            status = inflate(&z, Z_NO_FLUSH);
            crc = crc32(crc, outBlock, unsigned(sizeof outBlock - z.avail_out));
            if (status == Z_BUF_ERROR && z.avail_in == 0) status = Z_OK;
        }
        if (status == Z_STREAM_END && z.total_in <= 0xffffffffu && z.total_out <= 0xffffffffu) {
            e.compressedSize = uint32_t(z.total_in);
            e.size = uint32_t(z.total_out);
            e.crc = uint32_t(crc);
            ok = true;
        }
    }
    inflateEnd(&z);
    return ok;
}

// A directory made from the local headers, for an archive whose own is cut off or damaged:
// every entry whose data is whole, in the order of the file.
bool scanLocalHeaders(FILE* f, uint64_t size, std::vector<Entry>& entries, int& lost) {
    entries.clear();
    uint64_t at = 0;
    unsigned char h[30];
    while (at + 30 <= size) {
        if (!readAt(f, at, h, 30)) break;
        if (le(h, 4) != kLocalSignature) {
            at = nextLocalHeader(f, at + 1, size);
            continue;
        }
        Entry e;
        e.local = at;
        e.flags = le(h + 6, 2);
        e.method = le(h + 8, 2);
        e.crc = le(h + 14, 4);
        e.compressedSize = le(h + 18, 4);
        e.size = le(h + 22, 4);
        uint64_t nameLength = le(h + 26, 2);
        uint64_t data = at + 30 + nameLength + le(h + 28, 2);
        // A header that runs past the end is cut, or damaged: the next one may be whole.
        if (data > size) {
            ++lost;
            at = nextLocalHeader(f, at + 4, size);
            continue;
        }
        e.name.assign(size_t(nameLength), '\0');
        if (nameLength && !readAt(f, at + 30, &e.name[0], size_t(nameLength))) break;
        uint64_t next;
        if (e.flags & kDescriptorFlag) {
            // The sizes follow the data: a deflated entry ends where its stream does.
            bool noMemory = false;
            if (e.method != kDeflated || !measureDeflated(f, data, size, e, noMemory)) {
                if (noMemory) return false;
                ++lost;
                at = nextLocalHeader(f, data, size);
                continue;
            }
            next = data + e.compressedSize;
            unsigned char sig[4];
            next += readAt(f, next, sig, 4) && le(sig, 4) == kDescriptorSignature ? 16 : 12;
        } else {
            next = data + e.compressedSize;
        }
        if (data + e.compressedSize > size) {
            ++lost;
            at = nextLocalHeader(f, at + 4, size);
            continue;
        }
        entries.push_back(e);
        at = next;
    }
    return true;
}

enum class Read { kWhole, kCut, kBroken, kNoMemory };

// Hands the entry's bytes to `sink` a block at a time, up to `limit` of them; `sink` returns
// false to stop early.
// As MuPDF reads an entry: its method from the local header, its size from the directory.
template <typename Sink>
Read readEntry(FILE* f, uint64_t size, const Entry& e, size_t limit, Sink sink) {
    unsigned char h[30];
    if (!readAt(f, e.local, h, 30) || le(h, 4) != kLocalSignature) return Read::kBroken;
    unsigned method = le(h + 8, 2);
    uint64_t data = e.local + 30 + le(h + 26, 2) + le(h + 28, 2);
    if (data > size) return Read::kCut;
    // An entry said to run past the file's end is read as far as the file goes: MuPDF's reader
    // takes whatever is there, so that is what has to be checked.
    bool cut = data + e.compressedSize > size;
    if (fseeko(f, off_t(data), SEEK_SET) != 0) return Read::kBroken;
    uint64_t left = cut ? size - data : e.compressedSize;
    size_t given = 0;
    if (method == kStored) {
        while (left > 0 && given < limit) {
            size_t n = left < sizeof inBlock ? size_t(left) : sizeof inBlock;
            if (fread(inBlock, 1, n, f) != n) return Read::kCut;
            left -= n;
            given += n;
            if (!sink(inBlock, n)) break;
        }
        return cut ? Read::kCut : Read::kWhole;
    }
    if (method != kDeflated) return Read::kBroken;
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Read::kNoMemory;
    Read result = Read::kWhole;
    int status = Z_OK;
    while (status == Z_OK && given < limit) {
        if (z.avail_in == 0) {
            size_t n = left < sizeof inBlock ? size_t(left) : sizeof inBlock;
            if (n == 0 || fread(inBlock, 1, n, f) != n) {
                result = Read::kCut;
                break;
            }
            left -= n;
            z.next_in = inBlock;
            z.avail_in = unsigned(n);
        }
        z.next_out = outBlock;
        z.avail_out = sizeof outBlock;
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_BUF_ERROR && z.avail_in == 0) status = Z_OK;
        size_t n = sizeof outBlock - z.avail_out;
        given += n;
        if (n && !sink(outBlock, n)) break;
    }
    if (status == Z_MEM_ERROR) result = Read::kNoMemory;
    if (status != Z_OK && status != Z_STREAM_END && result == Read::kWhole) result = Read::kBroken;
    inflateEnd(&z);
    return result;
}

// An entry's name as MuPDF looks it up: without a leading slash, in any case.
Entry* findEntry(std::vector<Entry>& entries, const std::string& name) {
    const char* n = name.c_str();
    if (*n == '/') ++n;
    for (Entry& e : entries)
        if (!strcasecmp(e.name.c_str(), n)) return &e;
    return nullptr;
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && !strcasecmp(s.c_str() + s.size() - n, suffix);
}

bool isMarkupName(const std::string& name) {
    return endsWith(name, ".xhtml") || endsWith(name, ".html") || endsWith(name, ".htm") || endsWith(name, ".xml") ||
           endsWith(name, ".svg") || endsWith(name, ".ncx");
}

std::string notice(const char* text) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title></title></head><body><p>") +
           text + "</p></body></html>\n";
}

const char kEmptyContents[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap></navMap></ncx>\n";

// An EPUB 3 navigation document, for a package that names no contents file: its path in the
// archive and its href in the manifest.
struct NavDocument {
    std::string path;
    std::string href;
};

// Whether a space-separated list of words holds `word`.
bool hasWord(const char* words, const char* word) {
    size_t n = strlen(word);
    for (const char* at = words; at && *at;) {
        while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') ++at;
        size_t length = strcspn(at, " \t\n\r");
        if (length == n && !strncmp(at, word, n)) return true;
        at += length;
    }
    return false;
}

// The package's chapter paths in reading order and the contents file's path, found as MuPDF
// finds them, and its navigation document when it names no contents file. False when the package
// cannot be read: MuPDF then refuses the book itself.
bool readPackage(fz_context* ctx, FILE* f, uint64_t size, std::vector<Entry>& entries, std::string& packagePath,
                 std::vector<std::string>& chapters, std::string& contents, NavDocument& nav, bool& noMemory) {
    std::string container, package;
    auto into = [](std::string& out) {
        return [&out](const unsigned char* b, size_t n) {
            out.append(reinterpret_cast<const char*>(b), n);
            return true;
        };
    };
    Entry* c = findEntry(entries, "META-INF/container.xml");
    if (!c) return false;
    Read r = readEntry(f, size, *c, kMostPackageBytes, into(container));
    if (r == Read::kNoMemory) noMemory = true;
    if (r != Read::kWhole) return false;

    // What MuPDF's reader finds goes out as strings separated by zeros: first the package's
    // own path, then (second pass) the contents file's and the chapters'.
    static char path[2048];
    static char base[2048];
    fz_buffer* found = nullptr;
    fz_buffer* in = nullptr;
    fz_xml_doc* xml = nullptr;
    fz_var(found);
    fz_var(in);
    fz_var(xml);
    fz_try(ctx) {
        in = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(container.data()),
                                            container.size());
        xml = fz_parse_xml(ctx, in, 0);
        fz_xml* rootfile = fz_xml_find_down(
            fz_xml_find_down(fz_xml_find(fz_xml_root(xml), "container"), "rootfiles"), "rootfile");
        const char* fullPath = fz_xml_att(rootfile, "full-path");
        if (!fullPath) fz_throw(ctx, FZ_ERROR_GENERIC, "no package file");
        found = fz_new_buffer(ctx, 256);
        fz_append_string(ctx, found, fullPath);
    }
    fz_always(ctx) {
        fz_drop_xml(ctx, xml);
        xml = nullptr;
        fz_drop_buffer(ctx, in);
        in = nullptr;
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) noMemory = true;
        fz_drop_buffer(ctx, found);
        return false;
    }
    unsigned char* bytes = nullptr;
    size_t n = fz_buffer_storage(ctx, found, &bytes);
    packagePath.assign(reinterpret_cast<const char*>(bytes), n);
    fz_drop_buffer(ctx, found);
    found = nullptr;

    Entry* p = findEntry(entries, packagePath);
    if (!p) return false;
    r = readEntry(f, size, *p, kMostPackageBytes, into(package));
    if (r == Read::kNoMemory) noMemory = true;
    if (r != Read::kWhole) return false;

    fz_try(ctx) {
        fz_dirname(base, packagePath.c_str(), sizeof base);
        in = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(package.data()),
                                            package.size());
        xml = fz_parse_xml(ctx, in, 0);
        fz_xml* pkg = fz_xml_find(fz_xml_root(xml), "package");
        fz_xml* manifest = fz_xml_find_down(pkg, "manifest");
        fz_xml* spine = fz_xml_find_down(pkg, "spine");
        found = fz_new_buffer(ctx, 1024);
        // The manifest's path of an item, as MuPDF makes it; empty for none.
        auto itemPath = [&](const char* idref) {
            path[0] = 0;
            if (!idref) return;
            for (fz_xml* item = fz_xml_find_down(manifest, "item"); item; item = fz_xml_find_next(item, "item")) {
                const char* id = fz_xml_att(item, "id");
                const char* href = fz_xml_att(item, "href");
                if (!id || strcmp(id, idref) || !href) continue;
                fz_strlcpy(path, base, sizeof path);
                fz_strlcat(path, "/", sizeof path);
                fz_strlcat(path, href, sizeof path);
                fz_cleanname(fz_urldecode(path));
                return;
            }
        };
        itemPath(fz_xml_att(spine, "toc"));
        fz_append_string(ctx, found, path);
        fz_append_byte(ctx, found, 0);
        const char* navHref = "";
        if (!path[0]) {
            for (fz_xml* item = fz_xml_find_down(manifest, "item"); item; item = fz_xml_find_next(item, "item")) {
                const char* id = fz_xml_att(item, "id");
                if (id && fz_xml_att(item, "href") && hasWord(fz_xml_att(item, "properties"), "nav")) {
                    itemPath(id);
                    navHref = fz_xml_att(item, "href");
                    break;
                }
            }
        }
        fz_append_string(ctx, found, path);
        fz_append_byte(ctx, found, 0);
        fz_append_string(ctx, found, navHref);
        fz_append_byte(ctx, found, 0);
        for (fz_xml* ref = fz_xml_find_down(spine, "itemref"); ref; ref = fz_xml_find_next(ref, "itemref")) {
            itemPath(fz_xml_att(ref, "idref"));
            if (!path[0]) continue;
            fz_append_string(ctx, found, path);
            fz_append_byte(ctx, found, 0);
        }
    }
    fz_always(ctx) {
        fz_drop_xml(ctx, xml);
        fz_drop_buffer(ctx, in);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) noMemory = true;
        fz_drop_buffer(ctx, found);
        return false;
    }
    n = fz_buffer_storage(ctx, found, &bytes);
    std::vector<std::string> paths;
    for (size_t at = 0; at < n;) {
        const char* s = reinterpret_cast<const char*>(bytes) + at;
        size_t length = strnlen(s, n - at);
        paths.emplace_back(s, length);
        at += length + 1;
    }
    fz_drop_buffer(ctx, found);
    if (paths.size() < 3) return false;
    contents = paths[0];
    nav.path = paths[1];
    nav.href = paths[2];
    chapters.assign(paths.begin() + 3, paths.end());
    return true;
}

void replace(Entry& e, const std::string& bytes) {
    e.replaced = true;
    e.replacement = bytes;
}

// A whole entry's bytes; false when it is not whole or longer than `most`.
bool wholeEntry(FILE* f, uint64_t size, const Entry& e, size_t most, std::string& bytes, bool& noMemory) {
    Read r = readEntry(f, size, e, most, [&bytes](const unsigned char* b, size_t n) {
        bytes.append(reinterpret_cast<const char*>(b), n);
        return true;
    });
    if (r == Read::kNoMemory) noMemory = true;
    return r == Read::kWhole;
}

std::string bufferText(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* bytes = nullptr;
    size_t n = buffer ? fz_buffer_storage(ctx, buffer, &bytes) : 0;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// A book with a navigation document and no contents file gets one written from it, beside it,
// and a package that names it. False only when memory ran out.
bool contentsFromNav(fz_context* ctx, FILE* f, uint64_t size, std::vector<Entry>& entries,
                     const std::string& packagePath, const NavDocument& nav, ArchiveMend& mend) {
    const std::string ncxPath = nav.path + ".ncx", ncxHref = nav.href + ".ncx";
    Entry* navEntry = findEntry(entries, nav.path);
    Entry* packageEntry = findEntry(entries, packagePath);
    // A navigation document nested too deep to read is left as the notice that replaced it.
    if (!navEntry || navEntry->replaced || !packageEntry || findEntry(entries, ncxPath)) return true;
    bool noMemory = false;
    std::string navText, packageText;
    if (!wholeEntry(f, size, *navEntry, kMostPackageBytes, navText, noMemory) ||
        !wholeEntry(f, size, *packageEntry, kMostPackageBytes, packageText, noMemory))
        return !noMemory;
    fz_buffer* navBytes = nullptr;
    fz_buffer* packageBytes = nullptr;
    fz_buffer* ncx = nullptr;
    fz_buffer* package = nullptr;
    bool written = false;
    fz_var(navBytes);
    fz_var(packageBytes);
    fz_var(ncx);
    fz_var(package);
    fz_var(written);
    fz_try(ctx) {
        navBytes = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(navText.data()),
                                                  navText.size());
        packageBytes = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(packageText.data()), packageText.size());
        ncx = fz_new_buffer(ctx, 4096);
        package = fz_new_buffer(ctx, 4096);
        written = ncxFromNav(ctx, navBytes, ncx) && packageNamingContents(ctx, packageBytes, ncxHref.c_str(), package);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, navBytes);
        fz_drop_buffer(ctx, packageBytes);
    }
    fz_catch(ctx) {
        fz_drop_buffer(ctx, ncx);
        fz_drop_buffer(ctx, package);
        return false;
    }
    std::string ncxText, newPackage;
    try {
        ncxText = bufferText(ctx, ncx);
        newPackage = bufferText(ctx, package);
    } catch (...) {
        fz_drop_buffer(ctx, ncx);
        fz_drop_buffer(ctx, package);
        throw;
    }
    fz_drop_buffer(ctx, ncx);
    fz_drop_buffer(ctx, package);
    if (written) {
        replace(*packageEntry, newPackage);
        Entry added;
        added.name = ncxPath;
        replace(added, ncxText);
        entries.push_back(added);
        mend.contentsFromNav = true;
    }
    return true;
}

// An EPUB's chapters and contents: what is missing is added, what MuPDF cannot take replaced.
bool checkBook(fz_context* ctx, FILE* f, uint64_t size, std::vector<Entry>& entries, ArchiveMend& mend) {
    std::vector<std::string> chapters;
    std::string packagePath, contents;
    NavDocument nav;
    bool noMemory = false;
    // A package this reader cannot read may still be one MuPDF reads: then every entry may be a
    // chapter, and every one is checked.
    bool package = readPackage(ctx, f, size, entries, packagePath, chapters, contents, nav, noMemory);
    if (noMemory) return false;

    std::vector<bool> isChapter(entries.size(), false);
    for (const std::string& chapter : chapters) {
        Entry* e = findEntry(entries, chapter);
        if (e) {
            isChapter[size_t(e - &entries[0])] = true;
            continue;
        }
        Entry added;
        added.name = chapter;
        replace(added, notice(kMissingChapterNotice));
        entries.push_back(added);
        isChapter.push_back(false);
        ++mend.missing;
    }
    // MuPDF refuses a book whose contents file the package names but the archive lacks.
    if (!contents.empty() && !findEntry(entries, contents)) {
        Entry added;
        added.name = contents;
        replace(added, kEmptyContents);
        entries.push_back(added);
        isChapter.push_back(false);
        ++mend.missing;
    }

    size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
        if (e.replaced) continue;
        bool isContents = !contents.empty() && !strcasecmp(e.name.c_str(), contents.c_str());
        if (package && !isChapter[i] && !isContents && !isMarkupName(e.name)) continue;
        if (!package) isChapter[i] = true;
        MarkupScan scan;
        Read r = readEntry(f, size, e, kMostCheckedMarkupBytes, [&scan](const unsigned char* b, size_t n) {
            scan.feed(b, n);
            return !scan.settled();
        });
        if (r == Read::kNoMemory) return false;
        if (r == Read::kWhole && !scan.settled()) scan.finish();
        bool deep = isContents ? scan.xmlDeepest() > kMaxContentsDepth ||
                                     (scan.xmlFails() && scan.htmlDeepest() > kMaxContentsDepth)
                               : scan.tooDeep();
        if (deep) {
            replace(e, isContents ? std::string(kEmptyContents) : notice(kDeepChapterNotice));
            ++mend.tooDeep;
        } else if (isChapter[i] && (scan.namelessEndTag() || r == Read::kBroken)) {
            replace(e, notice(kUnreadableChapterNotice));
            ++mend.unreadable;
        }
    }
    if (package && contents.empty() && !nav.path.empty())
        return contentsFromNav(ctx, f, size, entries, packagePath, nav, mend);
    return true;
}

// The bytes that follow the file: the replaced and added entries, then a directory of every
// entry and its end record.
bool mendedTail(std::vector<Entry>& entries, uint64_t fileSize, std::string& tail) {
    if (entries.size() >= 0xffff) return false;
    for (Entry& e : entries) {
        if (!e.replaced) continue;
        if (fileSize + tail.size() > 0xfffffff0u) return false;
        e.local = fileSize + tail.size();
        e.method = kStored;
        e.flags = 0;
        e.crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(e.replacement.data()),
                               unsigned(e.replacement.size())));
        e.compressedSize = e.size = uint32_t(e.replacement.size());
        putLe(tail, kLocalSignature, 4);
        putLe(tail, 20, 2);  // version needed
        putLe(tail, 0, 2);   // flags
        putLe(tail, kStored, 2);
        putLe(tail, 0, 4);  // time and date
        putLe(tail, e.crc, 4);
        putLe(tail, e.size, 4);
        putLe(tail, e.size, 4);
        putLe(tail, uint32_t(e.name.size()), 2);
        putLe(tail, 0, 2);
        tail += e.name;
        tail += e.replacement;
    }
    uint64_t directoryAt = fileSize + tail.size();
    if (directoryAt > 0xfffffff0u) return false;
    size_t directoryStart = tail.size();
    for (const Entry& e : entries) {
        putLe(tail, kCentralSignature, 4);
        putLe(tail, 20, 2);  // made by
        putLe(tail, 20, 2);  // needed
        putLe(tail, e.flags, 2);
        putLe(tail, e.method, 2);
        putLe(tail, 0, 4);
        putLe(tail, e.crc, 4);
        putLe(tail, e.compressedSize, 4);
        putLe(tail, e.size, 4);
        putLe(tail, uint32_t(e.name.size() > 0xffff ? 0xffff : e.name.size()), 2);
        putLe(tail, 0, 2);  // extra
        putLe(tail, 0, 2);  // comment
        putLe(tail, 0, 2);  // disk
        putLe(tail, 0, 2);  // internal attributes
        putLe(tail, 0, 4);  // external attributes
        putLe(tail, uint32_t(e.local), 4);
        tail.append(e.name, 0, 0xffff);
    }
    uint32_t directorySize = uint32_t(tail.size() - directoryStart);
    putLe(tail, kEndSignature, 4);
    putLe(tail, 0, 4);  // disks
    putLe(tail, uint32_t(entries.size()), 2);
    putLe(tail, uint32_t(entries.size()), 2);
    putLe(tail, directorySize, 4);
    putLe(tail, uint32_t(directoryAt), 4);
    putLe(tail, 0, 2);  // comment
    return true;
}

// The file and what follows it, as one stream.
struct Mended {
    FILE* file;
    uint64_t fileSize;
    unsigned char* tail;
    size_t tailSize;
    uint64_t at;
    unsigned char block[4096];
};

int nextMended(fz_context* ctx, fz_stream* stm, size_t) {
    Mended* m = static_cast<Mended*>(stm->state);
    size_t n = 0;
    if (m->at < m->fileSize) {
        size_t want = m->fileSize - m->at < sizeof m->block ? size_t(m->fileSize - m->at) : sizeof m->block;
        if (fseeko(m->file, off_t(m->at), SEEK_SET) != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in archive");
        n = fread(m->block, 1, want, m->file);
        if (n == 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read archive");
        stm->rp = m->block;
    } else if (m->at < m->fileSize + m->tailSize) {
        n = size_t(m->fileSize + m->tailSize - m->at);
        stm->rp = m->tail + (m->at - m->fileSize);
    } else {
        stm->rp = m->block;
    }
    stm->wp = stm->rp + n;
    m->at += n;
    stm->pos = int64_t(m->at);
    if (n == 0) return EOF;
    return *stm->rp++;
}

void seekMended(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    Mended* m = static_cast<Mended*>(stm->state);
    int64_t total = int64_t(m->fileSize + m->tailSize);
    int64_t to = whence == SEEK_END ? total + offset : whence == SEEK_CUR ? stm->pos + offset : offset;
    if (to < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the archive");
    m->at = uint64_t(to > total ? total : to);
    stm->pos = int64_t(m->at);
    stm->rp = stm->wp = m->block;
}

void dropMended(fz_context*, void* state) {
    Mended* m = static_cast<Mended*>(state);
    fclose(m->file);
    free(m->tail);
    free(m);
}

// The plan for the archive at `path`: null when MuPDF may read the file as it is. `refused`
// for an e-book whose entries this reader cannot find, and so cannot check: MuPDF's more
// lenient reader could find chapters nobody checked.
Mended* mend(fz_context* ctx, const char* path, bool ebook, ArchiveMend& report, bool& refused) {
    refused = false;
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    Mended* mended = nullptr;
    {
        std::vector<Entry> entries;
        uint64_t size = 0;
        bool usable = fseeko(f, 0, SEEK_END) == 0;
        if (usable) size = uint64_t(ftello(f));
        Directory d = usable ? readDirectory(f, size, entries) : Directory::kNotZip;
        if (d == Directory::kDamaged) {
            usable = scanLocalHeaders(f, size, entries, report.lost) && !entries.empty();
            report.rebuilt = usable;
        } else {
            usable = d == Directory::kRead;
        }
        if (ebook && !usable && d != Directory::kNotZip) refused = true;
        if (usable && ebook) usable = checkBook(ctx, f, size, entries, report);
        std::string tail;
        if (usable && report.mended() && mendedTail(entries, size, tail)) {
            mended = static_cast<Mended*>(malloc(sizeof(Mended)));
            unsigned char* bytes = static_cast<unsigned char*>(malloc(tail.size()));
            if (mended && bytes) {
                memcpy(bytes, tail.data(), tail.size());
                mended->file = f;
                mended->fileSize = size;
                mended->tail = bytes;
                mended->tailSize = tail.size();
                mended->at = 0;
            } else {
                free(mended);
                free(bytes);
                mended = nullptr;
            }
        }
        if (!mended) report = ArchiveMend();
    }
    if (!mended) fclose(f);
    return mended;
}

}  // namespace

fz_stream* openMendedArchive(fz_context* ctx, const char* path, bool ebook, ArchiveMend& report) {
    report = ArchiveMend();
    bool refused = false;
    Mended* mended = mend(ctx, path, ebook, report, refused);
    if (refused) fz_throw(ctx, FZ_ERROR_GENERIC, "the e-book's directory cannot be read");
    if (!mended) return fz_open_file(ctx, path);
    // fz_new_stream gives the state back through dropMended when it cannot be made.
    fz_stream* stm = fz_new_stream(ctx, mended, nextMended, dropMended);
    stm->seek = seekMended;
    return stm;
}
