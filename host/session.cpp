// The private working folder of a run and its "ms0:" link, removed on every way out: a return
// from the program, exit(), the system's exit from the callback thread, a refused input script,
// and the signals that end a process (interrupt, termination, hang-up, quit, broken pipe, abort).
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
