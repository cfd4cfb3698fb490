/*
 * Re-encodes text one code at a time, so the cut never splits a character; null gives an empty
 * copy.
 */
#include "pgkeyboardtext.h"

#include "pgutf8.h"

int pgKeyboardCopyText(const char* utf8, char* out) {
    int bytes = 0, chars = 0;
    const char* p = utf8 ? utf8 : "";
    for (unsigned code; chars < kKeyboardMaxChars && (code = pgUtf8Next(p)) != 0; ++chars) {
        bytes += pgUtf8Encode(code, out + bytes);
    }
    out[bytes] = 0;
    return bytes;
}
