// Decoding document bytes to UTF-16. A forced encoding is taken as it is; otherwise what the
// bytes settle decides (a byte-order mark, the encoding the document declares, the byte order
// UTF-16 text shows, pure ASCII, UTF-8), and for the rest, text in one of the 8-bit and East
// Asian codepages, the reader's encoding is weighed against the universal charset detector's
// answer and the codepages close to it, each read on a sample and judged by how much of it
// reads as words.
#include "textdecoding.h"

#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <uchardet.h>
#include <unictype.h>

#include <algorithm>

#include "fzmemory.h"
#include "logtofile.h"
#include "textlayout.h"

const LTextEncoding kTextEncodings[] = {
    {kAutoEncoding, "Auto"},
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"CP1251", "Cyrillic (Windows-1251)"},
    {"KOI8-R", "Russian (KOI8-R)"},
    {"KOI8-U", "Ukrainian (KOI8-U)"},
    {"CP866", "Cyrillic (DOS 866)"},
    {"ISO-8859-5", "Cyrillic (ISO-8859-5)"},
    {"CP1252", "Western (Windows-1252)"},
    {"ISO-8859-1", "Western (ISO-8859-1)"},
    {"ISO-8859-15", "Western (ISO-8859-15)"},
    {"CP1250", "Central European (Windows-1250)"},
    {"ISO-8859-2", "Central European (ISO-8859-2)"},
    {"CP1257", "Baltic (Windows-1257)"},
    {"CP1253", "Greek (Windows-1253)"},
    {"ISO-8859-7", "Greek (ISO-8859-7)"},
    {"CP1254", "Turkish (Windows-1254)"},
    {"ISO-8859-9", "Turkish (ISO-8859-9)"},
    {"CP1255", "Hebrew (Windows-1255)"},
    {"ISO-8859-8", "Hebrew (ISO-8859-8)"},
    {"CP1256", "Arabic (Windows-1256)"},
    {"SHIFT_JIS", "Japanese (Shift-JIS)"},
    {"EUC-JP", "Japanese (EUC-JP)"},
    {"GB18030", "Chinese (GB18030)"},
    {"BIG5", "Chinese (Big5)"},
    {"EUC-KR", "Korean (EUC-KR)"},
    {"TIS-620", "Thai (TIS-620)"},
    {"CP1258", "Vietnamese (Windows-1258)"},
};
const int kTextEncodingCount = (int)(sizeof(kTextEncodings) / sizeof(kTextEncodings[0]));

int textEncodingIndex(const char* name) {
    for (int i = 0; name && i < kTextEncodingCount; i++)
        if (strcasecmp(name, kTextEncodings[i].name) == 0) return i;
    return -1;
}

namespace {

const size_t kOrderSamplePairs = 4096;
// The detector reads this much from just before the first byte beyond ASCII: enough for it to
// be sure, little enough that a book of megabytes costs nothing more than a page of it.
const size_t kDetectionBytes = 16 * 1024;
const size_t kSampleLead = 256;
// Whether text is UTF-8 is judged on this much of it.
const size_t kUtf8JudgedBytes = 64 * 1024;
// Readings are compared on this many bytes of the sample.
const size_t kJudgedBytes = 4096;
// From this many bytes beyond ASCII in the sample, the detector's reading wins over the reader's
// encoding when both read as well; on fewer, the detector guesses among codepages in which the
// bytes are all valid, and the reader's choice stands.
const int kConfidentBytes = 32;
// A reading of the reader's encoding that nothing else contradicts is kept while fewer than this
// many of a thousand letters are out of place.
const int kAcceptablePerMille = 20;

bool isUtf16Name(const char* encoding) {
    return strncasecmp(encoding, "UTF-16", 6) == 0;
}

bool isUtf8Name(const char* encoding) {
    return strcasecmp(encoding, "UTF-8") == 0 || strcasecmp(encoding, "UTF8") == 0;
}

bool isAuto(const char* preference) {
    return !preference || !*preference || strcasecmp(preference, kAutoEncoding) == 0;
}

// UTF-16LE chosen is how the program hands over units of its own (a PDF page's text, reduced
// markup), which may be too few to show their byte order and look like ASCII: taken as it is.
bool isProgramUnits(const char* encoding) {
    return strncasecmp(encoding, "UTF-16LE", 8) == 0;
}

// One spelling for the names the detector, the preferences and documents use for one codepage.
void canonicalName(const char* name, char* out) {
    size_t n = 0;
    for (; name[n] && n + 1 < (size_t)kEncodingNameBytes; n++) {
        char c = name[n];
        out[n] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    out[n] = 0;
    // CP1251 and WINDOWS-1251 are one codepage.
    if (strncmp(out, "CP125", 5) == 0 && out[5] >= '0' && out[5] <= '8' && out[6] == 0) {
        char digit = out[5];
        strcpy(out, "WINDOWS-125");
        out[11] = digit;
        out[12] = 0;
    }
    if (strcmp(out, "UTF8") == 0) strcpy(out, "UTF-8");
    if (strcmp(out, "SJIS") == 0 || strcmp(out, "SHIFT-JIS") == 0) strcpy(out, "SHIFT_JIS");
    if (strcmp(out, "LATIN1") == 0) strcpy(out, "ISO-8859-1");
}

// Codepages that read most text the same and differ in a few letters or signs: the detector
// cannot tell them apart, the letters they make can.
const char* const kFamilies[][4] = {
    {"WINDOWS-1252", "ISO-8859-1", "ISO-8859-15", nullptr},
    {"WINDOWS-1250", "ISO-8859-2", nullptr, nullptr},
    {"WINDOWS-1251", "MAC-CYRILLIC", nullptr, nullptr},
    {"KOI8-R", "KOI8-U", nullptr, nullptr},
    {"WINDOWS-1253", "ISO-8859-7", nullptr, nullptr},
    {"WINDOWS-1255", "ISO-8859-8", nullptr, nullptr},
    {"WINDOWS-1254", "ISO-8859-9", nullptr, nullptr},
    {"WINDOWS-1257", "ISO-8859-13", nullptr, nullptr},
    {"UHC", "EUC-KR", nullptr, nullptr},
    {"SHIFT_JIS", "CP932", nullptr, nullptr},
    {"BIG5", "BIG5-HKSCS", nullptr, nullptr},
};

// The family of a canonical name, or null for a codepage of its own.
const char* const* familyOf(const char* name) {
    for (const auto& family : kFamilies)
        for (int i = 0; i < 4 && family[i]; i++)
            if (strcmp(family[i], name) == 0) return family;
    return nullptr;
}

// What Auto weighs when the detector has no answer: the codepages most 8-bit text is in.
const char* const kUndetectedCandidates[] = {"WINDOWS-1252", "WINDOWS-1251", "KOI8-R", "WINDOWS-1250"};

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

void putReplacement(char*& out) {
    out[0] = (char)0xFD;
    out[1] = (char)0xFF;
    out += 2;
}

// A conversion that always exists failing too means there was no memory for a converter (the C
// library reports it as an unknown conversion): a shortfall, not a text to read otherwise.
void noteConverterShortfall() {
    iconv_t always = iconv_open("UTF-16LE", "UTF-8");
    if (always == (iconv_t)-1)
        ++lMemoryShortfalls;
    else
        iconv_close(always);
}

// Converts the `len` bytes at `in`, the top of `block`, into UTF-16LE units from the block's
// start on, and gives their count. The converter's room always ends where the unread bytes
// begin, so it never writes over them; as long as no byte makes more than one unit the room
// stays ahead of the bytes (each call converts at least half of what is left), and should an
// encoding make more, the text ends where the units would overtake the bytes.
// Bytes the converter stops at become U+FFFD: one for a byte, one for a unit of two bytes in
// UTF-16, so that a bad unit does not shift the rest of the text by a byte. Without a converter
// nothing is decoded.
size_t convertDown(char* block, char* in, size_t len, const char* encoding) {
    iconv_t converter = iconv_open("UTF-16LE", encoding);
    if (converter == (iconv_t)-1) {
        noteConverterShortfall();
        return 0;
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
        if (in - out < 2) break;
        putReplacement(out);
        // An incomplete character at the end stands for all its bytes.
        if (errno == EINVAL) break;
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
                             bool compose = false, size_t spare = 0) {
    size_t units = convertDown(block, bytesInBlock(block, len) + skip, len - skip, encoding);
    if (compose) units = (size_t)normalizeInPlace(reinterpret_cast<unsigned short*>(block), (int)units);
    // The block was made with room for the spare units (see decodeBlock's callers).
    size_t keep = units + 1 + spare;
    // Should shrinking fail, the units stand where they are.
    char* fitted = reallocAligned(block, 2 * keep, 2 * units);
    if (!fitted) fitted = block;
    unsigned short* text = reinterpret_cast<unsigned short*>(fitted);
    text[units] = 0;
    count = (int)units;
    return text;
}

// A copy of `data` in a block of its own, decoded: for samples.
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

// The well-formed UTF-8 sequences of more than one byte (shortest forms, no surrogates, at most
// U+10FFFF) in the bytes, and the bytes that start none, up to `enoughBad` of them; a sequence
// cut off by the end of the bytes counts as well-formed, since files are cut at a size.
void countUtf8(const unsigned char* b, size_t len, size_t enoughBad, size_t& good, size_t& bad) {
    good = bad = 0;
    size_t i = 0;
    while (i < len && bad < enoughBad) {
        unsigned char c = b[i];
        if (c < 0x80) {
            i = firstAboveAscii(b + i, len - i) + i;
            continue;
        }
        size_t n = 0;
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
        }
        bool wellFormed = n > 0;
        size_t k = 1;
        for (; wellFormed && k <= n && i + k < len; k++) {
            unsigned char t = b[i + k];
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) wellFormed = false;
        }
        if (wellFormed) {
            good++;
            i += n + 1;
        } else {
            bad++;
            i++;
        }
    }
}

// UTF-8 it is when every sequence is well-formed, or when a stray bad byte or two stand among
// many good sequences (a file mended by hand, a character cut by a copy): those become U+FFFD.
// The first kUtf8JudgedBytes from the first byte beyond ASCII tell; what a book has further on
// only costs time to read (a codepage's text would be read through to its end).
bool readsAsUtf8(const unsigned char* b, size_t len) {
    size_t first = firstAboveAscii(b, len);
    b += first;
    len = std::min(len - first, kUtf8JudgedBytes);
    size_t good = 0, bad = 0;
    countUtf8(b, len, 1, good, bad);
    if (bad == 0) return true;
    countUtf8(b, len, len, good, bad);
    return good >= 8 && bad * 8 <= good;
}

// The detector's answer, canonical, in `name`; false without one.
bool detect(const char* data, size_t len, char* name) {
    uchardet_t detector = uchardet_new();
    if (!detector) return false;
    bool found = false;
    if (uchardet_handle_data(detector, data, len) == 0) {
        uchardet_data_end(detector);
        const char* charset = uchardet_get_charset(detector);
        if (charset && *charset && strlen(charset) < (size_t)kEncodingNameBytes) {
            canonicalName(charset, name);
            // Its answer for bytes that are all ASCII, and UTF-8, were settled before.
            found = strcmp(name, "ASCII") != 0 && strcmp(name, "UTF-8") != 0;
        }
    }
    uchardet_delete(detector);
    return found;
}

bool joinsAnyScript(const uc_script_t* script) {
    return !script || strcmp(script->name, "Common") == 0 || strcmp(script->name, "Inherited") == 0;
}

// Scripts one word may mix in real text: Japanese writes kanji and kana together, Korean hanja
// among Hangul.
bool scriptsMix(const uc_script_t* a, const uc_script_t* b) {
    auto east = [](const uc_script_t* s) {
        return strcmp(s->name, "Han") == 0 || strcmp(s->name, "Hiragana") == 0 || strcmp(s->name, "Katakana") == 0 ||
               strcmp(s->name, "Hangul") == 0 || strcmp(s->name, "Bopomofo") == 0;
    };
    return east(a) && east(b);
}

// How a reading of a sample looks: its letters, and the signs of a wrong codepage among them:
// units no text holds (U+FFFD for bytes that did not convert, controls, private use, unassigned
// codes), words that mix scripts ("Zьrich" is Latin-1 read as Cyrillic), a capital after a small
// letter inside a word (Greek read as Cyrillic turns its accented vowels into capitals), and a
// sign between two letters (box drawing in Ukrainian read as KOI8-R).
struct Reading {
    long letters = 0;
    long misplaced = 0;
    // Misplaced units per thousand letters.
    long perMille() const { return misplaced * 1000 / (letters + 1); }
};

Reading judge(const unsigned short* units, int count) {
    Reading r;
    const uc_script_t* wordScript = nullptr;
    bool mixed = false, capitalInside = false, previousSmall = false, inWord = false, signAfterLetter = false;
    auto endWord = [&]() {
        r.misplaced += mixed + capitalInside;
        wordScript = nullptr;
        mixed = capitalInside = previousSmall = inWord = false;
    };
    for (int i = 0; i < count; i++) {
        ucs4_t c = units[i];
        if (isHighSurrogate(c) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        }
        if (c == 0xFFFD || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0) ||
            (c >= 0x7F && c < 0xA0) || uc_is_general_category(c, UC_CATEGORY_Co) ||
            uc_is_general_category(c, UC_CATEGORY_Cn)) {
            r.misplaced++;
            endWord();
            signAfterLetter = false;
            continue;
        }
        if (uc_is_alpha(c)) {
            if (signAfterLetter) r.misplaced++;
            signAfterLetter = false;
            r.letters++;
            const uc_script_t* script = uc_script(c);
            if (!joinsAnyScript(script)) {
                if (wordScript && wordScript != script && !scriptsMix(wordScript, script)) mixed = true;
                if (!wordScript) wordScript = script;
            }
            if (uc_is_upper(c) && previousSmall) capitalInside = true;
            previousSmall = uc_is_lower(c);
            inWord = true;
            continue;
        }
        if (isCombiningMark((int)c) && inWord) continue;
        // A sign glued to a letter on both sides; the apostrophe and the hyphen are at home there.
        bool sign = c >= 0xA0 && (uc_is_general_category(c, UC_CATEGORY_S) ||
                                  (c >= 0xA0 && c <= 0xBF && c != 0xAD && c != 0xB7) || (c >= 0x2500 && c <= 0x259F));
        bool wasInWord = inWord;
        endWord();
        signAfterLetter = sign && wasInWord;
    }
    endWord();
    return r;
}

// A reading of the sample in `encoding`; false when memory or the converter is missing.
bool readSample(const char* sample, size_t size, const char* encoding, Reading& reading) {
    int count = 0;
    unsigned short* units = convert(sample, std::min(size, kJudgedBytes), encoding, count);
    if (!units) return false;
    // The last unit may be a character cut by the sample's end.
    reading = judge(units, count > 0 ? count - 1 : 0);
    free(units);
    return true;
}

// Of `names` (null-terminated, at most `n`), the one that reads the sample best, `preferred`
// winning a tie; null when none can be read.
const char* bestReading(const char* sample, size_t size, const char* const* names, int n, const char* preferred,
                        Reading* best = nullptr) {
    const char* chosen = nullptr;
    Reading chosenReading;
    // The preferred one first, so that a tie keeps it.
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n && names[i]; i++) {
            bool isPreferred = preferred && strcmp(names[i], preferred) == 0;
            if ((pass == 0) != isPreferred) continue;
            if (!hasConverter(names[i])) continue;
            Reading r;
            if (!readSample(sample, size, names[i], r)) continue;
            if (!chosen || r.perMille() < chosenReading.perMille() ||
                (r.perMille() == chosenReading.perMille() && r.letters > chosenReading.letters)) {
                chosen = names[i];
                chosenReading = r;
            }
        }
    }
    if (best) *best = chosenReading;
    return chosen;
}

// Where the detector and the readings look: from just before the first byte beyond ASCII (a
// long ASCII start tells nothing), at most kDetectionBytes; and how many bytes beyond ASCII it
// holds, counted up to kConfidentBytes.
void detectionSample(const unsigned char* b, size_t len, size_t& start, size_t& size, int& aboveAscii) {
    size_t first = firstAboveAscii(b, len);
    start = first > kSampleLead ? first - kSampleLead : 0;
    size = std::min(len - start, kDetectionBytes);
    aboveAscii = 0;
    for (size_t i = first; i < start + size && aboveAscii < kConfidentBytes; i++) aboveAscii += b[i] >= 0x80;
}

// Whether the document's declared encoding stands: the bytes must not contradict it. A
// declaration of UTF-16 or UTF-32 read from bytes that hold ASCII as single bytes is wrong on
// its face (HTML takes it for UTF-8), and UTF-8 declared for bytes that are not is ignored.
bool declarationStands(const char* declared, const unsigned char* b, size_t len) {
    if (strncmp(declared, "UTF-16", 6) == 0 || strncmp(declared, "UTF-32", 6) == 0 ||
        strncmp(declared, "UCS-", 4) == 0)
        return false;
    if (strcmp(declared, "UTF-8") == 0) return readsAsUtf8(b, len);
    return true;
}

void copyName(char* out, const char* name) {
    size_t n = std::min(strlen(name), (size_t)kEncodingNameBytes - 1);
    memcpy(out, name, n);
    out[n] = 0;
}

// How the bytes are to be read: the encoding, written to `how.used`, and the lead bytes (a
// byte-order mark) left out.
void settleEncoding(const char* data, size_t size, LDecoding& how, size_t& skip) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    char preference[kEncodingNameBytes] = "";
    if (!isAuto(how.preference)) canonicalName(how.preference, preference);
    skip = 0;
    size_t markLength = 0;
    const char* marked = byteOrderMark(bytes, size, markLength);
    if (how.forced && *preference) {
        // A mark of the forced encoding is no part of the text.
        if (marked && (strcmp(marked, preference) == 0 || (isUtf16Name(marked) && strcmp(preference, "UTF-16") == 0)))
            skip = markLength;
        copyName(how.used, preference);
        return;
    }
    if (marked) {
        skip = markLength;
        copyName(how.used, marked);
        return;
    }
    if (*preference && isProgramUnits(preference)) {
        copyName(how.used, preference);
        return;
    }
    if (how.declared && *how.declared) {
        char declared[kEncodingNameBytes];
        canonicalName(how.declared, declared);
        if (declarationStands(declared, bytes, size)) {
            copyName(how.used, declared);
            return;
        }
    }
    if (const char* order = utf16ByteOrder(bytes, size)) {
        copyName(how.used, order);
        return;
    }
    // ASCII reads the same in every codepage offered, whatever digits and signs it holds.
    if (firstAboveAscii(bytes, size) == size || readsAsUtf8(bytes, size)) {
        copyName(how.used, "UTF-8");
        return;
    }

    size_t sampleStart, sampleSize;
    int aboveAscii;
    detectionSample(bytes, size, sampleStart, sampleSize, aboveAscii);
    const char* sample = data + sampleStart;
    char detected[kEncodingNameBytes] = "";
    bool found = detect(sample, sampleSize, detected);

    // The reader's encoding, unless it is one the bytes have shown they are not in: UTF-8 (they
    // are not well-formed) or UTF-16 (they show no byte order).
    bool named = *preference && !isUtf8Name(preference) && !isUtf16Name(preference);
    if (named && !hasConverter(preference)) {
        copyName(how.used, preference);
        return;
    }
    Reading ownReading;
    if (named && !readSample(sample, sampleSize, preference, ownReading)) named = false;

    if (!found) {
        // No answer: the reader's encoding while it reads well, else the likeliest codepage.
        if (named && ownReading.perMille() < kAcceptablePerMille) {
            copyName(how.used, preference);
            return;
        }
        const char* candidates[6];
        int n = 0;
        if (named) candidates[n++] = preference;
        for (const char* c : kUndetectedCandidates) candidates[n++] = c;
        const char* best = bestReading(sample, sampleSize, candidates, n, named ? preference : nullptr);
        copyName(how.used, best ? best : "WINDOWS-1252");
        return;
    }
    if (!hasConverter(detected)) {
        // The detector names a codepage the program cannot read: that is what the reader is
        // told, unless their own encoding reads the text well on little evidence.
        bool own = named && ownReading.perMille() < kAcceptablePerMille && aboveAscii < kConfidentBytes;
        copyName(how.used, own ? preference : detected);
        return;
    }

    const char* single[2] = {detected, nullptr};
    const char* const* family = familyOf(detected);
    if (!family) family = single;
    if (named) {
        for (int i = 0; i < 4 && family[i]; i++) {
            if (strcmp(family[i], preference) == 0) {
                // A close relative of the detector's answer: the reader's choice between them
                // stands unless another reads clearly better.
                copyName(how.used, bestReading(sample, sampleSize, family, 4, preference));
                return;
            }
        }
    }
    Reading theirs;
    const char* best = bestReading(sample, sampleSize, family, 4, detected, &theirs);
    if (!best) best = detected;
    if (named) {
        long own = ownReading.perMille(), other = theirs.perMille();
        if (own < other || (own == other && aboveAscii < kConfidentBytes)) best = preference;
    }
    copyName(how.used, best);
}

// Decodes the `len` bytes at the top of `block` (see blockSize) in place.
unsigned short* decodeBlock(char* block, size_t len, LDecoding& how, int& count) {
    size_t skip = 0;
    how.missingConverter = false;
    settleEncoding(bytesInBlock(block, len), len, how, skip);
    if (!hasConverter(how.used)) {
        how.missingConverter = true;
        noteConverterShortfall();
        char line[96];
        snprintf(line, sizeof(line), "no converter for the text encoding %s", how.used);
        logtofile(line);
        skip = len;  // nothing to decode
    }
    return convertBlock(block, len, skip, how.used, count, true, how.spareUnits > 0 ? (size_t)how.spareUnits : 0);
}

}  // namespace

bool hasConverter(const char* encoding) {
    if (!encoding || !*encoding) return false;
    iconv_t converter = iconv_open("UTF-16LE", encoding);
    if (converter == (iconv_t)-1) return false;
    iconv_close(converter);
    return true;
}

namespace {

// A block for `len` bytes and their units, with room for the units `how` wants spare.
size_t blockSizeFor(size_t len, const LDecoding& how) {
    return blockSize(len) + 2 * (size_t)(how.spareUnits > 0 ? how.spareUnits : 0);
}

}  // namespace

unsigned short* decodeText(const char* data, int len, LDecoding& how, int& count) {
    count = 0;
    size_t size = len > 0 ? (size_t)len : 0;
    char* block = static_cast<char*>(FZAllocAligned(blockSizeFor(size, how)));
    if (!block) return nullptr;
    if (size) memcpy(bytesInBlock(block, size), data, size);
    return decodeBlock(block, size, how, count);
}

unsigned short* decodeTextInPlace(char* bytes, int len, LDecoding& how, int& count) {
    count = 0;
    size_t size = len > 0 ? (size_t)len : 0;
    char* block = reallocAligned(bytes, blockSizeFor(size, how), size);
    if (!block) {
        free(bytes);
        return nullptr;
    }
    if (size) memmove(bytesInBlock(block, size), block, size);
    return decodeBlock(block, size, how, count);
}

unsigned short* decodeText(const char* data, int len, const char* encoding, int& count) {
    LDecoding how;
    how.preference = encoding;
    return decodeText(data, len, how, count);
}

unsigned short* decodeTextInPlace(char* bytes, int len, const char* encoding, int& count) {
    LDecoding how;
    how.preference = encoding;
    return decodeTextInPlace(bytes, len, how, count);
}
