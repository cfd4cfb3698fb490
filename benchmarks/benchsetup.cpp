/*
 * Creates a temporary base folder on the first call, opens the screen and loads defaults there,
 * and has the folder removed at exit; later calls just return its path.
 */
#include "benchsetup.h"

#include <stdlib.h>

#include <filesystem>

#include "fzscreen.h"
#include "pglayer.h"
#include "pguser.h"

namespace {

std::string folder;

void removeFolder() {
    // Taking the error code keeps a failed removal from throwing during exit.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

const std::string& setUpScreenOnce() {
    if (!folder.empty()) return folder;
    char pattern[] = "/tmp/pagrel_bench_XXXXXX";
    if (!mkdtemp(pattern)) abort();
    folder = pattern;
    atexit(removeFolder);
    std::string program = folder + "/EBOOT.PBP";
    char* argv[] = {&program[0], nullptr};
    FZScreen::open(1, argv);
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGLayer::load();
    return folder;
}
