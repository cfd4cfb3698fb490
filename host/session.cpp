// The private working folder of a run and its "ms0:" link, removed on every way out: a return
// from the program, exit(), the system's exit from the callback thread, a refused input script,
// and the signals that end a process (interrupt, termination, hang-up, quit, broken pipe, abort).
// A SIGKILL leaves no way out, so each run also removes the folders of earlier runs whose
// process is gone: their names carry the process id.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "hostinternal.h"

namespace {

std::mutex lock;
// Plain buffers, so that a signal handler can remove them without touching the heap.
char folder[PATH_MAX];
char linkPath[PATH_MAX];

// Standard error without stdio, which a signal handler may not use.
void say(const char* text) {
    ssize_t written = write(2, text, strlen(text));
    (void)written;
}

void removeFiles() {
    if (linkPath[0]) unlink(linkPath);
    if (folder[0] && rmdir(folder) != 0 && errno == ENOTEMPTY) {
        // Something wrote a relative path into the working folder: keep it for whoever looks.
        say("pagrel: the working folder holds stray files and is kept: ");
        say(folder);
        say("\n");
    }
    linkPath[0] = 0;
    folder[0] = 0;
}

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT};

void onEndingSignal(int sig) {
    removeFiles();
    // Then end as the signal would have ended the process.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

namespace host {

namespace {

const char kFolderPrefix[] = "pagrel-ms0-";

// The process id in a folder name "pagrel-ms0-<pid>-XXXXXX", or 0 for any other name.
pid_t ownerOf(const char* name) {
    size_t prefix = sizeof(kFolderPrefix) - 1;
    if (strncmp(name, kFolderPrefix, prefix) != 0) return 0;
    const char* p = name + prefix;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 1L << 30) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || strlen(p + 1) != 6) return 0;
    return static_cast<pid_t>(pid);
}

bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string sessionFolderPattern(const std::string& tmp) {
    return tmp + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
}

void removeStaleSessions(const std::string& tmp) {
    DIR* dir = opendir(tmp.c_str());
    if (!dir) return;
    while (struct dirent* e = readdir(dir)) {
        pid_t pid = ownerOf(e->d_name);
        if (pid <= 0 || pid == getpid() || !processGone(pid)) continue;
        std::string folder = tmp + "/" + e->d_name;
        struct stat st;
        // Only this user's own folders, and in them only the link a run makes: a folder that
        // holds anything else is left as it is (rmdir fails on it).
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        std::string link = folder + "/ms0:";
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link.c_str());
        rmdir(folder.c_str());
    }
    closedir(dir);
}

void beginSession(const std::string& f, const std::string& l) {
    std::lock_guard<std::mutex> guard(lock);
    snprintf(folder, sizeof(folder), "%s", f.c_str());
    snprintf(linkPath, sizeof(linkPath), "%s", l.c_str());
    for (int sig : kEndingSignals) {
        // A signal ignored by whoever started Pagrel (nohup, a shell's background job) stays so.
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) signal(sig, onEndingSignal);
    }
}

void endSession() {
    std::lock_guard<std::mutex> guard(lock);
    removeFiles();
}

void stopRun(const std::string& message) {
    fprintf(stderr, "pagrel: %s\n", message.c_str());
    endSession();
    exit(2);
}

}  // namespace host
