/*
 * Gives the persistence tests their own folder, byte-exact file helpers and child processes to run
 * scenarios in. statusOfFreshProcess forks, runs the scenario and turns the child's end into one
 * number, which inFreshProcess expects to be 0. The file size limit and the change of user hold
 * for the whole process, so they belong inside such a child.
 */
#include "persistencetestfolder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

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
    // Whatever a test left there: files, links, FIFOs and folders.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(baseFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty text; fileExists tells the two apart.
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

int statusOfFreshProcess(const std::function<void()>& scenario) {
    // Text still buffered at the fork would be printed by both processes.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        scenario();
        bool failed = ::testing::Test::HasFailure();
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check() != 0) failed = true;
#endif
        // _exit does not flush stdio, so failure messages would be lost without this.
        fflush(stdout);
        fflush(stderr);
        _exit(failed ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A child ended by SIGALRM (14) gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool becomeAnotherUser() {
    // The user id goes last: after it the process may no longer change its groups.
    return getuid() == 0 && setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

void inFreshProcess(const std::function<void()>& scenario) {
    EXPECT_EQ(statusOfFreshProcess(scenario), 0) << "the scenario in the child failed (see above)";
}

long limitFileSize(long bytes) {
    // The default action of SIGXFSZ ends the process; ignored, the write fails with an error
    // instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    long previous = (long)limit.rlim_cur;
    // Only the soft limit moves, so it can be raised again without privileges.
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
