// Text fixtures in any codepage, made with iconv from UTF-8 sources.
#ifndef PAGREL_TESTS_TRANSCODE_H
#define PAGREL_TESTS_TRANSCODE_H

#include <iconv.h>

#include <string>

// `bytes` converted from `from` to `to`; empty when iconv has no such conversion or meets a
// character it cannot convert, so that a broken fixture shows as a failing test.
inline std::string transcode(const std::string& bytes, const char* to, const char* from = "UTF-8") {
    iconv_t c = iconv_open(to, from);
    if (c == (iconv_t)-1) return "";
    std::string out(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    bool ok = iconv(c, &in, &inLeft, &o, &outLeft) != (size_t)-1;
    iconv_close(c);
    if (!ok) return "";
    out.resize(out.size() - outLeft);
    return out;
}

#endif
