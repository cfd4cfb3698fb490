// Files of the memory stick, through the system's file calls. Only regular files are opened,
// no open waits (a FIFO of that name fails at once), and a file is made anew only where its
// name is free. The stick is FAT: names are found without regard to case, and a rename never
// replaces a file that exists.
#ifndef PAGREL_FZ_FZFILE_H
#define PAGREL_FZ_FZFILE_H

#include <stddef.h>

class FZFile {
public:
    enum Mode {
        kRead,       // an existing regular file, from its start
        kAppend,     // a regular file, made when missing, written at its end
        kCreateNew,  // a new file: fails when anything has that name
    };

    // What a name stands for.
    enum Kind { kMissing, kRegular, kFolder, kOther };

    FZFile() : fd(-1), lastError(0) {}
    ~FZFile() { close(); }
    FZFile(const FZFile&) = delete;
    FZFile& operator=(const FZFile&) = delete;

    // False when `path` cannot be opened so: not a regular file (a folder, FIFO or device),
    // missing for kRead, taken for kCreateNew, or refused by the medium; error() says why.
    bool open(const char* path, Mode mode);
    bool isOpen() const { return fd >= 0; }
    // Bytes read into `data`, 0 at the end of the file, -1 on failure.
    int read(void* data, size_t size);
    // True when all `size` bytes were written.
    bool write(const void* data, size_t size);
    // The file's size in bytes, -1 on failure.
    long long size();
    // False when it was not open or the medium refused to close it.
    bool close();
    // The system's error of the last call that failed, 0 if none did.
    int error() const { return lastError; }

    static Kind kindOf(const char* path);
    // The size of a regular file, -1 when it is not one.
    static long long sizeOf(const char* path);
    // Removes a file of that name (never a folder); false when nothing was removed.
    static bool remove(const char* path);
    static bool removeEmptyFolder(const char* path);
    // False when `to` exists, in any case of its letters, or `from` does not.
    static bool rename(const char* from, const char* to);
    // Puts everything written so far on the medium.
    static void sync();

    static bool isMissing(int error);
    // A line of text for an error of these calls.
    static const char* describe(int error);

private:
    int fd;
    int lastError;
};

#endif
