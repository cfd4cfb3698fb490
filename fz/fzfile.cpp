/*
 * Wraps one system file descriptor, with static helpers that work on a path alone. open() looks at
 * what the name stands for before it opens, and the other members work only while fd is not
 * negative. Failed calls on the object leave the raw system code in lastError, which stays there
 * until the next open() clears it; the static helpers do not touch it.
 */
#include "fzfile.h"

#include <errno.h>
#include <pspiofilemgr.h>
#include <string.h>

namespace {

// The system reports an error as 0x80010000 with the error number in the low bits.
int errorNumber(int result) { return result & 0xffff; }

}  // namespace

bool FZFile::open(const char* path, Mode mode) {
    // Closed before lastError is cleared, so a failure to close the previous file is not reported
    // as an error of this open.
    close();
    lastError = 0;
    int flags = PSP_O_RDONLY;
    if (mode == kAppend) flags = PSP_O_WRONLY | PSP_O_CREAT | PSP_O_APPEND;
    if (mode == kCreateNew) flags = PSP_O_WRONLY | PSP_O_CREAT | PSP_O_EXCL;
    if (mode != kCreateNew) {
        // A folder or FIFO of that name is not opened at all: one would be read as an absurd
        // length, the other would wait for a writer.
        SceIoStat st;
        int r = sceIoGetstat(path, &st);
        if (r >= 0 && !(st.st_mode & FIO_S_IFREG)) {
            lastError = static_cast<int>(0x80010000u | ((st.st_mode & FIO_S_IFDIR) ? EISDIR : ENXIO));
            return false;
        }
        // A missing file ends the call only for kRead; kAppend goes on and PSP_O_CREAT makes it.
        if (r < 0 && (mode == kRead || !isMissing(r))) {
            lastError = r;
            return false;
        }
    }
    SceUID uid = sceIoOpen(path, flags | PSP_O_NBLOCK, 0777);
    if (uid < 0) {
        lastError = uid;
        return false;
    }
    fd = uid;
    return true;
}

int FZFile::read(void* data, size_t size) {
    if (fd < 0) return -1;
    int n = sceIoRead(fd, data, static_cast<SceSize>(size));
    if (n < 0) {
        lastError = n;
        return -1;
    }
    return n;
}

bool FZFile::write(const void* data, size_t size) {
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    // A short write moves p on by what was taken and the rest is tried again. 2.5 MiB goes as 1, 1
    // and 0.5 MiB when every call takes its whole piece. On failure, earlier pieces may already be
    // in the file.
    while (size > 0) {
        // In pieces, so that a size past what one call takes still goes whole.
        SceSize piece = size > 0x100000 ? 0x100000 : static_cast<SceSize>(size);
        int n = sceIoWrite(fd, p, piece);
        // Zero bytes taken counts as a full medium, as the loop would otherwise never end.
        if (n <= 0) {
            lastError = n < 0 ? n : static_cast<int>(0x80010000u | ENOSPC);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long long FZFile::size() {
    if (fd < 0) return -1;
    SceOff here = sceIoLseek(fd, 0, PSP_SEEK_CUR);
    SceOff end = here < 0 ? here : sceIoLseek(fd, 0, PSP_SEEK_END);
    // Puts the position back, so that asking for the size does not disturb reading.
    if (end < 0 || sceIoLseek(fd, here, PSP_SEEK_SET) < 0) {
        lastError = static_cast<int>(end < 0 ? end : here);
        return -1;
    }
    return end;
}

bool FZFile::close() {
    if (fd < 0) return false;
    int r = sceIoClose(fd);
    // Given up even when closing failed, so the destructor does not close the same descriptor
    // twice.
    fd = -1;
    if (r < 0) {
        lastError = r;
        return false;
    }
    return true;
}

FZFile::Kind FZFile::kindOf(const char* path) {
    SceIoStat st;
    int r = sceIoGetstat(path, &st);
    // Other failures give kOther, so a name that could not be examined is not taken for a free
    // one.
    if (r < 0) return isMissing(r) ? kMissing : kOther;
    if (st.st_mode & FIO_S_IFDIR) return kFolder;
    if (st.st_mode & FIO_S_IFREG) return kRegular;
    return kOther;
}

long long FZFile::sizeOf(const char* path) {
    SceIoStat st;
    if (sceIoGetstat(path, &st) < 0 || !(st.st_mode & FIO_S_IFREG)) return -1;
    return st.st_size;
}

bool FZFile::remove(const char* path) { return sceIoRemove(path) >= 0; }

bool FZFile::removeEmptyFolder(const char* path) { return sceIoRmdir(path) >= 0; }

bool FZFile::rename(const char* from, const char* to) { return sceIoRename(from, to) >= 0; }

void FZFile::sync() { sceIoSync("ms0:", 0); }

// For example, 0x80010002 is negative as an int and its low bits are 2, ENOENT.
bool FZFile::isMissing(int error) { return error < 0 && errorNumber(error) == ENOENT; }

const char* FZFile::describe(int error) {
    int number = errorNumber(error);
    if (number == EISDIR || number == ENXIO) return "not a regular file";
    return strerror(number);
}
