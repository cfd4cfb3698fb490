// The process entry of a handheld program on the desktop.
//
// The memory stick "ms0:" is a host folder (PAGREL_MS0, "/" by default). Paths of the form
// "ms0:/..." are relative paths on the host, so the run's working folder is a private folder
// holding one link named "ms0:" to that host folder (made in TMPDIR, /tmp by default): every
// "ms0:/..." path the program opens, through any library, lands inside it. The program is
// handed its own path in the handheld's form, as the system would: the binary's own place when
// it lies inside the memory stick, otherwise ms0:/PSP/GAME/PAGREL/EBOOT.PBP.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "heaplimit.h"
#include "hostinternal.h"
#include "threadstack.h"

int pagrel_module_main(int argc, char** argv);
// Declared by PSP_MAIN_THREAD_STACK_SIZE_KB beside the module information, if at all.
extern const int pagrel_main_thread_stack_kib __attribute__((weak));

namespace {

constexpr int kUndeclaredMainStackKiB = 256;

struct MainThread {
    int argc;
    char** argv;
    int status;
};

std::string absolutePath(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}

void makeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
}

}  // namespace

// The program runs on a stack of its own, and may end the process from there: the address
// sanitizer then no longer sees this frame's strings as its own, unless they lie on this host
// thread's real stack, which the stand-in has the leak check read.
__attribute__((no_sanitize_address)) int main(int argc, char** argv) {
    host::checkHeapLimit();
    char cwdBuffer[PATH_MAX];
    std::string cwd = getcwd(cwdBuffer, sizeof(cwdBuffer)) ? cwdBuffer : "/";
    // Names the user gave relative to where Pagrel was started keep meaning that.
    for (const char* name : {"PAGREL_INPUT", "PAGREL_TRACE"}) {
        const char* v = getenv(name);
        if (v && *v) setenv(name, absolutePath(v, cwd).c_str(), 1);
    }
    setenv("PAGREL_STARTED_IN", cwd.c_str(), 1);

    // Headless, only a script can press a button: without one the run would idle for ever.
    const char* input = getenv("PAGREL_INPUT");
    if (host::headless() && !(input && *input)) {
        fprintf(stderr,
                "pagrel: PAGREL_HEADLESS=1 runs without a window, so it needs an input script: PAGREL_INPUT=FILE.\n"
                "  One step per line: \"N [BUTTON...] [nub=X,Y]\" holds buttons for N samples (up down left right\n"
                "  cross circle square triangle ltrigger rtrigger start select home hold note), \"snap FILE.png\"\n"
                "  writes the screen, \"type TEXT\" types on the on-screen keyboard, \"suspend\", \"exit\"; the\n"
                "  README describes them. For example:\n"
                "    printf '1\\n1 cross\\n1\\nsnap /tmp/logo.png\\n' > /tmp/script\n"
                "    PAGREL_HEADLESS=1 PAGREL_INPUT=/tmp/script %s\n"
                "  ./scripts/demo.sh runs a scripted tour and writes its snapshots.\n",
                argc > 0 && argv[0] ? argv[0] : "pagrel");
        exit(2);
    }

    const char* ms0Setting = getenv("PAGREL_MS0");
    std::string ms0 = ms0Setting && *ms0Setting ? absolutePath(ms0Setting, cwd) : "/";
    char resolved[PATH_MAX];
    struct stat st;
    if (!realpath(ms0.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        host::stopRun("the memory stick folder " + ms0 + " does not exist or is not a folder");
    }
    ms0 = resolved;

    const char* tmp = getenv("TMPDIR");
    std::string tmpFolder = tmp && *tmp ? tmp : "/tmp";
    host::removeStaleSessions(tmpFolder);
    std::string folderTemplate = host::sessionFolderPattern(tmpFolder);
    std::vector<char> folderName(folderTemplate.begin(), folderTemplate.end());
    folderName.push_back(0);
    if (!mkdtemp(folderName.data())) host::stopRun(std::string("cannot make a private folder: ") + strerror(errno));
    // Absolute, since it is removed after the working folder has changed to it.
    std::string sessionFolder = absolutePath(folderName.data(), cwd);
    std::string sessionLink = sessionFolder + "/ms0:";
    host::beginSession(sessionFolder, sessionLink);
    if (symlink(ms0.c_str(), sessionLink.c_str()) != 0 || chdir(sessionFolder.c_str()) != 0) {
        host::stopRun(std::string("cannot lay out the memory stick: ") + strerror(errno));
    }
    atexit(host::endSession);
    // A script that cannot run stops the program before it starts, not at its first sample.
    host::loadInputScript();

    std::string self;
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
    if (n > 0) {
        resolved[n] = 0;
        self = resolved;
    }
    std::string root = ms0 == "/" ? "" : ms0;
    std::string programPath;
    if (!self.empty() && self.compare(0, root.size() + 1, root + "/") == 0) {
        programPath = "ms0:" + self.substr(root.size());
    } else {
        makeFolders(ms0 + "/PSP/GAME/PAGREL");
        programPath = "ms0:/PSP/GAME/PAGREL/EBOOT.PBP";
    }

    std::vector<char*> args(argv, argv + argc);
    if (args.empty()) args.push_back(nullptr);
    args[0] = const_cast<char*>(programPath.c_str());
    args.push_back(nullptr);
    MainThread program{argc > 0 ? argc : 1, args.data(), 0};
    int kib = &pagrel_main_thread_stack_kib ? pagrel_main_thread_stack_kib : kUndeclaredMainStackKiB;
    host::runOnDeclaredStack("main", static_cast<size_t>(kib) * 1024,
                             [](void* p) {
                                 MainThread* program = static_cast<MainThread*>(p);
                                 program->status = pagrel_module_main(program->argc, program->argv);
                             },
                             &program);
    host::endSession();
    return program.status;
}
