#include "palm.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include <new>

#include "textlayout.h"

namespace {

const int kHeaderBytes = 78;
const int kRecordListAt = 78;
const int kEntryBytes = 8;
const int kDocHeaderBytes = 16;

unsigned be16(const unsigned char* p) {
    return (unsigned)p[0] << 8 | p[1];
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

bool identifies(const unsigned char* header) {
    const unsigned char* type = header + 60;
    const unsigned char* creator = header + 64;
    return memcmp(type, "TEXt", 4) == 0 || memcmp(creator, "REAd", 4) == 0 || memcmp(type, "BOOK", 4) == 0 ||
           memcmp(creator, "MOBI", 4) == 0;
}

// Offsets are unsigned 32-bit: a long, which fseek takes, may not hold them.
bool seekTo(FILE* f, uint32_t offset) {
    return fseeko(f, (off_t)offset, SEEK_SET) == 0;
}

bool readAt(FILE* f, uint32_t offset, unsigned char* to, size_t count) {
    if (!seekTo(f, offset)) return false;
    return fread(to, 1, count, f) == count;
}

bool recordOffset(FILE* f, unsigned index, uint32_t& offset) {
    unsigned char entry[4];
    if (!readAt(f, kRecordListAt + (uint32_t)kEntryBytes * index, entry, 4)) return false;
    offset = be32(entry);
    return true;
}

// Makes room for `wanted` bytes of text (and a 0 after them), growing by doubling up to `most`.
bool reserve(char*& text, size_t& room, size_t wanted, size_t most) {
    if (wanted <= room) return true;
    size_t grown = room ? room : wanted;
    while (grown < wanted) grown = grown > most / 2 ? most : 2 * grown;
    char* more = static_cast<char*>(realloc(text, grown + 1));
    if (!more) return false;
    text = more;
    room = grown;
    return true;
}

// What the container's header and record 0 say about the text.
struct BookHeader {
    unsigned records;
    uint32_t firstRecord;  // where record 0 starts
    unsigned compression;  // 1 stored, 2 PalmDOC compressed
    uint32_t announced;    // the text length record 0 gives
};

// Reads the container's header and record 0's; false when the file is no Palm DOC book this
// reader can decode, saying so on the standard output where a reader would want to know.
bool readBookHeader(FILE* f, const char* path, BookHeader& book, int* isHtml) {
    unsigned char header[kHeaderBytes];
    if (fread(header, 1, kHeaderBytes, f) != (size_t)kHeaderBytes) return false;
    if (!identifies(header)) {
        printf("%s is not a Palm Doc file\n", path);
        return false;
    }
    *isHtml = memcmp(header + 60, "BOOK", 4) == 0 || memcmp(header + 64, "MOBI", 4) == 0 ? 1 : 0;

    book.records = be16(header + 76);
    unsigned char entry0[4];
    unsigned char docHeader[kDocHeaderBytes];
    if (book.records == 0 || !readAt(f, kRecordListAt, entry0, 4) ||
        !readAt(f, be32(entry0), docHeader, kDocHeaderBytes))
        return false;
    book.firstRecord = be32(entry0);
    book.compression = be16(docHeader);
    if (book.compression != 1 && book.compression != 2) {
        printf("error: unknown file compression type: %d\n", (int)book.compression);
        return false;
    }
    book.announced = be32(docHeader + 4);
    return true;
}

// No record decodes to more than its buffer, and a text is read up to the same cap as plain
// text; an announced length beyond either would only be zeros.
size_t textBound(const BookHeader& book) {
    size_t most = (size_t)(book.records - 1) * kPalmRecordBytes;
    if (most > (size_t)kTextByteCap) most = kTextByteCap;
    if (book.announced < most) most = book.announced;
    return most;
}

// Reads text record `i` as it is stored into `raw`, from `start`. False when the record list or
// the record cannot be read, which fails the whole book; `intact` is cleared when the record is
// malformed, and what was read of it still counts.
bool readRecord(FILE* f, unsigned i, unsigned records, unsigned char* raw, uint32_t& start, size_t& rawLength,
                bool& intact) {
    uint32_t next = 0;
    bool last = i + 1 >= records;
    if (!recordOffset(f, i, start) || (!last && !recordOffset(f, i + 1, next))) return false;
    intact = true;
    rawLength = 0;
    if (last) {
        // The last record runs to the end of the file, which is found by reading, not by
        // asking the file's size.
        if (seekTo(f, start)) {
            rawLength = fread(raw, 1, kPalmRecordBytes, f);
            if (rawLength == (size_t)kPalmRecordBytes && fgetc(f) != EOF) intact = false;
        }
        return true;
    }
    intact = next >= start;
    uint32_t span = intact ? next - start : 0;
    rawLength = span;
    if (span > (uint32_t)kPalmRecordBytes) {
        rawLength = kPalmRecordBytes;
        intact = false;
    }
    return rawLength == 0 || readAt(f, start, raw, rawLength);
}

// The announced length stands as far as the file could fill it (`dataEnd` bytes at least):
// PalmDOC compression at most quintuples its input. Whatever the records did not fill stays 0.
// Returns the text's final length.
size_t fitText(char*& text, size_t& room, size_t filled, size_t most, uint64_t dataEnd, unsigned compression) {
    uint64_t fillable = dataEnd * (compression == 2 ? 5 : 1);
    size_t textLength = (uint64_t)most < fillable ? most : (size_t)fillable;
    if (textLength < filled) textLength = filled;
    if (!reserve(text, room, textLength, textLength)) textLength = filled;
    if (textLength < room) {
        char* fitted = static_cast<char*>(realloc(text, textLength + 1));
        if (fitted) text = fitted;
    }
    memset(text + filled, 0, textLength + 1 - filled);
    return textLength;
}

// The text of records 1 on in a new buffer, or null when the first cannot be read; a later record
// that cannot be read ends the text before it. std::bad_alloc when the heap cannot hold the text.
char* readText(FILE* f, const BookHeader& book, size_t& textLength) {
    size_t most = textBound(book);
    // The buffer grows with the records, so that a small file announcing a long text costs
    // no more than the text it holds.
    size_t room = most < 0x10000 ? most : 0x10000;
    char* text = static_cast<char*>(malloc(room + 1));
    if (!text) throw std::bad_alloc();

    // A record as it is stored and as it is decoded: together too large for a thread's stack.
    unsigned char* raw = static_cast<unsigned char*>(malloc(2 * (size_t)kPalmRecordBytes));
    if (!raw) {
        free(text);
        throw std::bad_alloc();
    }
    unsigned char* decoded = raw + kPalmRecordBytes;
    size_t filled = 0;
    // How long the file is at least: as far as the record list, record 0's header and the
    // records read so far reach.
    uint64_t dataEnd = (uint64_t)kRecordListAt + (uint64_t)kEntryBytes * book.records;
    if ((uint64_t)book.firstRecord + kDocHeaderBytes > dataEnd) dataEnd = (uint64_t)book.firstRecord + kDocHeaderBytes;
    for (unsigned i = 1; i < book.records; i++) {
        uint32_t start = 0;
        size_t rawLength = 0;
        // A malformed record ends the text: what it decoded before the fault is still shown.
        bool intact = true;
        if (!readRecord(f, i, book.records, raw, start, rawLength, intact)) {
            // The file ends before this record does, a book cut short: the records before it
            // are whole and are the text. Without one there is no book.
            if (i == 1) {
                free(raw);
                free(text);
                return nullptr;
            }
            most = filled;
            break;
        }
        if (rawLength > 0 && (uint64_t)start + rawLength > dataEnd) dataEnd = (uint64_t)start + rawLength;
        const unsigned char* bytes = raw;
        int count = (int)rawLength;
        if (book.compression == 2) {
            bool whole = true;
            count = palmdoc_decompress(raw, count, decoded, kPalmRecordBytes, whole);
            bytes = decoded;
            intact = intact && whole;
        }
        if ((size_t)count > most - filled) break;
        if (!reserve(text, room, filled + count, most)) {
            free(raw);
            free(text);
            throw std::bad_alloc();
        }
        memcpy(text + filled, bytes, (size_t)count);
        filled += count;
        if (!intact) break;
    }
    free(raw);
    textLength = fitText(text, room, filled, most, dataEnd, book.compression);
    return text;
}

}  // namespace

std::string palmdoc_name(const char* path) {
    unsigned char field[32];
    FILE* f = fopen(path, "rb");
    if (!f) return std::string();
    bool read = fread(field, 1, sizeof field, f) == sizeof field;
    fclose(f);
    if (!read) return std::string();
    std::string name;
    for (unsigned char c : field) {
        if (c == 0) break;
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            name += ' ';
        } else if (c < 0x80) {
            name += char(c);
        } else {
            name += char(0xc0 | c >> 6);
            name += char(0x80 | (c & 0x3f));
        }
    }
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

int palmdoc_is_palmdoc(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    unsigned char header[kHeaderBytes];
    bool is = fread(header, 1, kHeaderBytes, f) == (size_t)kHeaderBytes && identifies(header);
    fclose(f);
    return is ? 1 : 0;
}

int palmdoc_decompress(const unsigned char* in, int inLength, unsigned char* out, int capacity, bool& intact) {
    int i = 0, o = 0;
    intact = true;
    while (i < inLength) {
        unsigned v = in[i++];
        if (v >= 1 && v <= 8) {
            if ((int)v > inLength - i || (int)v > capacity - o) {
                intact = false;
                return o;
            }
            memcpy(out + o, in + i, v);
            i += v;
            o += v;
        } else if (v <= 0x7f) {
            if (o >= capacity) {
                intact = false;
                return o;
            }
            out[o++] = (unsigned char)v;
        } else if (v <= 0xbf) {
            if (i >= inLength) {
                intact = false;
                return o;
            }
            unsigned w = in[i++];
            int distance = (int)(((v << 8 | w) >> 3) & 0x7ff);
            int count = (int)(w & 7) + 3;
            if (distance == 0 || distance > o || count > capacity - o) {
                intact = false;
                return o;
            }
            // One byte at a time: an overlapping copy repeats what it has just written.
            for (int k = 0; k < count; k++, o++) out[o] = out[o - distance];
        } else {
            if (capacity - o < 2) {
                intact = false;
                return o;
            }
            out[o++] = ' ';
            out[o++] = (unsigned char)(v ^ 0x80);
        }
    }
    return o;
}

char* palmdoc_decode(const char* path, int* length, int* isHtml, unsigned* announced) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    BookHeader book;
    size_t textLength = 0;
    char* text = nullptr;
    try {
        text = readBookHeader(f, path, book, isHtml) ? readText(f, book, textLength) : nullptr;
    } catch (...) {
        fclose(f);
        throw;
    }
    fclose(f);
    if (text) *length = (int)textLength;
    if (text && announced) *announced = book.announced;
    return text;
}
