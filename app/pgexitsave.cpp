#include "pgexitsave.h"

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
        // What the options page or a chooser changed and has not saved yet.
        PGUser::saveIfChanged();
        ++begun;
    }
    return begun;
}
