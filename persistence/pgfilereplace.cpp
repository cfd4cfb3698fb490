#include "pgfilereplace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

bool replaceFileWhole(const char* path, const std::function<bool(FILE*)>& write) {
    // Only a regular file (or none) is replaced: a folder, FIFO or device of that name is not
    // the program's to remove, and the rename would put a file in place of a FIFO.
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return false;
    std::string temp = std::string(path) + ".tmp";
    // Non-blocking, so that a FIFO of the temporary file's name fails the open instead of
    // waiting for a reader for ever.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        remove(temp.c_str());
        return false;
    }
    bool ok = write(f);
    ok = fflush(f) == 0 && ok;
    ok = ok && fsync(fileno(f)) == 0;
    ok = fclose(f) == 0 && ok;
    if (ok && rename(temp.c_str(), path) == 0) return true;
    remove(temp.c_str());
    return false;
}
