#include "toolkitsetup.h"

#include "pglayer.h"
#include "pguser.h"
#include "tempfolder.h"

void setUpToolkit() {
    static bool loaded = false;
    testBaseFolder();
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    if (!loaded) PGLayer::load();
    loaded = true;
}
