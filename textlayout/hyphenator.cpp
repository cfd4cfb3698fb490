// Dictionary hyphenation through libhyphen: TeX (Liang) patterns of one language, read from a
// dictionary file in the program's folder by our own loader (hyphenpatterns.cpp).
#include <hyphen.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unicase.h>
#include <unistr.h>
#include <unictype.h>

#include <new>

#include "hyphenmarks.h"
#include "hyphenpatterns.h"
#include "textlayout.h"

namespace {

// Words longer than this are not hyphenated (none of a language is).
const int kLongestWord = 64;
const int kLettersBefore = 2;
const int kLettersAfter = 3;
// A dictionary file larger than this is not read (the largest Debian has is 1 MB).
const long kLargestFile = 4L << 20;

}  // namespace

LHyphenator* LHyphenator::load(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    char* bytes = size > 0 && size <= kLargestFile && fseek(f, 0, SEEK_SET) == 0
                      ? static_cast<char*>(malloc((size_t)size))
                      : nullptr;
    bool read = bytes && fread(bytes, 1, (size_t)size, f) == (size_t)size;
    fclose(f);
    HyphenDict* dict = read ? readHyphenPatterns(bytes, (size_t)size) : nullptr;
    free(bytes);
    if (!dict) return nullptr;
    LHyphenator* h = new (std::nothrow) LHyphenator();
    if (!h) {
        freeHyphenPatterns(dict);
        return nullptr;
    }
    h->dict = dict;
    h->scratch = new (std::nothrow) HyphenScratch;
    h->marks = new (std::nothrow) HyphenMarks;
    if (!h->scratch || !h->marks) {
        delete h;
        return nullptr;
    }
    if (!dict->utf8) {
        h->converter = iconv_open(dict->cset, "UTF-32LE");
        if (h->converter == (iconv_t)-1) {
            delete h;
            return nullptr;
        }
    }
    return h;
}

LHyphenator::~LHyphenator() {
    delete scratch;
    delete marks;
    if (converter != (iconv_t)-1) iconv_close(converter);
    freeHyphenPatterns(dict);
}

// The dictionary's bytes of one lower-case letter: UTF-8, or its single-byte codepage.
int LHyphenator::encode(unsigned letter, char* out) {
    if (dict->utf8) return u8_uctomb(reinterpret_cast<uint8_t*>(out), letter, 6);
    unsigned char in[4] = {(unsigned char)letter, (unsigned char)(letter >> 8), (unsigned char)(letter >> 16), 0};
    char* ip = reinterpret_cast<char*>(in);
    char* op = out;
    size_t il = 4, ol = 6;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &ip, &il, &op, &ol) == (size_t)-1) return 0;
    return (int)(op - out);
}

int LHyphenator::encodeWord(const unsigned short* word, int count, char* bytes) {
    int length = 0;
    for (int i = 0; i < count; i++) {
        int n = encode(uc_tolower(word[i]), bytes + length);
        if (n <= 0) return 0;  // a letter the dictionary's codepage lacks
        length += n;
    }
    bytes[length] = 0;
    return length;
}

bool LHyphenator::hyphenate(const unsigned short* word, int count, unsigned char* allowed) {
    memset(allowed, 0, (size_t)(count > 0 ? count : 0));
    if (count < kLettersBefore + kLettersAfter || count > kLongestWord) return false;
    char bytes[kLongestWord * 6 + 1];
    int length = encodeWord(word, count, bytes);
    if (length == 0) return false;
    if (!hyphenMarks(dict, bytes, length, kLettersBefore, kLettersAfter, kLettersBefore, kLettersAfter, *marks,
                     *scratch))
        return false;
    bool any = false;
    // One mark per letter: an odd one allows a break after the letter.
    for (int i = kLettersBefore; i <= count - kLettersAfter; i++) {
        int b = i - 1;
        // Breaks that change the letters (old German "ck" to "k-k") are not taken.
        if ((marks->hyphens[b] & 1) && !marks->rep[b]) {
            allowed[i] = 1;
            any = true;
        }
    }
    return any;
}

bool LHyphenator::hyphenateWithLibrary(const unsigned short* word, int count, unsigned char* allowed) {
    memset(allowed, 0, (size_t)(count > 0 ? count : 0));
    if (count < kLettersBefore + kLettersAfter || count > kLongestWord) return false;
    char bytes[kLongestWord * 6 + 1];
    int length = encodeWord(word, count, bytes);
    if (length == 0) return false;
    char hyphens[kLongestWord * 6 + 5];
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    int failed = hnj_hyphen_hyphenate3(dict, bytes, length, hyphens, nullptr, &rep, &pos, &cut, kLettersBefore,
                                       kLettersAfter, kLettersBefore, kLettersAfter);
    bool any = false;
    if (!failed) {
        // One mark per letter (libhyphen counts a UTF-8 dictionary's letters, not its bytes): an
        // odd one allows a break after the letter.
        for (int i = kLettersBefore; i <= count - kLettersAfter; i++) {
            int b = i - 1;
            if ((hyphens[b] & 1) && !(rep && rep[b])) {
                allowed[i] = 1;
                any = true;
            }
        }
    }
    if (rep) {
        for (int i = 0; i < length; i++) free(rep[i]);
        free(rep);
    }
    free(pos);
    free(cut);
    return any;
}
