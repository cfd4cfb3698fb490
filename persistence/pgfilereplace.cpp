#include "pgfilereplace.h"

#include "fzfile.h"

namespace {

// A stale temporary file of an earlier save, a link or a FIFO of its name goes; so does an
// empty folder. A folder with something in it stays, and the next name is tried.
void clearTemporaryName(const std::string& name) {
    if (FZFile::remove(name.c_str())) return;
    if (FZFile::kindOf(name.c_str()) == FZFile::kFolder) FZFile::removeEmptyFolder(name.c_str());
}

}  // namespace

std::string temporaryName(const char* path, int which) {
    return std::string(path) + (which == 0 ? ".tmp" : ".tmp2");
}

bool replaceFileWhole(const char* path, const std::string& content) {
    FZFile::Kind kind = FZFile::kindOf(path);
    // A folder, FIFO or device of that name is not the program's to remove.
    if (kind != FZFile::kMissing && kind != FZFile::kRegular) return false;

    // Made anew, exclusively: a save writes only into a file it made, never through a link or
    // into a file that shares its contents with another name.
    FZFile temp;
    std::string tempName;
    for (int i = 0; i < kTemporaryNames && !temp.isOpen(); ++i) {
        tempName = temporaryName(path, i);
        clearTemporaryName(tempName);
        temp.open(tempName.c_str(), FZFile::kCreateNew);
    }
    if (!temp.isOpen()) return false;
    bool written = temp.write(content.data(), content.size());
    written = temp.close() && written;
    if (!written) {
        FZFile::remove(tempName.c_str());
        return false;
    }
    // The new content is on the medium before the old one goes.
    FZFile::sync();
    // A missing name may still be a link that leads nowhere: it goes as well.
    if (!FZFile::remove(path) && kind == FZFile::kRegular) {
        FZFile::remove(tempName.c_str());
        return false;
    }
    if (!FZFile::rename(tempName.c_str(), path)) return false;
    // The new name is on the medium too.
    FZFile::sync();
    return true;
}
