// Folder listing. Paths of the memory stick ("ms0:/...") reach the host folder behind it
// through the working folder of the run (see hostmain.cpp), so they are opened as they are.
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "pspiofilemgr.h"

namespace {

// Keeps open host folders in a table whose index plus one is the handle, so 0 and negatives are
// never valid. Opening fills a slot, reading looks it up, and closing empties it for reuse. The
// lock guards the table, not the reading of a folder.
std::mutex lock;
// Allocated once and never freed, so it outlives static destructors at exit. Callers hold the
// lock.
std::vector<DIR*>& openFolders() {
    static std::vector<DIR*>* folders = new std::vector<DIR*>();
    return *folders;
}

DIR* folderFor(SceUID fd) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DIR*>& folders = openFolders();
    if (fd <= 0 || fd > static_cast<SceUID>(folders.size())) return nullptr;
    return folders[fd - 1];
}

// Permission bits stay below 0x1000, clear of the type flags: a folder with 0755 gives 0x11ED.
u32 modeBits(const struct stat& st) {
    u32 mode = st.st_mode & 0777;
    if (S_ISDIR(st.st_mode)) mode |= FIO_S_IFDIR;
    if (S_ISREG(st.st_mode)) mode |= FIO_S_IFREG;
    return mode;
}

}  // namespace

SceUID sceIoDopen(const char* dirname) {
    DIR* dir = dirname ? opendir(dirname) : nullptr;
    if (!dir) return -1;
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DIR*>& folders = openFolders();
    // The lowest free slot is reused, so a closed handle's number can come back for another
    // folder.
    for (size_t i = 0; i < folders.size(); ++i) {
        if (!folders[i]) {
            folders[i] = dir;
            return static_cast<SceUID>(i + 1);
        }
    }
    folders.push_back(dir);
    return static_cast<SceUID>(folders.size());
}

int sceIoDread(SceUID fd, SceIoDirent* out) {
    DIR* dir = folderFor(fd);
    if (!dir || !out) return -1;
    struct dirent* e = readdir(dir);
    if (!e) return 0;
    // Zeroing first ends the name, of which at most 255 bytes are copied.
    memset(out, 0, sizeof(*out));
    memcpy(out->d_name, e->d_name, strnlen(e->d_name, sizeof(out->d_name) - 1));
    struct stat st;
    // Follows links; if this fails, the entry is still returned with mode and size 0.
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0) {
        out->d_stat.st_mode = modeBits(st);
        out->d_stat.st_size = st.st_size;
    }
    return 1;
}

int sceIoDclose(SceUID fd) {
    DIR* dir = folderFor(fd);
    if (!dir) return -1;
    closedir(dir);
    std::lock_guard<std::mutex> guard(lock);
    openFolders()[fd - 1] = nullptr;
    return 0;
}
