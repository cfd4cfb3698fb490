#include "palm.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int kHeaderBytes = 78;
const int kRecordListAt = 78;
const int kEntryBytes = 8;
const int kDocHeaderBytes = 16;

unsigned be16(const unsigned char* p) {
    return (unsigned)p[0] << 8 | p[1];
}

unsigned long be32(const unsigned char* p) {
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}

bool identifies(const unsigned char* header) {
    const unsigned char* type = header + 60;
    const unsigned char* creator = header + 64;
    return memcmp(type, "TEXt", 4) == 0 || memcmp(creator, "REAd", 4) == 0 || memcmp(type, "BOOK", 4) == 0 ||
           memcmp(creator, "MOBI", 4) == 0;
}

bool readAt(FILE* f, unsigned long offset, unsigned char* to, size_t count) {
    if (fseek(f, (long)offset, SEEK_SET) != 0) return false;
    return fread(to, 1, count, f) == count;
}

// The record list entry's offset; entry n (one past the last) is the end of the file.
bool recordOffset(FILE* f, unsigned records, unsigned index, unsigned long fileSize, unsigned long& offset) {
    if (index >= records) {
        offset = fileSize;
        return true;
    }
    unsigned char entry[4];
    if (!readAt(f, kRecordListAt + (unsigned long)kEntryBytes * index, entry, 4)) return false;
    offset = be32(entry);
    return true;
}

}  // namespace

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

char* palmdoc_decode(const char* path, int* length, int* isHtml) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    unsigned char header[kHeaderBytes];
    if (fread(header, 1, kHeaderBytes, f) != (size_t)kHeaderBytes) {
        fclose(f);
        return nullptr;
    }
    if (!identifies(header)) {
        printf("%s is not a Palm Doc file\n", path);
        fclose(f);
        return nullptr;
    }
    *isHtml = memcmp(header + 60, "BOOK", 4) == 0 || memcmp(header + 64, "MOBI", 4) == 0 ? 1 : 0;

    unsigned records = be16(header + 76);
    unsigned char entry0[4];
    unsigned char docHeader[kDocHeaderBytes];
    if (records == 0 || !readAt(f, kRecordListAt, entry0, 4) || !readAt(f, be32(entry0), docHeader, kDocHeaderBytes)) {
        fclose(f);
        return nullptr;
    }
    unsigned compression = be16(docHeader);
    if (compression != 1 && compression != 2) {
        printf("error: unknown file compression type: %d\n", (int)compression);
        fclose(f);
        return nullptr;
    }

    fseek(f, 0, SEEK_END);
    long end = ftell(f);
    unsigned long fileSize = end > 0 ? (unsigned long)end : 0;

    // No record decodes to more than its buffer, so an announced length beyond that of all the
    // records together (or one past the int range) would only be zeros: it is not allocated.
    unsigned long announced = be32(docHeader + 4);
    unsigned long most = (unsigned long)(records - 1) * kPalmRecordBytes;
    // Nor beyond what the file holds: the records are consecutive stretches of it, and PalmDOC
    // compression at most quintuples its input. A long list of empty records in a small file
    // would otherwise announce hundreds of megabytes of zeros to allocate and decode.
    unsigned long growth = compression == 2 ? 5 : 1;
    if (fileSize < most / growth) most = fileSize * growth;
    if (announced > most) announced = most;
    int textLength = (int)announced;
    // One byte more than announced: the text always ends in a 0, even when the records fill it.
    char* text = static_cast<char*>(calloc((size_t)textLength + 1, 1));
    if (!text) {
        fclose(f);
        return nullptr;
    }
    *length = textLength;

    unsigned char raw[kPalmRecordBytes];
    unsigned char decoded[kPalmRecordBytes];
    int filled = 0;
    for (unsigned i = 1; i < records; i++) {
        unsigned long start, next;
        if (!recordOffset(f, records, i, fileSize, start) || !recordOffset(f, records, i + 1, fileSize, next)) {
            free(text);
            fclose(f);
            return nullptr;
        }
        // A malformed record ends the text: what it decoded before the fault is still shown.
        bool intact = next >= start;
        unsigned long rawLength = intact ? next - start : 0;
        if (rawLength > (unsigned long)kPalmRecordBytes) {
            rawLength = kPalmRecordBytes;
            intact = false;
        }
        if (rawLength > 0 && !readAt(f, start, raw, rawLength)) {
            free(text);
            fclose(f);
            return nullptr;
        }
        const unsigned char* bytes = raw;
        int count = (int)rawLength;
        if (compression == 2) {
            bool whole = true;
            count = palmdoc_decompress(raw, count, decoded, kPalmRecordBytes, whole);
            bytes = decoded;
            intact = intact && whole;
        }
        if (count > textLength - filled) break;
        memcpy(text + filled, bytes, (size_t)count);
        filled += count;
        if (!intact) break;
    }
    fclose(f);
    return text;
}
