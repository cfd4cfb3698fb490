#include "pgformat.h"

#include <string.h>
#include <strings.h>
#include <sys/types.h>

#include <vector>

namespace {

const PGFormatGuess kNone = {PGFormat::None, nullptr};
const PGFormatGuess kEPUB = {PGFormat::EPUB, "epub"};
const PGFormatGuess kComicBook = {PGFormat::ComicBook, "cbz"};
const PGFormatGuess kXPS = {PGFormat::XPS, "xps"};

unsigned readLE(const unsigned char* p, int bytes) {
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

bool startsWith(const std::string& s, const char* prefix, size_t length) {
    return s.size() >= length && memcmp(s.data(), prefix, length) == 0;
}

bool endsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool containsNoCase(const std::string& s, const char* part) {
    return strcasestr(s.c_str(), part) != nullptr;
}

// A picture MuPDF draws, by the signature its format starts with.
const char* pictureMagic(const std::string& head) {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8)) return "png";
    if (startsWith(head, "\xff\xd8\xff", 3)) return "jpg";
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6)) return "gif";
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4)) return "tif";
    if (startsWith(head, "\0\0\0\x0cjP  \r\n\x87\n", 12) || startsWith(head, "\xff\x4f\xff\x51", 4)) return "jp2";
    // "BM" alone starts plenty of text; a bitmap's info header has one of a few known sizes.
    if (startsWith(head, "BM", 2) && head.size() >= 18) {
        unsigned info = readLE(h + 14, 4);
        if (info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124)
            return "bmp";
    }
    return nullptr;
}

bool isPictureName(const std::string& entry) {
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".tif", ".tiff", ".jp2", ".jpx"};
    for (const char* ext : kExtensions) {
        if (endsWithNoCase(entry, ext)) return true;
    }
    return false;
}

bool readAt(FILE* f, long long at, size_t length, std::string& out) {
    out.assign(length, '\0');
    if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0) return false;
    size_t got = fread(&out[0], 1, length, f);
    out.resize(got);
    return got == length;
}

// The entry names of the archive's central directory, as far as kZipDirectoryLimit reaches.
// False when the file has no end-of-directory record that points inside the file.
bool zipEntryNames(FILE* f, long long fileSize, std::vector<std::string>& names) {
    const long long kRecord = 22;
    const long long kSearch = kRecord + 65535;  // the record and the longest archive comment
    if (fileSize < kRecord) return false;
    long long tailStart = fileSize > kSearch ? fileSize - kSearch : 0;
    std::string tail;
    if (!readAt(f, tailStart, static_cast<size_t>(fileSize - tailStart), tail)) return false;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tail.data());
    long long found = -1;
    for (long long i = static_cast<long long>(tail.size()) - kRecord; i >= 0; --i) {
        if (readLE(t + i, 4) == 0x06054b50) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    long long dirSize = readLE(t + found + 12, 4);
    long long dirStart = readLE(t + found + 16, 4);
    long long recordAt = tailStart + found;
    if (dirStart > recordAt) return false;
    if (dirSize > recordAt - dirStart) dirSize = recordAt - dirStart;
    if (dirSize > kZipDirectoryLimit) dirSize = kZipDirectoryLimit;
    std::string dir;
    readAt(f, dirStart, static_cast<size_t>(dirSize), dir);
    const unsigned char* d = reinterpret_cast<const unsigned char*>(dir.data());
    size_t at = 0;
    while (at + 46 <= dir.size() && readLE(d + at, 4) == 0x02014b50) {
        size_t nameLength = readLE(d + at + 28, 2);
        size_t rest = nameLength + readLE(d + at + 30, 2) + readLE(d + at + 32, 2);
        if (at + 46 + nameLength > dir.size()) break;
        names.emplace_back(dir, at + 46, nameLength);
        at += 46 + rest;
    }
    return true;
}

// An e-book's first entry is an uncompressed "mimetype" holding its type.
bool startsAsEPUB(const std::string& head) {
    static const char kType[] = "application/epub+zip";
    const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
    if (head.size() < 30 || readLE(h, 4) != 0x04034b50 || readLE(h + 8, 2) != 0) return false;
    size_t nameLength = readLE(h + 26, 2);
    size_t content = 30 + nameLength + readLE(h + 28, 2);
    return nameLength == 8 && memcmp(h + 30, "mimetype", 8) == 0 && head.size() >= content + sizeof kType - 1 &&
           memcmp(h + content, kType, sizeof kType - 1) == 0;
}

PGFormatGuess zipFormat(const std::string& head, const std::vector<std::string>& names, const std::string& name) {
    if (startsAsEPUB(head)) return kEPUB;
    bool pictures = false;
    for (const std::string& entry : names) {
        if (entry == "META-INF/container.xml") return kEPUB;
        if (containsNoCase(entry, ".fdseq") || containsNoCase(entry, ".fpage")) return kXPS;
        if (isPictureName(entry)) pictures = true;
    }
    if (pictures) return kComicBook;
    if (endsWithNoCase(name, ".epub")) return kEPUB;
    if (endsWithNoCase(name, ".xps") || endsWithNoCase(name, ".oxps")) return kXPS;
    // Any other archive is no text either: as a comic book without pictures it gets the error
    // screen instead of a page of binary.
    return kComicBook;
}

// A tar archive's header block: its checksum counts every byte with the checksum's own eight as
// spaces. The test is the same for old archives and for those with the "ustar" mark.
bool isTarHeader(const unsigned char* h) {
    unsigned stored = 0;
    int digits = 0;
    for (int i = 148; i < 156; ++i) {
        if (h[i] >= '0' && h[i] <= '7') {
            stored = stored * 8 + unsigned(h[i] - '0');
            ++digits;
        } else if (digits > 0 || (h[i] != ' ' && h[i] != 0)) {
            break;
        }
    }
    if (digits == 0) return false;
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += i >= 148 && i < 156 ? ' ' : h[i];
    return sum == stored && h[0] != 0;
}

unsigned long long tarSize(const unsigned char* h) {
    unsigned long long size = 0;
    for (int i = 124; i < 136 && h[i] >= '0' && h[i] <= '7'; ++i) size = size * 8 + unsigned(h[i] - '0');
    return size;
}

// A tar archive whose entries (as far as kZipDirectoryLimit of headers reaches) hold a picture is
// a comic book, which MuPDF reads as it reads one in a ZIP archive.
bool isTarOfPictures(FILE* f, long long fileSize) {
    unsigned char h[512];
    long long at = 0;
    for (long long read = 0; at + 512 <= fileSize && read < kZipDirectoryLimit; read += 512) {
        if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0 || fread(h, 1, 512, f) != 512) return false;
        if (!isTarHeader(h)) return false;
        std::string entry(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 100));
        if (isPictureName(entry)) return true;
        unsigned long long size = tarSize(h);
        if (size > static_cast<unsigned long long>(fileSize)) return false;
        at += 512 + static_cast<long long>((size + 511) / 512 * 512);
    }
    return false;
}

}  // namespace

PGFormatGuess guessFormatOfFile(FILE* f, const std::string& name) {
    std::string head;
    readAt(f, 0, 512, head);
    if (const char* picture = pictureMagic(head)) return {PGFormat::Picture, picture};
    if (fseeko(f, 0, SEEK_END) != 0) return kNone;
    long long size = ftello(f);
    bool zipHead = startsWith(head, "PK\3\4", 4) || startsWith(head, "PK\5\6", 4);
    std::vector<std::string> names;
    // Only a file that starts as an archive is taken for one: a text that merely holds the
    // directory's signature near its end stays a text.
    if (!zipHead) return isTarOfPictures(f, size) ? kComicBook : kNone;
    zipEntryNames(f, size, names);
    return zipFormat(head, names, name);
}

PGFormatGuess guessFormat(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return kNone;
    PGFormatGuess guess = guessFormatOfFile(f, path);
    fclose(f);
    return guess;
}
