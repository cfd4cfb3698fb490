// Copies a libhyphen dictionary into the program's folder; with --patterns-only, a two-level
// dictionary keeps only its level of syllable patterns (the one after NEXTLEVEL), with its
// character set line: the first level of Debian's German dictionary is a list of 69,000 words
// that takes 10 MiB of heap and seconds to load, more than the handheld can give.
// A pattern whose letters an earlier pattern of the same level has already is dropped from that
// earlier place: libhyphen's loader keeps the later one and leaks the earlier. Comments written
// with "#" become comments of libhyphen's own kind ("%"), which reads them as patterns otherwise;
// empty lines, which it reads as empty patterns, are left out.
//
// usage: pagrel_makehyphen [--patterns-only] SOURCE.dic OUTPUT.dic
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The letters of a pattern line: its digits left out, up to a non-standard break's "/".
std::string lettersOf(const std::string& line) {
    std::string letters;
    for (char c : line) {
        if (c == '/' || c == '\r' || c == '\n') break;
        if (c < '0' || c > '9') letters += c;
    }
    return letters;
}

bool isPattern(const std::string& line) {
    if (line.empty() || line[0] == '%' || line[0] == '\r' || line[0] == '\n') return false;
    // Keywords are capitals (LEFTHYPHENMIN 2, NEXTLEVEL, NOHYPHEN ...); patterns are in lower case.
    return !(line[0] >= 'A' && line[0] <= 'Z');
}

// Each pattern once per level, at the place of its last occurrence.
std::vector<std::string> withoutRepeats(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::map<std::string, size_t> last;
    size_t levelStart = 1;
    for (size_t i = 1; i < lines.size(); i++) {
        if (lines[i].compare(0, 9, "NEXTLEVEL") == 0) {
            levelStart = i + 1;
        }
        if (isPattern(lines[i])) last[lettersOf(lines[i]) + "@" + std::to_string(levelStart)] = i;
    }
    levelStart = 1;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0 && lines[i].compare(0, 9, "NEXTLEVEL") == 0) levelStart = i + 1;
        if (i > 0 && isPattern(lines[i])) {
            std::map<std::string, size_t>::const_iterator at = last.find(lettersOf(lines[i]) + "@" + std::to_string(levelStart));
            if (at != last.end() && at->second != i) continue;
        }
        out.push_back(lines[i]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bool patternsOnly = argc == 4 && strcmp(argv[1], "--patterns-only") == 0;
    if (argc != 3 && !patternsOnly) {
        fprintf(stderr, "usage: %s [--patterns-only] SOURCE.dic OUTPUT.dic\n", argv[0]);
        return 2;
    }
    const char* source = argv[argc - 2];
    const char* output = argv[argc - 1];
    FILE* in = fopen(source, "rb");
    if (!in) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], source);
        return 1;
    }
    std::vector<std::string> lines;
    std::string line;
    int c;
    while ((c = fgetc(in)) != EOF) {
        line += (char)c;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    fclose(in);
    if (lines.empty()) {
        fprintf(stderr, "%s: %s is empty\n", argv[0], source);
        return 1;
    }
    std::vector<std::string> kept;
    if (patternsOnly) {
        size_t next = 0;
        while (next < lines.size() && lines[next].compare(0, 9, "NEXTLEVEL") != 0) next++;
        if (next == lines.size()) {
            fprintf(stderr, "%s: %s has one level only\n", argv[0], source);
            return 1;
        }
        kept.push_back(lines[0]);
        kept.insert(kept.end(), lines.begin() + (long)next + 1, lines.end());
    } else {
        kept = lines;
    }
    std::vector<std::string> cleaned;
    for (size_t i = 0; i < kept.size(); i++) {
        if (i > 0 && kept[i].find_first_not_of(" \t\r\n") == std::string::npos) continue;
        cleaned.push_back(i > 0 && kept[i][0] == '#' ? "%" + kept[i] : kept[i]);
    }
    kept = cleaned;
    kept = withoutRepeats(kept);
    FILE* out = fopen(output, "wb");
    bool ok = out != nullptr;
    for (size_t i = 0; ok && i < kept.size(); i++) ok = fwrite(kept[i].data(), 1, kept[i].size(), out) == kept[i].size();
    if (out && fclose(out) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], output);
        return 1;
    }
    return 0;
}
