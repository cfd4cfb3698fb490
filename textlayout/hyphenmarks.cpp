// The hyphenation marks of a word from a dictionary libhyphen has loaded, worked out as libhyphen's
// own hnj_hyphen_hyphenate3 works them out (its pattern machine, the compound level, the
// distances from the word's ends, the characters no break may touch, UTF-8 letters), but in
// the scratch memory the hyphenator keeps, where libhyphen takes several blocks of the heap for
// every word: lines are broken while the page scrolls, and no frame may take any.
//
// The library's non-standard breaks (a replacement at the break, as old German "ck" to "k-k")
// are followed as far as they change the standard marks around them; their replacement texts
// are the dictionary's own strings, never copied.
#include "hyphenmarks.h"

#include <string.h>

namespace {

// The extra letters a ligature of a UTF-8 dictionary counts for (as Debian's libhyphen is built:
// a two-letter ligature counts as one letter, a three-letter one as two).
int ligatureLength(unsigned char c) {
    switch (c) {
    case 0x83:  // ffi
    case 0x84:  // ffl
        return 1;
    }
    return 0;
}

// The letters in the first `n` bytes of `word`.
int letterCount(const char* word, int n, bool utf8) {
    int i = 0, j = 0;
    while (j < n && word[j] != '\0') {
        i++;
        if (utf8 && (unsigned char)word[j] == 0xEF && (unsigned char)word[j + 1] == 0xAC) i += ligatureLength(word[j + 2]);
        for (j++; utf8 && (word[j] & 0xc0) == 0x80; j++) {
        }
    }
    return i;
}

bool isDigit(char c) {
    return c <= '9' && c >= '0';
}

// No break within `lhmin` letters of the start, nor a replacement too short for it.
void keepStart(bool utf8, const char* word, HyphenMarks& m, int lhmin) {
    int i = 1, j;
    if (utf8 && (unsigned char)word[0] == 0xEF && (unsigned char)word[1] == 0xAC) i += ligatureLength(word[2]);
    for (j = 0; isDigit(word[j]); j++) i--;
    for (j = 0; i < lhmin && word[j] != '\0'; i++) do {
            if (m.rep[j]) {
                const char* rh = strchr(m.rep[j], '=');
                if (rh && letterCount(word, j - m.pos[j] + 1, utf8) + letterCount(m.rep[j], (int)(rh - m.rep[j]), utf8) < lhmin) {
                    m.rep[j] = nullptr;
                    m.hyphens[j] = '0';
                }
            } else {
                m.hyphens[j] = '0';
            }
            j++;
            if (utf8 && (unsigned char)word[j] == 0xEF && (unsigned char)word[j + 1] == 0xAC) i += ligatureLength(word[j + 2]);
        } while (utf8 && (word[j] & 0xc0) == 0x80);
}

// No break within `rhmin` letters of the end, nor a replacement too short for it.
void keepEnd(bool utf8, const char* word, int size, HyphenMarks& m, int rhmin) {
    int i = 0, j;
    for (j = size - 1; j > 0 && isDigit(word[j]); j--) i--;
    for (j = size - 1; i < rhmin && j > 0; j--) {
        if (m.rep[j]) {
            const char* rh = strchr(m.rep[j], '=');
            if (rh && letterCount(word + j - m.pos[j] + m.cut[j] + 1, 100, utf8) +
                              letterCount(rh + 1, (int)strlen(rh + 1), utf8) <
                          rhmin) {
                m.rep[j] = nullptr;
                m.hyphens[j] = '0';
            }
        } else {
            m.hyphens[j] = '0';
        }
        if (!utf8 || (word[j] & 0xc0) == 0xc0 || (word[j] & 0x80) != 0x80) i++;
    }
}

void clearReplacements(HyphenMarks& m, int size) {
    for (int i = 0; i < size; i++) m.rep[i] = nullptr;
}

// No replacement anywhere, as libhyphen's zeroed arrays start.
void clearMarks(HyphenMarks& m, int size) {
    for (int i = 0; i < size; i++) {
        m.rep[i] = nullptr;
        m.pos[i] = 0;
        m.cut[i] = 0;
    }
}

// One level's patterns over `word` (and, for a dictionary with a compound level under it, that
// level over each compound part): libhyphen's hnj_hyphen_hyph_. `depth` picks the scratch.
void markLevel(const HyphenDict* dict, const char* word, int size, HyphenMarks& m, HyphenScratch& s, int clhmin,
               int crhmin, bool lend, bool rend, int depth) {
    if (depth >= kHyphenDepth) return;
    char* prep = s.prep[depth];
    int* matchLength = s.matchLength;
    int* matchIndex = s.matchIndex;
    const char** matchRepl = s.matchRepl;
    const int prepSize = size + 3;
    int i, j, k;
    bool replSeen = false;

    j = 0;
    prep[j++] = '.';
    for (i = 0; i < size; i++) prep[j++] = isDigit(word[i]) ? '.' : word[i];
    prep[j++] = '.';
    prep[j] = '\0';
    for (i = 0; i < j; i++) m.hyphens[i] = '0';

    int state = 0;
    for (i = 0; i < j; i++) {
        char ch = prep[i];
        for (;;) {
            if (state == -1) {
                state = 0;
                goto nextLetter;
            }
            const HyphenState* h = &dict->states[state];
            for (k = 0; k < h->num_trans; k++)
                if (h->trans[k].ch == ch) {
                    state = h->trans[k].new_state;
                    goto found;
                }
            state = h->fallback_state;
        }
    found: {
        const HyphenState& h = dict->states[state];
        const char* match = h.match;
        const char* repl = h.repl;
        if (match) {
            int offset = i + 1 - (int)strlen(match);
            if (repl) {
                if (!replSeen) {
                    for (int r = 0; r < size; r++) {
                        matchRepl[r] = nullptr;
                        matchIndex[r] = -1;
                    }
                    replSeen = true;
                }
                matchLength[offset + h.replindex] = h.replcut;
            }
            for (k = 0; match[k]; k++) {
                if (m.hyphens[offset + k] < match[k]) {
                    m.hyphens[offset + k] = match[k];
                    if (match[k] & 1) {
                        matchRepl[offset + k] = repl;
                        if (repl && k >= h.replindex && k <= h.replindex + h.replcut)
                            matchIndex[offset + h.replindex] = offset + k;
                    }
                }
            }
        }
    }
    nextLetter:;
    }

    for (i = 0; i < j - 3; i++) m.hyphens[i] = m.hyphens[i + 1];
    for (; i < size; i++) m.hyphens[i] = '0';
    m.hyphens[size] = '\0';

    for (i = 0; i < size; i++) {
        if (replSeen && matchIndex[i] >= 0 && matchRepl[matchIndex[i]]) {
            m.rep[matchIndex[i] - 1] = matchRepl[matchIndex[i]];
            m.pos[matchIndex[i] - 1] = matchIndex[i] - i;
            m.cut[matchIndex[i] - 1] = matchLength[i];
            i += matchLength[i] - 1;
        }
    }

    if (!dict->nextlevel) return;
    // Each part between the compound marks is marked as a word of its own (by this level, then
    // the one under it); a word of one part gets the level under this one.
    HyphenMarks& part = s.part[depth];
    int begin = 0;
    clearReplacements(part, size);
    for (i = 0; i < size; i++) {
        if (!((m.hyphens[i] & 1) || (begin > 0 && i + 1 == size))) continue;
        if (i - begin > 1) {
            int hyph = 0;
            prep[i + 2] = '\0';
            // A non-standard break at the part's end (Schiffahrt): the part ends as replaced.
            if (m.rep[i]) {
                const char* l = strchr(m.rep[i], '=');
                int offset = 2 + i - m.pos[i];
                strncpy(prep + offset, m.rep[i], prepSize - offset - 1);
                prep[prepSize - 1] = '\0';
                if (l) {
                    hyph = (int)(l - m.rep[i]) - m.pos[i];
                    prep[2 + i + hyph] = '\0';
                }
            }
            markLevel(dict, prep + begin + 1, i - begin + 1 + hyph, part, s, clhmin, crhmin,
                      begin > 0 ? false : lend, (m.hyphens[i] & 1) ? false : rend, depth + 1);
            for (j = 0; j < i - begin - 1; j++) {
                m.hyphens[begin + j] = part.hyphens[j];
                if (part.rep[j]) {
                    m.rep[begin + j] = part.rep[j];
                    m.pos[begin + j] = part.pos[j];
                    m.cut[begin + j] = part.cut[j];
                }
            }
            prep[i + 2] = word[i + 1];
            if (m.rep[i]) {
                strncpy(prep + 1, word, prepSize - 2);
                prep[prepSize - 1] = '\0';
            }
        }
        begin = i + 1;
        clearReplacements(part, size);
    }
    // A word of one part.
    if (begin == 0) {
        markLevel(dict->nextlevel, word, size, m, s, clhmin, crhmin, lend, rend, depth + 1);
        if (!lend) keepStart(dict->utf8, word, m, clhmin);
        if (!rend) keepEnd(dict->utf8, word, size, m, crhmin);
    }
}

}  // namespace

bool hyphenMarks(const HyphenDict* dict, const char* word, int size, int lhmin, int rhmin, int clhmin, int crhmin,
                 HyphenMarks& m, HyphenScratch& s) {
    if (size < 0 || size > kHyphenWordBytes) return false;
    clearMarks(m, size + 1);
    lhmin = lhmin > dict->lhmin ? lhmin : dict->lhmin;
    rhmin = rhmin > dict->rhmin ? rhmin : dict->rhmin;
    clhmin = clhmin > dict->clhmin ? clhmin : dict->clhmin;
    crhmin = crhmin > dict->crhmin ? crhmin : dict->crhmin;
    markLevel(dict, word, size, m, s, clhmin, crhmin, true, true, 0);
    keepStart(dict->utf8, word, m, lhmin > 0 ? lhmin : 2);
    keepEnd(dict->utf8, word, size, m, rhmin > 0 ? rhmin : 2);

    // Characters (or strings) no break may stand beside.
    if (dict->nohyphen) {
        const char* nh = dict->nohyphen;
        for (int n = 0; n <= dict->nohyphenl; n++) {
            const char* at = strstr(word, nh);
            while (at) {
                m.hyphens[at - word + strlen(nh) - 1] = 0;
                if (at - word - 1 >= 0) m.hyphens[at - word - 1] = 0;
                at = strstr(at + 1, nh);
            }
            nh = nh + strlen(nh) + 1;
        }
    }

    if (!dict->utf8) return true;
    // From bytes to letters: each letter takes its last byte's mark.
    if (((unsigned char)word[0] >> 6) == 2) return false;
    int i, j;
    for (i = 0, j = -1; i < size; i++) {
        if (((unsigned char)word[i] >> 6) != 2) j++;
        m.hyphens[j] = m.hyphens[i];
        int l = m.pos[i];
        m.pos[j] = 0;
        for (int k = 0; k < l; k++)
            if (((unsigned char)word[i - k] >> 6) != 2) m.pos[j]++;
        int k = i - l + 1;
        l = k + m.cut[i];
        m.cut[j] = 0;
        for (; k < l; k++)
            if (((unsigned char)word[k] >> 6) != 2) m.cut[j]++;
        m.rep[j] = m.rep[i];
        if (j < i) {
            m.rep[i] = nullptr;
            m.pos[i] = 0;
            m.cut[i] = 0;
        }
    }
    m.hyphens[j + 1] = '\0';
    return true;
}
