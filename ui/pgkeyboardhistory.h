// The last texts accepted on an on-screen keyboard, newest first, for it to offer again. Kept in
// memory for the run only, in fixed room, so that drawing them takes no allocation.
#ifndef PAGREL_UI_PGKEYBOARDHISTORY_H
#define PAGREL_UI_PGKEYBOARDHISTORY_H

#include "pgkeyboardtext.h"

class PGKeyboardHistory {
public:
    enum { kEntries = 8 };

    PGKeyboardHistory() : entryCount(0) {}

    // The run's searches.
    static PGKeyboardHistory& searches();

    int count() const { return entryCount; }
    // Entry 0 is the newest.
    const char* at(int index) const { return entries[index]; }
    // Puts the text first; an equal entry moves up instead of repeating, and the oldest goes when
    // all eight are taken. An empty text is not kept.
    void add(const char* utf8);
    void clear() { entryCount = 0; }

private:
    char entries[kEntries][kKeyboardMaxBytes + 1];
    int entryCount;
};

#endif
