#include "benchsetup.h"

#include "fzscreen.h"
#include "pglayer.h"
#include "pguser.h"
#include "tempfolder.h"

const std::string& setUpScreenOnce() {
    static bool done = false;
    const std::string& folder = privateTempFolder();
    if (done) return folder;
    done = true;
    std::string program = folder + "/EBOOT.PBP";
    char* argv[] = {&program[0], nullptr};
    FZScreen::open(1, argv);
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGLayer::load();
    return folder;
}
