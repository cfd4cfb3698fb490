/*
 * Gives the persistence tests their files and their isolation: helpers that read, write and clear
 * files in the base folder, a runner that forks a scenario, and a file size limit that makes
 * writes fail. Parent and child share the folder but not memory, so what a scenario leaves for the
 * parent has to go through a file or its exit status.
 */
#include "persistencetestfolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tempfolder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Forked scenarios leave through _exit, which skips the removal at exit: only this process
// removes the folder.
const std::string& baseFolder() {
    return testBaseFolder();
}

std::string basePathOf(const char* name) { return baseFolder() + "/" + name; }

void clearBaseFolder() {
    for (const char* name : {"user.xml", "bookmark.xml", "user.xml.tmp", "bookmark.xml.tmp", "user.xml.bad",
                             "bookmark.xml.bad", "user.xml.bad.tmp", "bookmark.xml.bad.tmp", "messages.txt"}) {
        std::string path = basePathOf(name);
        // Tests also put folders and FIFOs under these names. A folder goes only if it is empty.
        if (remove(path.c_str()) != 0) rmdir(path.c_str());
    }
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, so use fileExists where the difference matters.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

void writeFile(const std::string& path, const std::string& content) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

void inFreshProcess(const std::function<void()>& scenario) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        scenario();
        // The child inherits the parent's test result, so a failure recorded before the fork fails
        // it too.
        bool failed = ::testing::Test::HasFailure();
#if defined(__SANITIZE_ADDRESS__)
        // _exit skips the leak check that would run at a normal exit.
        if (__lsan_do_recoverable_leak_check() != 0) failed = true;
#endif
        fflush(stdout);
        fflush(stderr);
        _exit(failed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scenario in the child failed (see above)";
}

long limitFileSize(long bytes) {
    // By default this signal kills the process; ignored, the write returns an error instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    long previous = (long)limit.rlim_cur;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    return previous;
}

void restoreFileSizeLimit(long previous) {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = (rlim_t)previous;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
}
