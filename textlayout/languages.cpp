// Which language a text is in, for its hyphenation: the one its markup declares, else a guess
// from the letters; and where that language's dictionary is.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "textlayout.h"

namespace {

// Markup declares its language near its start.
const int kMarkupSearch = 64 * 1024;
// Letters looked at for the guess.
const int kGuessSample = 8192;

bool isTagChar(unsigned short u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// The tag right after `p`: a quoted attribute value or an element's text.
std::string tagAt(const unsigned short* p, const unsigned short* end) {
    while (p < end && (*p == ' ' || *p == '"' || *p == '\'' || *p == '=' || *p == '>')) p++;
    std::string tag;
    while (p < end && isTagChar(*p) && tag.size() < 16) tag += (char)*p++;
    return tag;
}

bool startsWith(const unsigned short* p, const unsigned short* end, const char* ascii) {
    for (; *ascii; p++, ascii++)
        if (p >= end || *p != (unsigned char)*ascii) return false;
    return true;
}

bool fileExists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

}  // namespace

std::string markupLanguage(const unsigned short* units, int count) {
    const unsigned short* end = units + (count < kMarkupSearch ? (count > 0 ? count : 0) : kMarkupSearch);
    for (const unsigned short* p = units; p < end; p++) {
        if (*p == '<' && startsWith(p, end, "<lang>")) return tagAt(p + 6, end);  // FictionBook
        // lang="..." and xml:lang="..." of HTML and XHTML
        if (*p == 'l' && startsWith(p, end, "lang=") && (p == units || p[-1] == ' ' || p[-1] == ':'))
            return tagAt(p + 5, end);
    }
    return std::string();
}

std::string guessLanguage(const unsigned short* text, int count) {
    int n = count < kGuessSample ? count : kGuessSample;
    int latin = 0, cyrillic = 0, ukrainian = 0, belarusian = 0, german = 0, polish = 0, czech = 0, french = 0,
        otherLatin = 0;
    for (int i = 0; i < n; i++) {
        unsigned u = text[i];
        if (u < 0x80) {
            latin += (u | 0x20) >= 'a' && (u | 0x20) <= 'z';
        } else if (u >= 0x0400 && u <= 0x04FF) {
            cyrillic++;
            ukrainian += u == 0x0454 || u == 0x0456 || u == 0x0457 || u == 0x0491 || u == 0x0404 || u == 0x0406 ||
                         u == 0x0407 || u == 0x0490;
            belarusian += u == 0x045E || u == 0x040E;
        } else if (u >= 0x00C0 && u <= 0x024F) {
            latin++;
            switch (u) {
            case 0xE4: case 0xF6: case 0xFC: case 0xDF: case 0xC4: case 0xD6: case 0xDC: german++; break;
            case 0x142: case 0x141: case 0x105: case 0x119: case 0x15B: case 0x17C: case 0x17A: case 0x144: polish++; break;
            case 0x159: case 0x158: case 0x11B: case 0x16F: case 0x161: case 0x10D: case 0x17E: czech++; break;
            case 0xE9: case 0xE8: case 0xEA: case 0xE0: case 0xE7: case 0xF9: case 0xEE: case 0xF4: case 0x153: french++; break;
            default: otherLatin++; break;
            }
        }
    }
    if (cyrillic > latin) {
        if (ukrainian * 200 > cyrillic) return "uk";
        if (belarusian * 200 > cyrillic) return "be";
        return "ru";
    }
    if (latin == 0) return std::string();
    int accented = german + polish + czech + french + otherLatin;
    // Plain ASCII letters are taken for English; accented letters say which other language it is,
    // and where they do not, no dictionary fits.
    if (accented * 100 < latin) return "en";
    int most = german;
    std::string language = "de";
    if (polish > most) most = polish, language = "pl";
    if (czech > most) most = czech, language = "cs";
    if (french > most) most = french, language = "fr";
    return most * 4 > accented ? language : std::string();
}

std::string dictionaryFor(const std::string& folder, const std::string& language) {
    if (language.empty() || folder.empty()) return std::string();
    std::string code;
    for (char c : language) code += c == '-' ? '_' : (char)(c >= 'A' && c <= 'Z' && code.find('_') == std::string::npos ? c + 32 : c);
    std::string primary = code.substr(0, code.find('_'));
    if (primary == "no") primary = "nb";
    for (const std::string& stem : {code, primary}) {
        std::string path = folder + "/hyph_" + stem + ".dic";
        if (fileExists(path)) return path;
    }
    return std::string();
}

LHyphenator* loadHyphenator(const std::string& path) {
    // Memory running out while the patterns are read leaves the text without hyphenation.
    return LHyphenator::load(path.c_str());
}
