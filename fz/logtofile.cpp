#include "logtofile.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fzscreen.h"

FILE* openLog(bool anew) {
    char path[1024];
    snprintf(path, sizeof(path), "%s/%s", FZScreen::basePath(), "log.txt");
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (anew && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "a");
    if (!f) close(fd);
    return f;
}

void logtofile(char* text) {
    FILE* f = openLog(false);
    if (!f) return;
    fwrite(text, 1, strlen(text), f);
    fwrite("\r\n", 1, 2, f);
    fclose(f);
}

void logtofile(const char* text) {
    logtofile(const_cast<char*>(text));
}
