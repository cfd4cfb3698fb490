// Reading a hyphenation dictionary (libhyphen's text form: a character set line, then patterns,
// keywords and an optional NEXTLEVEL) into the state machine libhyphen hyphenates with, built as
// libhyphen's own loader builds it, state for state, but in three blocks a level and without
// its hash of every prefix: the loader's hashing and its thousands of small blocks took 4 ms of
// every text's opening for the English patterns and twice the heap.
//
// The machine is libhyphen's: a state for every prefix of a pattern's letters, numbered as they
// are made (a new pattern's own state first, then its new prefixes from the longest), its
// transitions in the order they were added, its fallback the state of the longest proper suffix
// that has one. Lines are read as libhyphen reads them, up to 99 bytes at a time. What would
// make libhyphen write outside its buffers or recurse without end (an empty NOHYPHEN entry, a
// replacement beyond its pattern or in the level of compounds, a break before the word's
// start) is left out.
#include "hyphenpatterns.h"

#include <hyphen.h>
#include <stdlib.h>
#include <string.h>

namespace {

// One level's machine and the blocks it lives in; the dictionary comes first, so that a
// pointer to it is one to the level.
struct Level {
    HyphenDict dict;
    HyphenTrans* trans;
    char* strings;
};

// A growing array of plain values, given back by its owner.
template <typename T>
struct Grown {
    T* at = nullptr;
    size_t size = 0;
    size_t room = 0;
    ~Grown() { free(at); }
    bool reserve(size_t wanted) {
        if (wanted <= room) return true;
        size_t more = room ? room : 256;
        while (more < wanted) more *= 2;
        T* moved = static_cast<T*>(realloc(at, more * sizeof(T)));
        if (!moved) return false;
        at = moved;
        room = more;
        return true;
    }
    bool push(const T& value) {
        if (!reserve(size + 1)) return false;
        at[size++] = value;
        return true;
    }
};

struct WorkState {
    int match;  // offsets into the strings, or -1
    int repl;
    signed char replindex;
    signed char replcut;
    unsigned char letter;  // of the transition into the state
    int firstChild;        // the states one letter longer, as a list, or -1
    int nextSibling;
};

struct WorkTrans {
    int from;
    int to;
    unsigned char ch;
};

// The state machine of one level while its patterns are read.
class Builder {
public:
    bool utf8 = false;
    char lhmin = 0, rhmin = 0, clhmin = 0, crhmin = 0;
    bool failed = false;

    Builder() {
        failed = !newState();
        for (int& c : rootChild) c = -1;
    }

    // A line as libhyphen's loader takes it (at most 99 bytes and a 0).
    void line(char* buf);
    // The level, made; null when memory ran out. A level of compounds (the first of two)
    // keeps no non-standard breaks: libhyphen splits a word at them into parts that may be
    // longer than the word, and hyphenates the parts by the same level again, without end.
    Level* finish(const char* cset, bool compounds);

private:
    Grown<WorkState> states;
    Grown<WorkTrans> trans;
    Grown<char> strings;
    int nohyphen = -1;
    int nohyphenEntries = 0;
    // The first state's children by letter; the others have a few each, in a list.
    int rootChild[256];
    // The letters of the last pattern and the state of each of their prefixes.
    char lastWord[MAX_CHARS + 2];
    int lastPath[MAX_CHARS + 2] = {0};
    int lastLength = 0;

    bool newState() {
        return states.push(WorkState{-1, -1, 0, 0, 0, -1, -1});
    }
    int string(const char* s, size_t n) {
        size_t at = strings.size;
        if (!strings.reserve(at + n + 1)) return -1;
        memcpy(strings.at + at, s, n);
        strings.at[at + n] = 0;
        strings.size = at + n + 1;
        return (int)at;
    }
    int child(int state, unsigned char ch) const {
        if (state == 0) return rootChild[ch];
        for (int c = states.at[state].firstChild; c >= 0; c = states.at[c].nextSibling)
            if (states.at[c].letter == ch) return c;
        return -1;
    }
    bool addTransition(int from, int to, unsigned char ch) {
        if (!trans.push(WorkTrans{from, to, ch})) return false;
        WorkState& t = states.at[to];
        t.letter = ch;
        if (from == 0) {
            rootChild[ch] = to;
        } else {
            t.nextSibling = states.at[from].firstChild;
            states.at[from].firstChild = to;
        }
        return true;
    }
    void keyword(char* buf);
};

void Builder::keyword(char* buf) {
    // NOHYPHEN: the entries after it, separated by commas; its last byte (the line's end) goes.
    char* space = buf + 8;
    while (*space == ' ' || *space == '\t') space++;
    size_t n = strlen(space);
    if (n > 0) space[--n] = 0;
    // Empty entries would match everywhere: libhyphen would mark before the word's start.
    char kept[MAX_CHARS + 1];
    size_t k = 0;
    int entries = 0;
    for (char* entry = space; entry;) {
        char* comma = strchr(entry, ',');
        size_t length = comma ? (size_t)(comma - entry) : strlen(entry);
        if (length > 0) {
            memcpy(kept + k, entry, length);
            k += length;
            kept[k++] = 0;
            ++entries;
        }
        entry = comma ? comma + 1 : nullptr;
    }
    nohyphen = k ? string(kept, k - 1) : -1;
    nohyphenEntries = entries;
    if (k && nohyphen < 0) failed = true;
}

void Builder::line(char* buf) {
    if (failed) return;
    if (strncmp(buf, "LEFTHYPHENMIN", 13) == 0) {
        lhmin = (char)atoi(buf + 13);
        return;
    }
    if (strncmp(buf, "RIGHTHYPHENMIN", 14) == 0) {
        rhmin = (char)atoi(buf + 14);
        return;
    }
    if (strncmp(buf, "COMPOUNDLEFTHYPHENMIN", 21) == 0) {
        clhmin = (char)atoi(buf + 21);
        return;
    }
    if (strncmp(buf, "COMPOUNDRIGHTHYPHENMIN", 22) == 0) {
        crhmin = (char)atoi(buf + 22);
        return;
    }
    if (strncmp(buf, "NOHYPHEN", 8) == 0) {
        keyword(buf);
        return;
    }
    char word[MAX_CHARS + 2];
    char pattern[MAX_CHARS + 2];
    int j = 0;
    pattern[0] = '0';
    char* repl = strchr(buf, '/');
    signed char replindex = 0;
    signed char replcut = 0;
    if (repl) {
        char* index = strchr(repl + 1, ',');
        *repl = 0;
        if (index) {
            char* index2 = strchr(index + 1, ',');
            *index = 0;
            if (index2) {
                *index2 = 0;
                replindex = (signed char)((signed char)atoi(index + 1) - 1);
                replcut = (signed char)atoi(index2 + 1);
            }
        } else {
            char* r = repl + 1;
            size_t k = strlen(r);
            if (k > 0 && (r[k - 1] == '\r' || r[k - 1] == '\n')) r[k - 1] = 0;
            if (k > 1 && r[k - 2] == '\r') r[k - 2] = 0;
            replindex = 0;
            replcut = (signed char)strlen(buf);
        }
        repl++;
    }
    for (int i = 0; (unsigned char)buf[i] > ' '; i++) {
        if (buf[i] >= '0' && buf[i] <= '9') {
            pattern[j] = buf[i];
        } else {
            word[j] = buf[i];
            pattern[++j] = '0';
        }
    }
    word[j] = 0;
    pattern[j + 1] = 0;
    int i = 0;
    if (!repl) {
        while (pattern[i] == '0') i++;
    } else {
        if (*word == '.') i++;
        if (utf8) {
            // The replacement's place counted in letters becomes one counted in bytes.
            int pu = -1, ps = -1;
            int pc = *word == '.' ? 1 : 0;
            int length = (int)strlen(word);
            for (; pc < length + 1; pc++) {
                if (((unsigned char)word[pc] >> 6) != 2) pu++;
                if (ps < 0 && replindex == pu) {
                    ps = replindex;
                    replindex = (signed char)pc;
                }
                if (ps >= 0 && pu - ps == replcut) {
                    replcut = (signed char)(pc - replindex);
                    break;
                }
            }
            if (*word == '.') replindex--;
        }
    }
    const char* match = pattern + i;
    int matchLength = (int)strlen(match);
    if (!replcut) replcut = (signed char)j;
    // libhyphen lays a match out to end at the letter just read: one that would begin before
    // the word (a digit before its leading "."), or a replacement outside it, is no pattern.
    // The match begins this far into the word between dots at the earliest; a replacement's
    // break there would be noted before the word's first letter.
    const int earliest = j + (*word == '.' ? 0 : 1) - matchLength;
    bool fits = earliest >= 0;
    if (repl && (replindex < 0 || replcut < 1 || replindex + replcut > matchLength || (earliest == 0 && (match[0] & 1))))
        fits = false;
    if (!fits) return;

    // The longest prefix of the letters that has a state; the rest get new ones, the whole
    // word's first, then its prefixes from the longest, as libhyphen numbers them.
    // Patterns come mostly in order: the walk starts where the last one's letters part.
    int depth = 0;
    while (depth < j && depth < lastLength && word[depth] == lastWord[depth]) depth++;
    int state = lastPath[depth];
    for (; depth < j; depth++) {
        int next = child(state, (unsigned char)word[depth]);
        if (next < 0) break;
        state = next;
        lastPath[depth + 1] = next;
    }
    int target = state;
    if (depth < j) {
        int first = (int)states.size;
        for (int k = j; k > depth; k--)
            if (!newState()) {
                failed = true;
                return;
            }
        target = first;
        // State first + (j - k) stands for the first k letters.
        for (int k = j; k > depth; k--) {
            lastPath[k] = first + (j - k);
            int parent = k - 1 > depth ? first + (j - (k - 1)) : state;
            if (!addTransition(parent, first + (j - k), (unsigned char)word[k - 1])) {
                failed = true;
                return;
            }
        }
    }
    memcpy(lastWord, word, (size_t)j);
    lastLength = j;
    int matchAt = string(match, (size_t)matchLength);
    int replAt = repl ? string(repl, strlen(repl)) : -1;
    if (matchAt < 0 || (repl && replAt < 0)) {
        failed = true;
        return;
    }
    WorkState& s = states.at[target];
    s.match = matchAt;
    s.repl = replAt;
    s.replindex = replindex;
    s.replcut = replcut;
}

Level* Builder::finish(const char* cset, bool compounds) {
    if (failed) return nullptr;
    size_t stateCount = states.size, transCount = trans.size;
    Level* level = static_cast<Level*>(calloc(1, sizeof(Level)));
    HyphenState* made = static_cast<HyphenState*>(calloc(stateCount, sizeof(HyphenState)));
    HyphenTrans* flat = static_cast<HyphenTrans*>(malloc((transCount ? transCount : 1) * sizeof(HyphenTrans)));
    char* pool = static_cast<char*>(malloc(strings.size ? strings.size : 1));
    // Where each state's transitions begin in `flat`, then the breadth-first order.
    int* first = static_cast<int*>(calloc(stateCount + 1, sizeof(int)));
    int* order = static_cast<int*>(malloc(stateCount * sizeof(int)));
    if (!level || !made || !flat || !pool || !first || !order) {
        free(level);
        free(made);
        free(flat);
        free(pool);
        free(first);
        free(order);
        return nullptr;
    }
    if (strings.size) memcpy(pool, strings.at, strings.size);
    for (size_t t = 0; t < transCount; t++) first[trans.at[t].from + 1]++;
    for (size_t s = 0; s < stateCount; s++) first[s + 1] += first[s];
    for (size_t s = 0; s < stateCount; s++) made[s].num_trans = 0;
    for (size_t t = 0; t < transCount; t++) {
        const WorkTrans& w = trans.at[t];
        HyphenTrans& out = flat[first[w.from] + made[w.from].num_trans++];
        out.ch = (char)w.ch;
        out.new_state = w.to;
    }
    for (size_t s = 0; s < stateCount; s++) {
        WorkState& w = states.at[s];
        if (compounds && w.repl >= 0) w.match = w.repl = -1;
        made[s].match = w.match >= 0 ? pool + w.match : nullptr;
        made[s].repl = w.repl >= 0 ? pool + w.repl : nullptr;
        made[s].replindex = w.replindex;
        made[s].replcut = w.replcut;
        made[s].trans = made[s].num_trans ? flat + first[s] : nullptr;
        made[s].fallback_state = -1;
    }
    // Fallbacks breadth first: a state's is found from its parent's.
    size_t head = 0, tail = 0;
    order[tail++] = 0;
    while (head < tail) {
        int u = order[head++];
        for (int k = 0; k < made[u].num_trans; k++) {
            unsigned char ch = (unsigned char)made[u].trans[k].ch;
            int v = made[u].trans[k].new_state;
            int f = made[u].fallback_state;
            int to = -1;
            for (; f >= 0; f = made[f].fallback_state) {
                if (f == 0) {
                    to = rootChild[ch];
                } else {
                    const HyphenTrans* t = made[f].trans;
                    const HyphenTrans* end = t + made[f].num_trans;
                    while (t < end && (unsigned char)t->ch != ch) t++;
                    to = t < end ? t->new_state : -1;
                }
                if (to >= 0) break;
            }
            made[v].fallback_state = f >= 0 ? to : 0;
            order[tail++] = v;
        }
    }
    free(first);
    free(order);
    HyphenDict& d = level->dict;
    d.lhmin = lhmin;
    d.rhmin = rhmin;
    d.clhmin = clhmin;
    d.crhmin = crhmin;
    d.nohyphen = nohyphen >= 0 ? pool + nohyphen : nullptr;
    // libhyphen counts the entries after the first.
    d.nohyphenl = d.nohyphen ? nohyphenEntries - 1 : 0;
    d.num_states = (int)stateCount;
    memcpy(d.cset, cset, MAX_NAME);
    d.utf8 = utf8;
    d.states = made;
    d.nextlevel = nullptr;
    level->trans = flat;
    level->strings = pool;
    return level;
}

// libhyphen's fgets over the bytes: up to size - 1 of them, through a line feed; false at the end.
bool nextLine(const char*& at, const char* end, char* buf, size_t size) {
    if (at >= end) return false;
    size_t n = 0;
    while (at < end && n + 1 < size) {
        char c = *at++;
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = 0;
    return true;
}

void freeLevel(HyphenDict* dict) {
    if (!dict) return;
    Level* level = reinterpret_cast<Level*>(dict);
    free(dict->states);
    free(level->trans);
    free(level->strings);
    free(level);
}

}  // namespace

HyphenDict* readHyphenPatterns(const char* bytes, size_t size) {
    const char* at = bytes;
    const char* end = bytes + size;
    char cset[MAX_NAME] = {0};
    if (nextLine(at, end, cset, sizeof cset)) {
        for (char& c : cset)
            if (c == '\r' || c == '\n') c = 0;
    }
    bool utf8 = strcmp(cset, "UTF-8") == 0;
    Level* levels[2] = {nullptr, nullptr};
    bool nextlevel = false;
    char buf[MAX_CHARS];
    for (int k = 0; k < 2; k++) {
        Builder builder;
        Builder* b = &builder;
        b->utf8 = utf8;
        if (k == 0 || nextlevel) {
            while (nextLine(at, end, buf, sizeof buf)) {
                if (strncmp(buf, "NEXTLEVEL", 9) == 0) {
                    nextlevel = true;
                    break;
                }
                if (buf[0] != '%') b->line(buf);
            }
        } else {
            // The level libhyphen puts before a dictionary of one: no breaks at hyphens and
            // apostrophes.
            const char* const defaults[] = {utf8 ? "NOHYPHEN ',\xe2\x80\x93,\xe2\x80\x99,-\n" : "NOHYPHEN ',-\n",
                                            "1-1\n", "1'1\n", utf8 ? "1\xe2\x80\x93" "1\n" : nullptr,
                                            utf8 ? "1\xe2\x80\x99" "1\n" : nullptr};
            for (const char* d : defaults) {
                if (!d) continue;
                strncpy(buf, d, sizeof buf - 1);
                buf[sizeof buf - 1] = 0;
                b->line(buf);
            }
        }
        levels[k] = b->finish(cset, k == 0 && nextlevel);
        if (!levels[k]) break;
    }
    if (!levels[0] || !levels[1]) {
        freeLevel(levels[0] ? &levels[0]->dict : nullptr);
        freeLevel(levels[1] ? &levels[1]->dict : nullptr);
        return nullptr;
    }
    HyphenDict* first = &levels[0]->dict;
    HyphenDict* second = &levels[1]->dict;
    if (nextlevel) {
        first->nextlevel = second;
        return first;
    }
    second->nextlevel = first;
    second->lhmin = first->lhmin;
    second->rhmin = first->rhmin;
    second->clhmin = first->clhmin ? first->clhmin : first->lhmin ? first->lhmin : 3;
    second->crhmin = first->crhmin ? first->crhmin : first->rhmin ? first->rhmin : 3;
    return second;
}

void freeHyphenPatterns(HyphenDict* dict) {
    // The first level points to the other (a dictionary of one level is led by the default one).
    if (!dict) return;
    freeLevel(dict->nextlevel);
    freeLevel(dict);
}
