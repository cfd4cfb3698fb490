// Copies a libhyphen dictionary into the program's folder; with --patterns-only, a two-level
// dictionary keeps only its level of syllable patterns (the one after NEXTLEVEL), with its
// character set line: the first level of Debian's German dictionary is a list of 69,000 words
// that takes 10 MiB of heap and seconds to load, more than the handheld can give.
//
// usage: pagrel_makehyphen [--patterns-only] SOURCE.dic OUTPUT.dic
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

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
