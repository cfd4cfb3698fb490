// UTF-8 as the keyboard keeps its text.
#ifndef PAGREL_UI_PGUTF8_H
#define PAGREL_UI_PGUTF8_H

// The code point at `s`, moving `s` past it; 0 at the end of the string. A malformed or
// overlong sequence, or a surrogate, reads as U+FFFD and moves one byte, so every string decodes
// to its end.
unsigned pgUtf8Next(const char*& s);

// Writes the code point (at most U+10FFFF) as 1 to 4 bytes at `out`, without a terminating 0;
// returns the number of bytes.
int pgUtf8Encode(unsigned code, char* out);

// The number of code points (by pgUtf8Next) in the string.
int pgUtf8Count(const char* s);

// Whether every byte of the string is part of a well-formed sequence pgUtf8Next accepts.
bool pgUtf8Valid(const char* s);

// The byte offset of the last code point of `s` of `length` bytes (0 when it is empty).
int pgUtf8LastStart(const char* s, int length);

#endif
