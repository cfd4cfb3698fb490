// How much text the on-screen keyboard holds: 64 characters, each at most 4 bytes of UTF-8.
#ifndef PAGREL_UI_PGKEYBOARDTEXT_H
#define PAGREL_UI_PGKEYBOARDTEXT_H

enum {
    kKeyboardMaxChars = 64,
    kKeyboardMaxBytes = kKeyboardMaxChars * 4,
};

// Copies at most kKeyboardMaxChars characters of UTF-8 text into `out` (kKeyboardMaxBytes + 1
// bytes), a malformed sequence becoming U+FFFD, so that the copy is always well-formed; returns
// its length in bytes.
int pgKeyboardCopyText(const char* utf8, char* out);

#endif
