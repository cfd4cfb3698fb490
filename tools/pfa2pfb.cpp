// Turns a Type 1 font in text form whose eexec part is already binary (as Debian's .t1 files are)
// into the segmented binary form (PFB): clear text, encrypted binary, trailer text, end mark.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

bool readFile(const char* path, std::string& out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

void putSegment(std::string& out, int type, const std::string& data) {
    uint32_t n = static_cast<uint32_t>(data.size());
    out += static_cast<char>(0x80);
    out += static_cast<char>(type);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FONT.pfa FONT.pfb\n", argv[0]);
        return 2;
    }
    std::string in;
    if (!readFile(argv[1], in)) {
        perror(argv[1]);
        return 1;
    }
    if (in.size() >= 2 && static_cast<unsigned char>(in[0]) == 0x80) {
        fprintf(stderr, "%s: already segmented\n", argv[1]);
        return 1;
    }

    size_t eexec = in.find("eexec");
    if (eexec == std::string::npos) {
        fprintf(stderr, "%s: no eexec section\n", argv[1]);
        return 1;
    }
    // Exactly one line end (or blank) follows eexec: an encrypted first byte may itself look
    // like white space.
    size_t binaryStart = eexec + 5;
    if (in.compare(binaryStart, 2, "\r\n") == 0) {
        binaryStart += 2;
    } else if (binaryStart < in.size() && strchr("\r\n \t", in[binaryStart]) && in[binaryStart]) {
        binaryStart += 1;
    }

    // The format guarantees that binary encrypted text does not start with four hex digits.
    if (binaryStart + 4 <= in.size() && isxdigit(static_cast<unsigned char>(in[binaryStart])) &&
        isxdigit(static_cast<unsigned char>(in[binaryStart + 1])) &&
        isxdigit(static_cast<unsigned char>(in[binaryStart + 2])) &&
        isxdigit(static_cast<unsigned char>(in[binaryStart + 3]))) {
        fprintf(stderr, "%s: hexadecimal eexec section, expected binary\n", argv[1]);
        return 1;
    }

    // The trailer is 512 zeros on lines of their own, then cleartomark. Counting the zeros back
    // from cleartomark keeps encrypted bytes that happen to be '0' in the binary part.
    size_t mark = in.rfind("cleartomark");
    if (mark == std::string::npos || mark < binaryStart) {
        fprintf(stderr, "%s: no cleartomark trailer\n", argv[1]);
        return 1;
    }
    size_t binaryEnd = mark;
    int zeros = 0;
    while (binaryEnd > binaryStart && zeros < 512) {
        char c = in[binaryEnd - 1];
        if (c == '0') {
            ++zeros;
        } else if (c != '\r' && c != '\n' && c != ' ' && c != '\t') {
            break;
        }
        --binaryEnd;
    }

    std::string encrypted = in.substr(binaryStart, binaryEnd - binaryStart);

    std::string out;
    putSegment(out, 1, in.substr(0, binaryStart));
    putSegment(out, 2, encrypted);
    putSegment(out, 1, in.substr(binaryEnd));
    out += static_cast<char>(0x80);
    out += static_cast<char>(0x03);

    FILE* f = fopen(argv[2], "wb");
    if (!f) {
        perror(argv[2]);
        return 1;
    }
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
