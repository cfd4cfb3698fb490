// Files and folders of the memory stick. Paths of the stick ("ms0:/...") reach the host folder
// behind it through the working folder of the run (see hostmain.cpp); any other path is taken
// as a host path.
//
// The stick is FAT32, and a desktop folder behind it is made to act as one:
// - a name is found without regard to the case of its ASCII letters (the exact name first,
//   else the first in byte order that matches), so "USER.XML" is user.xml;
// - a rename onto a name that exists fails, whatever the case of that name;
// - a file is opened only when it is a regular file: a folder, FIFO or device fails at once,
//   and no open waits;
// - FAT has neither links nor hard links: a file is never written through a symbolic link, and
//   a file that shares its contents with another name is never written at all. Reading and
//   listing follow symbolic links, as a desktop folder holding them expects.
// Writes reach the medium when sceIoSync is called, as a FAT driver's buffers do.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pagrelhost.h"
#include "pspiofilemgr.h"

namespace {

std::mutex lock;

// Allocated once and never freed, so it outlives static destructors at exit. Callers hold the
// lock.
std::vector<DIR*>& openFolders() {
    static std::vector<DIR*>* folders = new std::vector<DIR*>();
    return *folders;
}

struct OpenFile {
    int fd;
    std::string path;  // as resolved on the host
    bool written;
};

std::vector<OpenFile>& openFiles() {
    static std::vector<OpenFile>* files = new std::vector<OpenFile>();
    return *files;
}

// Host paths changed since the last sync: files written, and folders whose entries changed.
std::set<std::string>& unsynced() {
    static std::set<std::string>* paths = new std::set<std::string>();
    return *paths;
}

std::atomic<unsigned> stickChanges{0};
std::atomic<unsigned> stopAtChange{0};

int failure(int error) { return static_cast<int>(0x80010000u | static_cast<unsigned>(error & 0xffff)); }

// Counts one change of the stick; true when it is the one the test control stops at.
bool stopsHere() {
    unsigned n = ++stickChanges;
    unsigned stop = stopAtChange.load();
    return stop != 0 && n == stop;
}

void stopNow() { _exit(kPagrelHostStoppedStatus); }

// Permission bits stay below 0x1000, clear of the type flags: a folder with 0755 gives 0x11ED.
u32 modeBits(const struct stat& st) {
    u32 mode = st.st_mode & 0777;
    if (S_ISDIR(st.st_mode)) mode |= FIO_S_IFDIR;
    if (S_ISREG(st.st_mode)) mode |= FIO_S_IFREG;
    return mode;
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The first name of `folder`, in byte order, that equals `name` without regard to case; empty
// when there is none.
std::string matchIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return "";
    std::string best;
    while (struct dirent* e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (sameIgnoringCase(e->d_name, name.c_str()) && (best.empty() || strcmp(e->d_name, best.c_str()) < 0))
            best = e->d_name;
    }
    closedir(dir);
    return best;
}

// The host path of `path` with every name matched as FAT matches it. A name that is not found
// is kept as given: it is about to be made, or the call fails on it.
std::string resolve(const char* path) {
    std::string p = path ? path : "";
    std::string out;
    size_t i = 0;
    if (!p.empty() && p[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i < p.size()) {
        size_t end = p.find('/', i);
        if (end == std::string::npos) end = p.size();
        std::string name = p.substr(i, end - i);
        i = end + 1;
        if (name.empty()) continue;
        std::string here = join(out, name);
        struct stat st;
        if (name != "." && name != ".." && lstat(here.c_str(), &st) != 0 && errno == ENOENT) {
            std::string match = matchIgnoringCase(out, name);
            if (!match.empty()) here = join(out, match);
        }
        out = here;
    }
    return out.empty() ? p : out;
}

std::string folderOf(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

void markUnsynced(const std::string& hostPath) {
    std::lock_guard<std::mutex> guard(lock);
    unsynced().insert(hostPath);
}

OpenFile* fileFor(SceUID uid) {
    std::vector<OpenFile>& files = openFiles();
    if (uid <= 0 || uid > static_cast<SceUID>(files.size()) || files[uid - 1].fd < 0) return nullptr;
    return &files[uid - 1];
}

DIR* folderFor(SceUID fd) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DIR*>& folders = openFolders();
    if (fd <= 0 || fd > static_cast<SceUID>(folders.size())) return nullptr;
    return folders[fd - 1];
}

// Whether `st` is something a FAT stick can hold as a file to be opened; the error if not.
int notAFile(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
}

}  // namespace

SceUID sceIoOpen(const char* path, int flags, SceMode mode) {
    if (!path || !*path) return failure(ENOENT);
    bool writes = (flags & PSP_O_WRONLY) != 0;
    bool changes = writes || (flags & PSP_O_CREAT);
    int host = O_NONBLOCK | O_CLOEXEC;
    if ((flags & PSP_O_RDWR) == PSP_O_RDWR)
        host |= O_RDWR;
    else
        host |= writes ? O_WRONLY : O_RDONLY;
    if (flags & PSP_O_APPEND) host |= O_APPEND;
    if (flags & PSP_O_CREAT) host |= O_CREAT;
    if (flags & PSP_O_EXCL) host |= O_EXCL;
    // Never written through a link; the file is emptied only once it is known to be one's own.
    if (changes) host |= O_NOFOLLOW;
    std::string resolved = resolve(path);
    if (changes && stopsHere()) stopNow();

    struct stat st;
    int found = changes ? lstat(resolved.c_str(), &st) : stat(resolved.c_str(), &st);
    if (found == 0) {
        if (S_ISLNK(st.st_mode)) return failure(ELOOP);
        if (int error = notAFile(st)) return failure(error);
        if ((flags & PSP_O_CREAT) && (flags & PSP_O_EXCL)) return failure(EEXIST);
    } else if (errno != ENOENT || !(flags & PSP_O_CREAT)) {
        return failure(errno);
    }

    int fd = open(resolved.c_str(), host, mode & 0777);
    if (fd < 0) return failure(errno);
    int error = fstat(fd, &st) != 0 ? errno : notAFile(st);
    if (!error && writes && st.st_nlink > 1) error = EMLINK;
    if (error) {
        close(fd);
        return failure(error);
    }
    if (writes && (flags & PSP_O_TRUNC) && ftruncate(fd, 0) != 0) {
        error = errno;
        close(fd);
        return failure(error);
    }
    if (found != 0) markUnsynced(folderOf(resolved));

    std::lock_guard<std::mutex> guard(lock);
    std::vector<OpenFile>& files = openFiles();
    OpenFile entry{fd, resolved, writes && (flags & PSP_O_TRUNC)};
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].fd < 0) {
            files[i] = entry;
            return static_cast<SceUID>(i + 1);
        }
    }
    files.push_back(entry);
    return static_cast<SceUID>(files.size());
}

int sceIoClose(SceUID uid) {
    std::string written;
    int fd;
    {
        std::lock_guard<std::mutex> guard(lock);
        OpenFile* f = fileFor(uid);
        if (!f) return failure(EBADF);
        fd = f->fd;
        if (f->written) written = f->path;
        f->fd = -1;
        f->path.clear();
    }
    if (!written.empty()) {
        if (stopsHere()) stopNow();
        markUnsynced(written);
    }
    return close(fd) == 0 ? 0 : failure(errno);
}

int sceIoRead(SceUID uid, void* data, SceSize size) {
    int fd;
    {
        std::lock_guard<std::mutex> guard(lock);
        OpenFile* f = fileFor(uid);
        if (!f) return failure(EBADF);
        fd = f->fd;
    }
    ssize_t n;
    do {
        n = read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? failure(errno) : static_cast<int>(n);
}

int sceIoWrite(SceUID uid, const void* data, SceSize size) {
    int fd;
    {
        std::lock_guard<std::mutex> guard(lock);
        OpenFile* f = fileFor(uid);
        if (!f) return failure(EBADF);
        fd = f->fd;
        f->written = true;
    }
    if (stopsHere()) {
        // Stopped in the middle of the write, as a kill or a flat battery would.
        ssize_t half = write(fd, data, size / 2);
        (void)half;
        stopNow();
    }
    ssize_t n;
    do {
        n = write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? failure(errno) : static_cast<int>(n);
}

SceOff sceIoLseek(SceUID uid, SceOff offset, int whence) {
    int fd;
    {
        std::lock_guard<std::mutex> guard(lock);
        OpenFile* f = fileFor(uid);
        if (!f) return failure(EBADF);
        fd = f->fd;
    }
    int origin = whence == PSP_SEEK_CUR ? SEEK_CUR : whence == PSP_SEEK_END ? SEEK_END : SEEK_SET;
    off_t at = lseek(fd, static_cast<off_t>(offset), origin);
    return at < 0 ? failure(errno) : static_cast<SceOff>(at);
}

int sceIoGetstat(const char* path, SceIoStat* out) {
    if (!path || !out) return failure(EINVAL);
    struct stat st;
    if (stat(resolve(path).c_str(), &st) != 0) return failure(errno);
    memset(out, 0, sizeof(*out));
    out->st_mode = modeBits(st);
    out->st_size = st.st_size;
    return 0;
}

int sceIoRemove(const char* path) {
    if (!path || !*path) return failure(ENOENT);
    std::string resolved = resolve(path);
    if (stopsHere()) stopNow();
    if (unlink(resolved.c_str()) != 0) return failure(errno);
    markUnsynced(folderOf(resolved));
    return 0;
}

int sceIoRename(const char* oldPath, const char* newPath) {
    if (!oldPath || !newPath || !*oldPath || !*newPath) return failure(ENOENT);
    std::string from = resolve(oldPath), to = resolve(newPath);
    if (stopsHere()) stopNow();
    struct stat a, b;
    if (lstat(from.c_str(), &a) != 0) return failure(errno);
    bool sameEntry = false;
    if (lstat(to.c_str(), &b) == 0) {
        // Only a change of case of one and the same name may find the new name taken.
        sameEntry = a.st_dev == b.st_dev && a.st_ino == b.st_ino && folderOf(from) == folderOf(to);
        if (!sameEntry) return failure(EEXIST);
        // The name as given, in its new letters.
        const char* slash = strrchr(newPath, '/');
        to = join(folderOf(to) == "." && !strchr(newPath, '/') ? "" : folderOf(to), slash ? slash + 1 : newPath);
    }
    int r = sameEntry ? rename(from.c_str(), to.c_str())
                      : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A host file system without the flag: the name was free a moment ago.
    if (r != 0 && errno == EINVAL && !sameEntry) r = rename(from.c_str(), to.c_str());
    if (r != 0) return failure(errno);
    markUnsynced(folderOf(from));
    markUnsynced(folderOf(to));
    return 0;
}

int sceIoRmdir(const char* path) {
    if (!path || !*path) return failure(ENOENT);
    std::string resolved = resolve(path);
    if (stopsHere()) stopNow();
    if (rmdir(resolved.c_str()) != 0) return failure(errno);
    markUnsynced(folderOf(resolved));
    return 0;
}

int sceIoSync(const char*, unsigned int) {
    if (stopsHere()) stopNow();
    std::set<std::string> paths;
    {
        std::lock_guard<std::mutex> guard(lock);
        paths.swap(unsynced());
    }
    int result = 0;
    for (const std::string& p : paths) {
        int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // removed or renamed since: its folder is in the set
        if (fsync(fd) != 0) result = failure(errno);
        close(fd);
    }
    return result;
}

SceUID sceIoDopen(const char* dirname) {
    DIR* dir = dirname ? opendir(resolve(dirname).c_str()) : nullptr;
    if (!dir) return failure(errno);
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DIR*>& folders = openFolders();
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
    if (!dir || !out) return failure(EBADF);
    struct dirent* e = readdir(dir);
    if (!e) return 0;
    memset(out, 0, sizeof(*out));
    memcpy(out->d_name, e->d_name, strnlen(e->d_name, sizeof(out->d_name) - 1));
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0) {
        out->d_stat.st_mode = modeBits(st);
        out->d_stat.st_size = st.st_size;
    }
    return 1;
}

int sceIoDclose(SceUID fd) {
    DIR* dir = folderFor(fd);
    if (!dir) return failure(EBADF);
    closedir(dir);
    std::lock_guard<std::mutex> guard(lock);
    openFolders()[fd - 1] = nullptr;
    return 0;
}

void pagrelHostStopAtStickChange(unsigned n) {
    stickChanges = 0;
    stopAtChange = n;
}

unsigned pagrelHostStickChanges() { return stickChanges.load(); }
