/*
 * Keeps a move-to-front list in a fixed array, each text first cut and repaired by
 * pgKeyboardCopyText.
 */
#include "pgkeyboardhistory.h"

#include <string.h>

PGKeyboardHistory& PGKeyboardHistory::searches() {
    static PGKeyboardHistory history;
    return history;
}

void PGKeyboardHistory::add(const char* utf8) {
    char text[kKeyboardMaxBytes + 1];
    if (pgKeyboardCopyText(utf8, text) == 0) return;
    // Where the shift stops when nothing matches: 3 entries give 3 and the list grows, 8 give 7
    // and the last is overwritten.
    int found = entryCount < kEntries ? entryCount : kEntries - 1;
    for (int i = 0; i < entryCount; ++i) {
        if (strcmp(entries[i], text) == 0) {
            found = i;
            break;
        }
    }
    if (found == entryCount) ++entryCount;
    memmove(entries[1], entries[0], static_cast<size_t>(found) * sizeof(entries[0]));
    memcpy(entries[0], text, sizeof(text));
}
