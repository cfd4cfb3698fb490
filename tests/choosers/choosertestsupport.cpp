/*
 * Shares one base folder among the chooser tests, switches the working directory for an object's
 * lifetime and passes held buttons on to FZScreen as controller samples.
 */
#include "choosertestsupport.h"

#include <filesystem>

#include "fzscreen.h"
#include "pagrelhost.h"

namespace fs = std::filesystem;

const std::string& baseFolder() {
    return testBaseFolder();
}

WorkingFolder::WorkingFolder(const std::string& folder) : previous(fs::current_path().string()) {
    fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
    fs::current_path(previous);
}

void sample(unsigned buttons) {
    pagrelHostSetController(buttons, 128, 128);
    FZScreen::readCtrl();
}
