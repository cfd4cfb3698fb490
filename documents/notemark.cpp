#include "notemark.h"

namespace {

// Digits, brackets, asterisks, daggers, section signs, superscript digits, a small letter.
bool markCharacter(int c) {
    return (c >= '0' && c <= '9') || c == '[' || c == ']' || c == '(' || c == ')' || c == '*' || c == 0x2020 ||
           c == 0x2021 || c == 0xa7 || c == 0xb9 || c == 0xb2 || c == 0xb3 || (c >= 0x2070 && c <= 0x2079) ||
           (c >= 'a' && c <= 'z');
}

bool isBracket(int c) {
    return c == '[' || c == ']' || c == '(' || c == ')';
}

}  // namespace

bool looksLikeNoteMark(const int* chars, int n) {
    if (n < 1 || n > kMostNoteMarkCharacters) return false;
    int letters = 0, others = 0;
    for (int i = 0; i < n; ++i) {
        if (!markCharacter(chars[i])) return false;
        if (chars[i] >= 'a' && chars[i] <= 'z')
            ++letters;
        else if (!isBracket(chars[i]))
            ++others;
    }
    // "a" or "[b]" marks a note; a word ("see", "on") does not, nor brackets alone.
    return letters + others > 0 && letters <= 1 && (letters == 0 || others == 0);
}
