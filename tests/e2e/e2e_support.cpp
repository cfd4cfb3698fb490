/*
 * Starts programs as child processes for the tests and turns what they leave behind into values a
 * test can compare. Both ways of starting one end in runArgv, which sends the child's output to
 * temporary files, waits for its end or the deadline, then kills its process group and reads the
 * files back. The headless way first writes the input script to a file and passes its name in the
 * environment. The rest builds script text, reads PNG files into pixels and sends a close request
 * over X.
 */
#include "e2e_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

// Last: Xlib's macros (None, Bool, Status, True, False) would break the headers after it.
#include <X11/Xlib.h>

namespace e2e {

TempFolder::TempFolder() {
    char tmpl[] = "/tmp/pagrel-e2e-XXXXXX";
    dir = mkdtemp(tmpl);
}

TempFolder::~TempFolder() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
}

std::string press(const std::string& button, int times) {
    std::string s;
    // Two script lines a press: press("up", 2) gives "1 up", "1", "1 up", "1", so repeated presses
    // stay separate.
    for (int i = 0; i < times; ++i) s += "1 " + button + "\n1\n";
    return s;
}

std::string toMenuRow(MenuRow row) {
    // The enum's value is the number of presses: kOpenFileRow is 5, so Up is pressed five times.
    return press("up", row);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

namespace {

Run runArgv(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutSeconds) {
    Run run;
    // Files rather than pipes: a child that prints a lot cannot block on a full pipe while the
    // parent only waits.
    char outName[] = "/tmp/pagrel-out-XXXXXX";
    char errName[] = "/tmp/pagrel-err-XXXXXX";
    int outFd = mkstemp(outName);
    int errFd = mkstemp(errName);
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, which ends whole with it: a helper a script starts in the
        // background (Xvfb) must not outlive a script killed for its time.
        setpgid(0, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        // Nothing more of the test's: a descriptor the test run holds (a lock) would be held as
        // long as anything the script started lives.
        long most = std::min(sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 3; fd < most; fd++) close(fd);
        // putenv keeps the pointer it is given, so each entry gets a copy of its own.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit skips the exit handlers and the buffered output
        // inherited from the test process.
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    if (pid > 0) setpgid(pid, pid);
    int status = 0;
    time_t deadline = time(nullptr) + timeoutSeconds;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0) break;
        if (time(nullptr) > deadline) {
            kill(-pid, SIGKILL);
            // Reaps the killed child; its status is then no normal exit, so run.status stays -1.
            waitpid(pid, &status, 0);
            run.err = "[killed after timeout]\n";
            break;
        }
        usleep(10000);
    }
    // What the script left behind ends with it.
    if (pid > 0) kill(-pid, SIGKILL);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    close(outFd);
    close(errFd);
    run.out = readFile(outName);
    // Appended, so that the timeout notice stays in front of the program's own errors.
    run.err += readFile(errName);
    unlink(outName);
    unlink(errName);
    return run;
}

}  // namespace

Run runHeadless(const std::string& program, const std::string& ms0, const std::string& script,
                const std::vector<std::string>& extraEnv, int timeoutSeconds) {
    char scriptName[] = "/tmp/pagrel-script-XXXXXX";
    int fd = mkstemp(scriptName);
    if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
        close(fd);
        return Run();
    }
    close(fd);
    std::vector<std::string> env = {"PAGREL_HEADLESS=1", "PAGREL_MS0=" + ms0,
                                    std::string("PAGREL_INPUT=") + scriptName};
    // Put last, so an extra entry replaces a default of the same name when the child applies them
    // in order.
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> argv;
#ifdef PAGREL_PROGRAM_EMULATOR
    // Split at blanks without regard to quotes; the words come before the program, which becomes
    // the emulator's argument.
    std::istringstream words(PAGREL_PROGRAM_EMULATOR);
    for (std::string word; words >> word;) argv.push_back(word);
#endif
    argv.push_back(program);
    Run run = runArgv(argv, env, timeoutSeconds);
    unlink(scriptName);
    return run;
}

Run runShell(const std::string& command, int timeoutSeconds) {
    return runArgv({"/bin/sh", "-c", command}, {}, timeoutSeconds);
}

uint32_t Image::at(int x, int y) const {
    // Outside the picture, or in one that failed to load, the value has its top byte set, so it
    // equals no real pixel, not even white (0x00ffffff).
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xffffffff;
    const uint8_t* p = &rgb[(y * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

Image readPng(const std::string& path) {
    Image img;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return img;
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng converts the file's own
    // format to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    img.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, img.rgb.data(), 0, nullptr)) {
        img.rgb.clear();
        return img;
    }
    // Set only after a complete read, so ok() stays false on either failure.
    img.width = image.width;
    img.height = image.height;
    return img;
}

// Xlib is taken from the library SDL itself uses, so the tests need no X library to build.
bool sendWindowCloseRequest(const std::string& display, unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    // Opens the display only if all five functions were found; otherwise nothing is sent and the
    // result is false.
    Display* d = openDisplay && internAtom && sendEvent && flush && closeDisplay ? openDisplay(display.c_str()) : nullptr;
    if (d) {
        XEvent e;
        memset(&e, 0, sizeof(e));
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = internAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(internAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask, the X server delivers the event to the client that created the
        // window. A nonzero result means the request was put together, not that the window has
        // closed.
        sent = sendEvent(d, window, False, NoEventMask, &e) != 0;
        flush(d);
        closeDisplay(d);
    }
    dlclose(x11);
    return sent;
}

}  // namespace e2e
