#include "pgfilechooser.h"

#include "logtofile.h"
#include "pgcommands.h"
#include "pgpath.h"
#include "pguser.h"

namespace {

const int kFolderBit = FZDirent::kFolder;
const int kRegularFileBit = FZDirent::kRegularFile;

}  // namespace

PGFileChooser* PGFileChooser::create(std::string& title, int command) {
    PGFileChooser* chooser = new PGFileChooser(title, command);
    FZScreen::resetReps();
    return chooser;
}

PGFileChooser::PGFileChooser(std::string& title, int command)
    : path(PGUser::options.lastFolder), title(title), command(command), triangleLabel("Parent folder") {
    logtofile("PGFileChooser::PGFileChooser()");
    updateDirFiles();
}

PGFileChooser::~PGFileChooser() {
    PGUser::save();
}

void PGFileChooser::updateDirFiles() {
    dirFiles.clear();
    logtofile("PGFileChooser::updateDirFiles()");
    if (FZScreen::dirContents(const_cast<char*>(path.c_str()), dirFiles) == -1) {
        // A removed card, a deleted folder or a folder of another card: start over at home.
        dirFiles.clear();
        path = FZScreen::basePath();
        FZScreen::dirContents(const_cast<char*>(path.c_str()), dirFiles);
    }
    if (dirFiles.empty()) {
        // Neither folder nor regular file, so confirming it does nothing.
        dirFiles.push_back(FZDirent("<Empty folder>", 0, 0));
    }
    PGUser::options.lastFolder = path;

    rows.clear();
    rows.reserve(dirFiles.size());
    for (const FZDirent& entry : dirFiles) {
        if (entry.stat & kFolderBit) {
            rows.push_back(PGMenuItem(entry.name, "Open folder", PGMenuItem::kFolderIcon));
        } else {
            rows.push_back(PGMenuItem(entry.name, "Select file", 0));
        }
    }
}

int PGFileChooser::update(unsigned int buttons) {
    int* reps = FZScreen::ctrlReps();
    menuCursorUpdate(buttons, static_cast<int>(dirFiles.size()));
    // The triggers mean nothing else here: a long folder pages by a screen of rows.
    menuPageUpdate(static_cast<int>(dirFiles.size()));

    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        const FZDirent& entry = dirFiles[selItem];
        if (entry.stat & kFolderBit) {
            // From the root "ms0:/" the join would double the slash.
            path = collapseSlashes(path + "/" + entry.name);
            selItem = 0;
            topItem = 0;
            updateDirFiles();
        } else if (entry.stat & kRegularFileBit) {
            return command;
        }
    }
    // Tested after the confirm on purpose: a folder opened and Triangle in one frame both act.
    if (FZScreen::isFreshPress(reps[FZScreen::kTriangle])) {
        std::string::size_type slash = path.rfind('/');
        if (slash != std::string::npos) path.erase(slash);
        if (path.empty()) path = "ms0:/";
        selItem = 0;
        topItem = 0;
        updateDirFiles();
    }
    if (FZScreen::isFreshPress(reps[backButton()]) || FZScreen::isFreshPress(reps[FZScreen::kStart]))
        return PG_CMD_CLOSE_TOP_LAYER;
    return PG_CMD_NONE;
}

void PGFileChooser::render() {
    drawMenu(title, triangleLabel, rows);
}

void PGFileChooser::getFullPath(std::string& out) {
    // One spelling per document, whichever way it was reached: the bookmarks go by the path.
    out = collapseSlashes(path + "/" + dirFiles[selItem].name);
}

void PGFileChooser::getCurrentDirent(FZDirent& out) {
    out = dirFiles[selItem];
}
