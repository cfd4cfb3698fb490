#include "pgexitsave.h"

#include <new>

#include "fzscreen.h"
#include "pgdocument.h"
#include "pguser.h"

namespace {

bool inTime() {
    return FZScreen::microsSinceExitRequest() < kExitSaveWithinMicros;
}

}  // namespace

int saveBeforeExit(PGDocument* document) {
    int begun = 0;
    if (document && inTime()) {
        document->saveLastView();
        ++begun;
    }
    if (inTime()) {
        // What the options page or a chooser changed and has not saved yet. A heap the open
        // document has filled may leave no room to print the file: the program still ends, and
        // the file on the stick stays as it was.
        try {
            PGUser::saveIfChanged();
        } catch (const std::bad_alloc&) {
        }
        ++begun;
    }
    return begun;
}
