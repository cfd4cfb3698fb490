#include "pgfilechooser.h"

#include <new>

#include "fzfile.h"
#include "logtofile.h"
#include "pgcommands.h"
#include "pgpath.h"
#include "pgpopup.h"
#include "pguser.h"

namespace {

const int kFolderBit = FZDirent::kFolder;
const int kRegularFileBit = FZDirent::kRegularFile;
// The longest path the program's buffers take; a folder past it is not opened.
const size_t kMaxPathBytes = 1024;

const char* const kCannotOpenFolder = "Cannot open this folder";
const char* const kNoMemoryForFolder = "Cannot open this folder: not enough memory";

bool listFolder(const std::string& folder, std::vector<FZDirent>& entries) {
    entries.clear();
    if (folder.size() > kMaxPathBytes) return false;
    return FZScreen::dirContents(const_cast<char*>(folder.c_str()), entries) != -1;
}

}  // namespace

PGFileChooser* PGFileChooser::create(std::string& title, int command, FolderOption folder) {
    PGFileChooser* chooser = new PGFileChooser(title, command, folder);
    FZScreen::resetReps();
    return chooser;
}

PGFileChooser::PGFileChooser(std::string& title, int command, FolderOption folder)
    : path(PGUser::options.*folder), title(title), command(command), folderOption(folder),
      triangleLabel("Parent folder"), popup(nullptr) {
    logtofile("PGFileChooser::PGFileChooser()");
    logtofile("PGFileChooser::updateDirFiles()");
    if (const char* failure = list(path)) {
        // A removed card, a deleted or unreadable folder, a folder of another card, one too
        // large for the heap: start over at home, and say so.
        if (list(FZScreen::basePath())) showNothing(FZScreen::basePath());
        tell(failure);
    }
}

PGFileChooser::~PGFileChooser() {
    if (popup) popup->release();
    PGUser::save();
}

bool PGFileChooser::updateDirFiles() {
    logtofile("PGFileChooser::updateDirFiles()");
    return list(path) == nullptr;
}

const char* PGFileChooser::list(const std::string& folder) {
    // Everything the new listing needs is made before the shown one is given up: a folder that
    // cannot be read, or whose listing the heap cannot hold, leaves the chooser as it was.
    std::vector<FZDirent> entries;
    std::vector<PGMenuItem> newRows;
    std::string newPath, option;
    bool empty = false;
    try {
        if (!listFolder(folder, entries)) return kCannotOpenFolder;
        empty = entries.empty();
        // Neither folder nor regular file, so confirming it does nothing.
        if (empty) entries.push_back(FZDirent("<Empty folder>", 0, 0));
        newRows.reserve(entries.size());
        for (const FZDirent& entry : entries) {
            if (entry.stat & kFolderBit) {
                newRows.push_back(PGMenuItem(entry.name, "Open folder", PGMenuItem::kFolderIcon));
            } else {
                newRows.push_back(PGMenuItem(entry.name, "Select file", 0));
            }
        }
        newPath = folder;
        option = folder;
    } catch (const std::bad_alloc&) {
        return kNoMemoryForFolder;
    }
    emptyFolder = empty;
    path.swap(newPath);
    (PGUser::options.*folderOption).swap(option);
    dirFiles.swap(entries);
    rows.swap(newRows);
    selItem = 0;
    topItem = 0;
    return nullptr;
}

void PGFileChooser::showNothing(const std::string& folder) {
    path = folder;
    dirFiles.assign(1, FZDirent("<Empty folder>", 0, 0));
    rows.assign(1, PGMenuItem(dirFiles[0].name, "Select file", 0));
    emptyFolder = true;
    selItem = 0;
    topItem = 0;
}

void PGFileChooser::goTo(const std::string& folder) {
    logtofile("PGFileChooser::updateDirFiles()");
    if (const char* failure = list(folder)) tell(failure);
}

void PGFileChooser::goUp() {
    logtofile("PGFileChooser::updateDirFiles()");
    std::string parent = path;
    bool first = true;
    for (;;) {
        std::string::size_type slash = parent.rfind('/');
        if (slash != std::string::npos) parent.erase(slash);
        if (parent.empty()) parent = "ms0:/";
        const char* failure = list(parent);
        if (!failure) break;
        if (first) tell(failure);
        first = false;
        // The folder that held this one is gone or shut as well: on up, and at the top home.
        if (parent.find('/') == std::string::npos || parent == "ms0:/") {
            list(FZScreen::basePath());
            break;
        }
    }
}

void PGFileChooser::tell(const char* text) {
    logtofile((std::string("Chooser popup: ") + text).c_str());
    if (popup) popup->release();
    popup = PGPopup::create(PGPopup::kError, text);
    popupText = text;
}

int PGFileChooser::update(unsigned int buttons) {
    if (popup) {
        if (popup->update(buttons) != PG_CMD_CLOSE_TOP_LAYER) return PG_CMD_NONE;
        popup->release();
        popup = nullptr;
        popupText.clear();
        FZScreen::resetReps();
        return PG_CMD_REDRAW;
    }
    int* reps = FZScreen::ctrlReps();
    menuCursorUpdate(buttons, static_cast<int>(dirFiles.size()));
    // The triggers mean nothing else here: a long folder pages by a screen of rows.
    menuPageUpdate(static_cast<int>(dirFiles.size()));

    if (FZScreen::isFreshPress(reps[confirmButton()])) {
        const FZDirent& entry = dirFiles[selItem];
        if (entry.stat & kFolderBit) {
            // From the root "ms0:/" the join would double the slash.
            goTo(collapseSlashes(path + "/" + entry.name));
        } else if (entry.stat & kRegularFileBit) {
            std::string file;
            getFullPath(file);
            FZFile f;
            if (f.open(file.c_str(), FZFile::kRead)) return command;
            tell("Cannot read this file");
        } else if (!emptyFolder) {
            // A FIFO or a device, a link that leads nowhere or round in a loop.
            tell("Not a document");
        }
        if (popup) return PG_CMD_REDRAW;
    }
    // Tested after the confirm on purpose: a folder opened and Triangle in one frame both act.
    if (FZScreen::isFreshPress(reps[FZScreen::kTriangle])) {
        goUp();
        if (popup) return PG_CMD_REDRAW;
    }
    if (FZScreen::isFreshPress(reps[backButton()]) || FZScreen::isFreshPress(reps[FZScreen::kStart]))
        return PG_CMD_CLOSE_TOP_LAYER;
    return PG_CMD_NONE;
}

void PGFileChooser::render() {
    drawMenu(title, triangleLabel, rows);
    if (popup) popup->render();
}

void PGFileChooser::getFullPath(std::string& out) {
    // One spelling per document, whichever way it was reached: the bookmarks go by the path.
    out = collapseSlashes(path + "/" + dirFiles[selItem].name);
}

void PGFileChooser::getCurrentDirent(FZDirent& out) {
    out = dirFiles[selItem];
}
