// The hyphenation dictionaries read by our own loader: the state machine is libhyphen's own,
// state for state, for every dictionary the build ships and for the odd corners of the text
// form; what would make libhyphen write outside its buffers is left out.
#include <gtest/gtest.h>

#include <dirent.h>
#include <hyphen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hyphenpatterns.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Builds two machines from the same bytes, one with hnj_hyphen_load_file and one with
// readHyphenPatterns, and compares them field by field. expectSameMachine does this for one byte
// string, and difference walks both machines and names the first place where they part, so a
// failure says what differs. Shipped dictionaries and hand-written texts take that path. The last
// test builds only our machine, hands it to libhyphen's own hyphenation and checks the breaks that
// come out.
const std::string kFolder = PAGREL_HYPHEN_DIR;

// The quotes tell an empty string from a null one in a message.
std::string str(const char* s) {
    return s ? "\"" + std::string(s) + "\"" : "null";
}

// The first difference between two machines, or "".
std::string difference(const HyphenDict* ours, const HyphenDict* theirs) {
    // Runs while either list still has a level. The check just inside returns when one has ended,
    // before the loop's step could follow a null pointer.
    for (int level = 0; ours || theirs; ++level, ours = ours->nextlevel, theirs = theirs->nextlevel) {
        std::string at = "level " + std::to_string(level) + ": ";
        if (!ours || !theirs) return at + (ours ? "one level more" : "one level less");
        if (ours->lhmin != theirs->lhmin || ours->rhmin != theirs->rhmin || ours->clhmin != theirs->clhmin ||
            ours->crhmin != theirs->crhmin)
            return at + "hyphen minimums";
        if (strcmp(ours->cset, theirs->cset) != 0 || ours->utf8 != theirs->utf8) return at + "character set";
        if (!ours->nohyphen != !theirs->nohyphen || ours->nohyphenl != theirs->nohyphenl) return at + "NOHYPHEN count";
        // nohyphenl is the number of the last entry, hence <=. Entries lie end to end, each with
        // its zero byte: for "-", an en dash of three bytes and "'", the offsets are 0, 2 and 6.
        for (int i = 0, a = 0, b = 0; ours->nohyphen && i <= ours->nohyphenl; ++i) {
            if (strcmp(ours->nohyphen + a, theirs->nohyphen + b) != 0) return at + "NOHYPHEN entry " + std::to_string(i);
            a += (int)strlen(ours->nohyphen + a) + 1;
            b += (int)strlen(theirs->nohyphen + b) + 1;
        }
        if (ours->num_states != theirs->num_states)
            return at + std::to_string(ours->num_states) + " states, not " + std::to_string(theirs->num_states);
        // States are compared by number, and fallbacks and transitions hold such numbers too, so a
        // machine that behaves the same but numbers its states in another order fails here.
        for (int s = 0; s < ours->num_states; ++s) {
            const HyphenState& x = ours->states[s];
            const HyphenState& y = theirs->states[s];
            std::string state = at + "state " + std::to_string(s) + ": ";
            // Presence is compared first, so strcmp runs only when both strings exist.
            if (!x.match != !y.match || (x.match && strcmp(x.match, y.match) != 0))
                return state + "match " + str(x.match) + ", not " + str(y.match);
            if (!x.repl != !y.repl || (x.repl && strcmp(x.repl, y.repl) != 0))
                return state + "replacement " + str(x.repl) + ", not " + str(y.repl);
            // libhyphen sets these only with a match.
            if (x.match && (x.replindex != y.replindex || x.replcut != y.replcut)) return state + "replacement place";
            if (x.fallback_state != y.fallback_state)
                return state + "fallback " + std::to_string(x.fallback_state) + ", not " + std::to_string(y.fallback_state);
            if (x.num_trans != y.num_trans) return state + "transition count";
            for (int t = 0; t < x.num_trans; ++t)
                if (x.trans[t].ch != y.trans[t].ch || x.trans[t].new_state != y.trans[t].new_state)
                    return state + "transition " + std::to_string(t);
        }
    }
    return "";
}

// The loader takes only a FILE, so the bytes are served through a memory stream; it is opened for
// reading, so the const_cast lets nothing be written. The caller releases the result with
// hnj_hyphen_free.
HyphenDict* libhyphensOwn(const std::string& bytes) {
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!f) return nullptr;
    // libhyphen's loader leaks the match of a pattern given twice (ours keeps the last, as
    // libhyphen does): its own leak, not one of ours.
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
    HyphenDict* dict = hnj_hyphen_load_file(f);
#ifdef __SANITIZE_ADDRESS__
    // Must follow every __lsan_disable, or leaks in the code under test would go unreported from
    // here on.
    __lsan_enable();
#endif
    fclose(f);
    return dict;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Comparing with "" makes gtest print the difference itself. Each machine goes back to the library
// that made it: ours to freeHyphenPatterns, the other to hnj_hyphen_free.
void expectSameMachine(const std::string& name, const std::string& bytes) {
    SCOPED_TRACE(name);
    HyphenDict* theirs = libhyphensOwn(bytes);
    HyphenDict* ours = readHyphenPatterns(bytes.data(), bytes.size());
    ASSERT_TRUE(theirs);
    ASSERT_TRUE(ours);
    EXPECT_EQ("", difference(ours, theirs));
    freeHyphenPatterns(ours);
    hnj_hyphen_free(theirs);
}

TEST(HyphenPatterns, EveryShippedDictionaryIsLibhyphensOwnMachine) {
    DIR* dir = opendir(kFolder.c_str());
    ASSERT_TRUE(dir) << kFolder;
    int count = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // The length test comes first because size() - 4 would wrap around for a name such as
        // "..", and compare would then throw.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dic") != 0) continue;
        expectSameMachine(name, fileBytes(kFolder + "/" + name));
        ++count;
    }
    closedir(dir);
    // Keeps the test from passing on an empty or half-filled folder.
    EXPECT_GE(count, 20);
}

TEST(HyphenPatterns, TheCornersOfTheTextFormReadAsLibhyphenReadsThem) {
    // Holds 120 letters, whatever its name says; with "1x" the line has 122 bytes, well beyond the
    // 99.
    const std::string letters100(120, 'q');
    // Some literals are split after a hex escape because the escape would swallow a following
    // digit: "\xa9" "1t" is a byte and two characters, "\xa91t" is not.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"patterns of one level, with keywords", "ISO8859-1\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 3\n.ab1c\na1b\n1ba\nab2c\n"
                                                 "2b1a\nc3a.\n"},
        {"a pattern repeated: the last one counts", "ISO8859-1\na1b\nabc1d\na3b\n"},
        {"comments, empty lines and line ends of both kinds", "UTF-8\r\n% a comment\r\n# taken for a pattern\r\n\r\n"
                                                             "a1b\r\n\xc3\xa9" "1t\r\n"},
        {"a line beyond 99 bytes is read in pieces", "UTF-8\n" + letters100 + "1x\nq1q\n"},
        {"a first line beyond 19 bytes", "ISO8859-1 and more words\na1b\n"},
        {"the last line without its line end", "ISO8859-1\na1b\nb1c"},
        {"NOHYPHEN entries", "UTF-8\nNOHYPHEN -,\xe2\x80\x93,'\n1a1\n"},
        {"two levels and non-standard breaks", "UTF-8\nLEFTHYPHENMIN 1\nCOMPOUNDLEFTHYPHENMIN 2\n"
                                               "COMPOUNDRIGHTHYPHENMIN 3\n1ff1\nNEXTLEVEL\nc1k/k=k,1,2\nf1f/ff=f,1,2\n"
                                               "\xc3\xa4" "1b/a=b\n.ab1c\n"},
        {"a character set alone", "UTF-8\n"},
        {"nothing at all", ""},
    };
    for (const auto& c : cases) expectSameMachine(c.name, c.bytes);
}

// What libhyphen would take to break before the word's start or to mark outside its buffers is
// no pattern; the rest of the dictionary stands. Run under the sanitizers, a slip shows.
TEST(HyphenPatterns, PatternsThatWouldReachOutsideTheWordAreLeftOut) {
    // Each case sets something the loader must refuse beside a plain "b1c". Refusing too much
    // loses that pattern's breaks; refusing too little can show as other digits, as a replacement
    // or under the sanitizers.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a break before the word's leading dot", "ISO8859-1\n1.ab\nb1c\n"},
        {"an empty NOHYPHEN entry", "ISO8859-1\nNOHYPHEN ,,x\nb1c\n"},
        {"a replacement of no letters", "ISO8859-1\n/x\nb1c\n"},
        {"a replacement beyond its pattern", "ISO8859-1\na1b/x=y,5,9\nb1c\n"},
        {"a replacement before its pattern", "ISO8859-1\na1b/x=y,0,1\nb1c\n"},
        {"a replacement's break before the word's first letter", "ISO8859-1\n1a/'=y,1\nb1c\n"},
        {"a replacement in the level of compounds", "ISO8859-1\nb1c/k=k,1,2\nNEXTLEVEL\nb1c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HyphenDict* dict = readHyphenPatterns(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(dict);
        const char word[] = "abcbc";
        // libhyphen wants room for the word's length plus five; sizeof counts the terminator too,
        // so this is 11 bytes for a need of 10.
        char hyphens[sizeof word + 5];
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        // Returns 0 on success and writes one digit per letter, odd for a break after it. In
        // a-b-c-b-c the pattern matches at the second and fourth letters, giving 01010. The
        // minimums of 1 let the last break stand, though it leaves a single letter.
        EXPECT_EQ(0, hnj_hyphen_hyphenate3(dict, word, 5, hyphens, nullptr, &rep, &pos, &cut, 1, 1, 1, 1));
        // "b1c" stands: a break after each "b".
        EXPECT_EQ(std::string("01010"), std::string(hyphens, 5));
        EXPECT_FALSE(rep);
        // libhyphen allocates these arrays only when a replacement matches, and they are then the
        // caller's to free; free accepts the null they otherwise stay.
        free(rep);
        free(pos);
        free(cut);
        freeHyphenPatterns(dict);
    }
}

}  // namespace
