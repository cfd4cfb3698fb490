// Labels in the interface's Latin-1 (see textlabels.h).
#include "textlabels.h"

#include <algorithm>

namespace {

// Cyrillic from U+0400 to U+045F, then Greek from U+0386 to U+03CE, in Latin letters.
const char* const kCyrillic[96] = {
    "E",  "E",  "Dj", "G",  "Ye", "Dz", "I",  "Yi", "J",  "Lj", "Nj", "C",  "K",  "I",  "U",  "Dz",
    "A",  "B",  "V",  "G",  "D",  "E",  "Zh", "Z",  "I",  "Y",  "K",  "L",  "M",  "N",  "O",  "P",
    "R",  "S",  "T",  "U",  "F",  "Kh", "Ts", "Ch", "Sh", "Shch", "\"", "Y", "'",  "E",  "Yu", "Ya",
    "a",  "b",  "v",  "g",  "d",  "e",  "zh", "z",  "i",  "y",  "k",  "l",  "m",  "n",  "o",  "p",
    "r",  "s",  "t",  "u",  "f",  "kh", "ts", "ch", "sh", "shch", "\"", "y", "'",  "e",  "yu", "ya",
    "e",  "e",  "dj", "g",  "ye", "dz", "i",  "yi", "j",  "lj", "nj", "c",  "k",  "i",  "u",  "dz",
};
// Indexed by distance from U+0386, so the order and the 73 entries must match the range tested in
// spell(). "?" holds the place of code points without a letter, such as U+038B; removing one would
// shift every later letter.
const char* const kGreek[73] = {
    "A",  "?",  "E",  "I",  "I",  "?",  "O",  "?",  "Y",  "O",  "i",  "A",  "V",  "G",  "D",  "E",
    "Z",  "I",  "Th", "I",  "K",  "L",  "M",  "N",  "X",  "O",  "P",  "R",  "?",  "S",  "T",  "Y",
    "F",  "Ch", "Ps", "O",  "I",  "Y",  "a",  "e",  "i",  "i",  "y",  "a",  "v",  "g",  "d",  "e",
    "z",  "i",  "th", "i",  "k",  "l",  "m",  "n",  "x",  "o",  "p",  "r",  "s",  "s",  "t",  "y",
    "f",  "ch", "ps", "o",  "i",  "y",  "o",  "y",  "o",
};

// A 0 unit counts as blank because it ends a paragraph, so words on either side of it stay apart
// on the label's single line.
bool isBlank(unsigned u) {
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == 0 || u == 0xA0 || (u >= 0x2000 && u <= 0x200A) ||
           u == 0x3000;
}

// These are dropped without ending a word: a soft hyphen inside a word leaves its two halves
// joined.
bool isInvisibleUnit(unsigned u) {
    return u == 0xAD || (u >= 0x200B && u <= 0x200F) || u == 0x2060 || u == 0xFEFF;
}

// The Latin-1 spelling of one character.
void spell(unsigned u, std::string& out) {
    if (u >= 0x20 && u < 0x7F) {
        out += (char)u;
    } else if (u >= 0xA0 && u <= 0xFF) {
        // One Latin-1 byte per character, not UTF-8, so the byte count of a label is also its
        // character count.
        out += (char)u;
    } else if (u >= 0x400 && u <= 0x45F) {
        // U+0416 gives index 22, "Zh". One unit may add up to four characters.
        out += kCyrillic[u - 0x400];
    } else if (u == 0x490 || u == 0x491) {
        out += u == 0x490 ? "G" : "g";
    } else if (u >= 0x386 && u <= 0x3CE) {
        out += kGreek[u - 0x386];
    } else if (u == 0x2018 || u == 0x2019 || u == 0x201A || u == 0x2039 || u == 0x203A) {
        out += '\'';
    } else if (u == 0x201C || u == 0x201D || u == 0x201E) {
        out += '"';
    } else if (u >= 0x2010 && u <= 0x2015) {
        out += '-';
    } else if (u == 0x2026) {
        out += "...";
    } else if (u == 0x2022) {
        out += '*';
    } else {
        out += '?';
    }
}

}  // namespace

// Null units or a count of zero or less give an empty string.
std::string interfaceText(const unsigned short* units, int count, int most) {
    std::string out;
    bool blank = false;
    size_t lastWordEnd = 0;
    for (int i = 0; units && i < count; i++) {
        unsigned u = units[i];
        if (isInvisibleUnit(u)) continue;
        // Steps over the second half of a surrogate pair, so the pair shows as one "?" rather than
        // two.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) i++;  // a character beyond the Latin-1 font
        // A blank is only remembered here and written once the next visible character comes, which
        // drops leading and trailing blanks and merges runs.
        if (isBlank(u)) {
            if (!out.empty()) blank = true;
            continue;
        }
        if (blank) {
            // Taken before the space is added, so a cut here leaves no space ahead of the dots. It
            // never exceeds `most`, as the length was checked after the previous character.
            lastWordEnd = out.size();
            out += ' ';
            blank = false;
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        spell(u, out);
        // Tested after spelling, since one unit can add several characters. With `most` 10, "Hello
        // brave world" passes the limit at the "e" of "brave" and becomes "Hello...".
        if ((int)out.size() > most) {
            // Cut at the last word that fits, or within a word longer than the whole label.
            out.resize(lastWordEnd > 0 ? lastWordEnd : (size_t)most);
            // The dots come on top of `most`, so a result can be three characters longer.
            out += "...";
            return out;
        }
    }
    return out;
}

std::string firstWordsAt(const unsigned short* text, int length, int offset, int most) {
    // An offset equal to the length is refused too, so at least one unit remains below.
    if (!text || offset < 0 || offset >= length) return "";
    // Enough units for the label, paragraph ends (0 units) and all.
    int count = std::min(length - offset, 4 * most + 16);
    return interfaceText(text + offset, count, most);
}
