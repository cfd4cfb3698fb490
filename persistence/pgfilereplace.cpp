#include "pgfilereplace.h"

#include <unistd.h>

#include <string>

bool replaceFileWhole(const char* path, const std::function<bool(FILE*)>& write) {
    std::string temp = std::string(path) + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = write(f);
    ok = fflush(f) == 0 && ok;
    ok = ok && fsync(fileno(f)) == 0;
    ok = fclose(f) == 0 && ok;
    if (ok && rename(temp.c_str(), path) == 0) return true;
    remove(temp.c_str());
    return false;
}
