// What the program saves on its way out: the open document's last view and the preferences,
// within the time the system leaves a program after its exit request.
#ifndef PAGREL_APP_PGEXITSAVE_H
#define PAGREL_APP_PGEXITSAVE_H

class PGDocument;

// The system ends a program a few seconds after its exit request, done or not. A save is begun
// only this long after the request at most, so that it has the rest of that time to end in; a
// later one is skipped. Each save replaces its file whole, so even one cut short by the end
// leaves the old file or the new one.
const unsigned kExitSaveWithinMicros = 2000000;

// Saves the last view of `document` (none when null) and then the preferences, each only while
// in time (always without an exit request: the user chose to leave). Answers how many of the
// two it began.
int saveBeforeExit(PGDocument* document);

#endif
