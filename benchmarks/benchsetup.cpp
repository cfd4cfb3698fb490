#include "benchsetup.h"

#include <unistd.h>

#include "fzscreen.h"
#include "pglayer.h"
#include "pguser.h"
#include "tempfolder.h"

const std::string& setUpScreenOnce() {
    static bool done = false;
    const std::string& folder = privateTempFolder();
    if (done) return folder;
    done = true;
    // The program's folder holds the hyphenation dictionaries the build made, which the text
    // views load as they open.
    symlink(PAGREL_BENCH_HYPHEN_DIR, (folder + "/.hyphen").c_str());
    std::string program = folder + "/EBOOT.PBP";
    char* argv[] = {&program[0], nullptr};
    FZScreen::open(1, argv);
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGLayer::load();
    return folder;
}
