// Decoding document bytes to UTF-16. What the bytes settle decides: a byte-order mark, the
// byte order UTF-16 text shows, pure ASCII, valid UTF-8. Otherwise the universal charset
// detector and the chosen codepage are tried, each kept only when it looks like text, and
// then the fallback chain of the chosen codepage, which ends at UTF-16LE.
#include "textlayout.h"

#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <uchardet.h>

#include <algorithm>

#include "fzmemory.h"
#include "logtofile.h"

namespace {

const int kSampleUnits = 1024;
const int kOtherPercentLimit = 15;
// Fewer bytes above ASCII than this do not let the detector overrule the chosen codepage and
// its fallbacks: on a word or two it guesses among codepages in which the bytes are all valid.
const int kSettlingBytes = 4;
// Pairs of bytes sampled for the byte order of UTF-16 text.
const size_t kOrderSamplePairs = 4096;
// The detector reads this much from just before the first byte beyond ASCII; more makes it
// no surer and costs time on a book of megabytes.
const size_t kDetectionBytes = 16 * 1024;
const size_t kSampleLead = 256;
// The chain of tries is short; this bounds it whatever names come in.
const int kMaxTries = 8;

bool isUtf16Name(const char* encoding) {
    return strncmp(encoding, "UTF-16", 6) == 0;
}

const char* fallbackEncoding(const char* tried) {
    if (isUtf16Name(tried)) return "CP1251";
    if (strncmp(tried, "CP1251", 6) == 0) return "UTF-8";
    if (strncmp(tried, "UTF-8", 5) == 0) return "UTF-16LE";
    return "UTF-16";
}

bool isLastTry(const char* encoding) {
    return strncmp(encoding, "UTF-16LE", 8) == 0;
}

bool converterKnown(const char* encoding) {
    iconv_t converter = iconv_open("UTF-16LE", encoding);
    if (converter == (iconv_t)-1) return false;
    iconv_close(converter);
    return true;
}

// The text's block is promised 16-byte alignment. The allocator's own realloc keeps it here; on
// one that does not, the block moves once more.
char* reallocAligned(char* block, size_t bytes, size_t keep) {
    char* moved = static_cast<char*>(realloc(block, bytes));
    if (!moved || (reinterpret_cast<uintptr_t>(moved) & 15) == 0) return moved;
    char* aligned = static_cast<char*>(FZAllocAligned(bytes));
    if (!aligned) return moved;  // whole, if not aligned
    memcpy(aligned, moved, std::min(keep, bytes));
    free(moved);
    return aligned;
}

// The bytes of a text sit at the top of their block, which has room for a unit per byte, a
// terminating 0 unit and a spare unit: its size, and where the bytes begin.
size_t blockSize(size_t len) {
    return 2 * len + 4;
}

char* bytesInBlock(char* block, size_t len) {
    return block + len + 4;
}

// Converts the `len` bytes at `in`, the top of `block`, into UTF-16LE units from the block's
// start on, and gives their count. The converter's room always ends where the unread bytes
// begin, so it never writes over them; as long as no byte makes more than one unit the room
// stays ahead of the bytes (each call converts at least half of what is left), and should an
// encoding make more, the text ends where the units would overtake the bytes.
// Bytes the converter stops at are stepped over: one byte, or one unit of two bytes in UTF-16,
// so that a bad unit does not shift the rest of the text by a byte. Without a converter the
// bytes are taken as they are as UTF-16LE units.
size_t convertDown(char* block, char* in, size_t len, const char* encoding) {
    iconv_t converter = iconv_open("UTF-16LE", encoding);
    if (converter == (iconv_t)-1) {
        memmove(block, in, len & ~(size_t)1);
        return len / 2;
    }
    bool utf16 = isUtf16Name(encoding);
    char* out = block;
    size_t inLeft = len;
    while (inLeft > 0) {
        size_t outLeft = (size_t)(in - out) & ~(size_t)1;
        char* before = in;
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != (size_t)-1) break;
        if (errno == E2BIG) {
            if (in == before) break;
            continue;
        }
        size_t step = utf16 && inLeft >= 2 ? 2 : 1;
        in += step;
        inLeft -= step;
    }
    iconv_close(converter);
    return (size_t)(out - block) / 2;
}

// Decodes the bytes at the top of `block` (see blockSize) in `encoding`, leaving out `skip` lead
// bytes: the block, shrunk to the units and a 0; the units in composed form when `compose`.
unsigned short* convertBlock(char* block, size_t len, size_t skip, const char* encoding, int& count,
                             bool compose = false) {
    size_t units = convertDown(block, bytesInBlock(block, len) + skip, len - skip, encoding);
    if (compose) units = (size_t)normalizeInPlace(reinterpret_cast<unsigned short*>(block), (int)units);
    // Should shrinking fail, the units stand where they are.
    char* fitted = reallocAligned(block, 2 * units + 2, 2 * units);
    if (!fitted) fitted = block;
    unsigned short* text = reinterpret_cast<unsigned short*>(fitted);
    text[units] = 0;
    count = (int)units;
    return text;
}

// A copy of `data` in a block of its own, decoded: for samples and for bytes the caller keeps.
unsigned short* convert(const char* data, size_t len, const char* encoding, int& count) {
    count = 0;
    char* block = static_cast<char*>(FZAllocAligned(blockSize(len)));
    if (!block) return nullptr;
    if (len) memcpy(bytesInBlock(block, len), data, len);
    return convertBlock(block, len, 0, encoding, count);
}

// The encoding a byte-order mark names, and the mark's length; null without one.
const char* byteOrderMark(const unsigned char* b, size_t len, size_t& markLength) {
    if (len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        markLength = 3;
        return "UTF-8";
    }
    if (len >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        markLength = 2;
        return "UTF-16LE";
    }
    if (len >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        markLength = 2;
        return "UTF-16BE";
    }
    markLength = 0;
    return nullptr;
}

// UTF-16 without a mark: characters of the ASCII range (spaces, digits, punctuation, Latin)
// have their zero byte on one side, the high one; single-byte and UTF-8 text has next to no
// zero bytes. Pairs of zeros (a 0 unit, the zero padding of a Palm DOC book) say nothing.
const char* utf16ByteOrder(const unsigned char* b, size_t len) {
    size_t pairs = std::min(len / 2, kOrderSamplePairs);
    size_t counted = 0, lowZero = 0, highZero = 0;
    for (size_t i = 0; i < pairs; i++) {
        unsigned char first = b[2 * i], second = b[2 * i + 1];
        if (first == 0 && second == 0) continue;
        counted++;
        lowZero += first == 0;
        highZero += second == 0;
    }
    size_t least = std::max((size_t)2, counted / 32);
    if (highZero >= least && lowZero * 8 <= highZero) return "UTF-16LE";
    if (lowZero >= least && highZero * 8 <= lowZero) return "UTF-16BE";
    return nullptr;
}

// The offset of the first byte beyond ASCII, or `len`; text is mostly ASCII, so eight bytes
// are looked at in one go.
size_t firstAboveAscii(const unsigned char* b, size_t len) {
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t word;
        memcpy(&word, b + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < len && b[i] < 0x80) i++;
    return i;
}

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF); a
// sequence cut off by the end of the bytes counts as well-formed, since files are cut at a size.
bool isUtf8(const unsigned char* b, size_t len) {
    size_t i = 0;
    while (i < len) {
        unsigned char c = b[i];
        if (c < 0x80) {
            i = firstAboveAscii(b + i, len - i) + i;
            continue;
        }
        size_t n;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; k++) {
            if (i + k >= len) return true;
            unsigned char t = b[i + k];
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return false;
        }
        i += n + 1;
    }
    return true;
}

// The detector's answer when the converter knows it; null without one.
const char* detectedEncoding(const char* data, size_t len, char* name, size_t nameSize) {
    uchardet_t detector = uchardet_new();
    if (!detector) return nullptr;
    const char* found = nullptr;
    if (uchardet_handle_data(detector, data, len) == 0) {
        uchardet_data_end(detector);
        const char* charset = uchardet_get_charset(detector);
        if (charset && *charset && strlen(charset) < nameSize) {
            strcpy(name, charset);
            if (converterKnown(name)) found = name;
        }
    }
    uchardet_delete(detector);
    return found;
}

// Whether the letters beyond ASCII are Latin or Cyrillic (with the signs of general
// punctuation). The detector's answer is checked with this rather than `isValid`, which takes
// every accented Latin letter for a sign; its misreadings of a short Cyrillic text are of other
// scripts (Greek, Arabic, Thai) and are caught here, so that the chosen codepage gets its turn.
bool isLatinOrCyrillic(const unsigned short* units, int count) {
    int n = std::min(count, kSampleUnits);
    int beyond = 0, foreign = 0;
    for (int i = 0; i < n; i++) {
        unsigned short u = units[i];
        if (u < 0x80) continue;
        beyond++;
        bool known = (u >= 0x00A0 && u <= 0x024F) || (u >= 0x0400 && u <= 0x052F) || (u >= 0x2000 && u <= 0x206F) ||
                     u == 0x20AC || u == 0x2116 || u == 0x2122;
        foreign += !known;
    }
    return foreign * 8 <= beyond;
}

// What the detector's answer comes to, judged on the sample: null when its reading is not
// Latin or Cyrillic text; the chosen codepage when that reads the sample plausibly and nearly
// the same, as codepages of one script that differ in a few signs or capitals do (Windows-1251
// and Mac Cyrillic, Latin-1 and Windows-1252): the detector cannot tell them apart on
// ordinary text, and there the user's choice stands; otherwise the answer itself.
const char* judgeDetected(const char* sample, size_t size, const char* detected, const char* chosen) {
    int theirCount = 0, ownCount = 0;
    unsigned short* theirs = convert(sample, size, detected, theirCount);
    if (!theirs) return nullptr;
    const char* answer = nullptr;
    if (isLatinOrCyrillic(theirs, theirCount)) {
        answer = detected;
        unsigned short* own = converterKnown(chosen) ? convert(sample, size, chosen, ownCount) : nullptr;
        if (own && ownCount == theirCount && isLatinOrCyrillic(own, ownCount)) {
            size_t beyond = 0, differing = 0;
            for (int i = 0; i < ownCount; i++) {
                beyond += own[i] >= 0x80 || theirs[i] >= 0x80;
                differing += own[i] != theirs[i];
            }
            if (differing * 4 <= beyond) answer = chosen;
        }
        free(own);
    }
    free(theirs);
    return answer;
}

// Where the detector and the comparison of readings look: from just before the first byte
// beyond ASCII (a long ASCII start tells nothing), at most kDetectionBytes.
void detectionSample(const unsigned char* b, size_t len, size_t& start, size_t& size) {
    size_t first = firstAboveAscii(b, len);
    start = first > kSampleLead ? first - kSampleLead : 0;
    size = std::min(len - start, kDetectionBytes);
}

}  // namespace

bool isValid(unsigned short* text, int count) {
    int n = std::min(count, kSampleUnits);
    if (n <= 0) return true;  // nothing to judge: an empty text is taken as it is
    int others = 0;
    for (int i = 0; i < n; i++)
        if (getType(text[i]) == 3) others++;
    return (others * 100) / n < kOtherPercentLimit;
}

namespace {

// Whether `encoding` reads the bytes as text, judged as `isValid` judges all of them: on the
// first kSampleUnits units, which a prefix of the bytes gives exactly when it yields more (a
// character cut at the prefix's end spoils only the units after it). Bytes the converter steps
// over yield nothing, so the prefix grows until it yields enough or is the whole.
bool readsAsText(const char* data, size_t size, const char* encoding) {
    size_t prefix = std::min(size, (size_t)(4 * kSampleUnits + 8));
    for (;;) {
        int count = 0;
        unsigned short* units = convert(data, prefix, encoding, count);
        if (!units) return false;
        bool enough = count >= kSampleUnits + 2 || prefix == size;
        bool valid = isValid(units, count);
        free(units);
        if (enough) return valid;
        prefix = std::min(size, 2 * prefix);
    }
}

// How the bytes are to be read: the encoding, and the lead bytes (a byte-order mark) left out.
// A detected name is written to `name`.
const char* settleEncoding(const char* data, size_t size, const char* chosen, size_t& skip, char* name,
                           size_t nameSize) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    skip = 0;
    const char* settled = byteOrderMark(bytes, size, skip);
    if (settled) return settled;
    // UTF-16LE, the end of every chain, is taken as it is when it is chosen: it is how the
    // program hands over units of its own (a PDF page's text), which may be too few to show
    // their byte order and look like ASCII.
    if (isLastTry(chosen)) return chosen;
    settled = utf16ByteOrder(bytes, size);
    if (settled) return settled;

    // Only whether there are none, and whether there are a few, matters.
    size_t aboveAscii = 0;
    for (size_t i = firstAboveAscii(bytes, size); i < size && aboveAscii < (size_t)kSettlingBytes; i++)
        aboveAscii += bytes[i] >= 0x80;
    // ASCII reads the same in every codepage offered, whatever digits and signs it holds.
    if (aboveAscii == 0 || isUtf8(bytes, size)) return "UTF-8";

    size_t sampleStart, sampleSize;
    detectionSample(bytes, size, sampleStart, sampleSize);
    const char* sample = data + sampleStart;
    const char* detected = detectedEncoding(sample, sampleSize, name, nameSize);
    // The chosen codepage and its fallbacks, ending at UTF-16LE. The detector's answer comes
    // first; on little evidence only just before the last resort.
    const char* tries[kMaxTries + 1];
    int n = 0;
    bool enough = aboveAscii >= (size_t)kSettlingBytes;
    if (detected && enough) tries[n++] = detected;
    for (const char* e = chosen; n < kMaxTries; e = fallbackEncoding(e)) {
        if (isLastTry(e) && detected && !enough) tries[n++] = detected;
        tries[n++] = e;
        if (isLastTry(e)) break;
    }

    for (int i = 0; i < n; i++) {
        bool last = i == n - 1 || isLastTry(tries[i]);
        if (tries[i] == detected && !last) {
            // Judged on the sample, so that an answer turned down costs no conversion of it all.
            const char* answer = judgeDetected(sample, sampleSize, detected, chosen);
            if (answer) return answer;
            continue;
        }
        if (last || readsAsText(data, size, tries[i])) return tries[i];
    }
    return tries[n - 1];  // not reached: the last try is always taken
}

// Decodes the `len` bytes at the top of `block` (see blockSize) in place.
unsigned short* decodeBlock(char* block, size_t len, const char* encoding, int& count) {
    const char* chosen = encoding ? encoding : "UTF-8";
    if (!converterKnown(chosen)) logtofile((char*)"conversion not founded");
    char name[64];
    size_t skip = 0;
    const char* settled = settleEncoding(bytesInBlock(block, len), len, chosen, skip, name, sizeof(name));
    return convertBlock(block, len, skip, settled, count, true);
}

}  // namespace

unsigned short* decodeText(const char* data, int len, const char* encoding, int& count) {
    count = 0;
    size_t size = len > 0 ? (size_t)len : 0;
    char* block = static_cast<char*>(FZAllocAligned(blockSize(size)));
    if (!block) return nullptr;
    if (size) memcpy(bytesInBlock(block, size), data, size);
    return decodeBlock(block, size, encoding, count);
}

unsigned short* decodeTextInPlace(char* bytes, int len, const char* encoding, int& count) {
    count = 0;
    size_t size = len > 0 ? (size_t)len : 0;
    char* block = reallocAligned(bytes, blockSize(size), size);
    if (!block) {
        free(bytes);
        return nullptr;
    }
    if (size) memmove(bytesInBlock(block, size), block, size);
    return decodeBlock(block, size, encoding, count);
}
