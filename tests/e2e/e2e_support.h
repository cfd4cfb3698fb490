// Running handheld programs on the desktop stand-in from tests: a temporary memory stick, an
// input script, the exit status, standard output and error, and snapshots read back as pixels.
#ifndef PAGREL_TESTS_E2E_SUPPORT_H
#define PAGREL_TESTS_E2E_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

namespace e2e {

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

struct Run {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` headless with PAGREL_MS0=ms0, PAGREL_INPUT=<script written to a file> and
// the extra environment entries ("NAME=value"); waits at most `timeoutSeconds`.
Run runHeadless(const std::string& program, const std::string& ms0, const std::string& script,
                const std::vector<std::string>& extraEnv = {}, int timeoutSeconds = 60);

// Runs a command line with /bin/sh, returning its status and output.
Run runShell(const std::string& command, int timeoutSeconds = 60);

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel
    bool ok() const { return width > 0; }
    // 0xRRGGBB
    uint32_t at(int x, int y) const;
};

Image readPng(const std::string& path);

// Script lines for one fresh press: the button down for one sample, then up for one; `times` over.
std::string press(const std::string& button, int times = 1);

// The main menu's rows below the documents read before, as Up from its first row reaches them
// (the cursor wraps): counted from "Exit", the last, they are found whether "Continue" and
// "Recent documents" stand above "Open file" or not.
enum MenuRow { kExitRow = 1, kAboutRow = 2, kOptionsRow = 3, kControlsRow = 4, kOpenFileRow = 5 };
std::string toMenuRow(MenuRow row);

std::string readFile(const std::string& path);

// Sends the window `window` of the X display `display` (":5") what a window manager sends when
// the user closes it (WM_DELETE_WINDOW); false when it could not be sent.
bool sendWindowCloseRequest(const std::string& display, unsigned long window);
void writeFile(const std::string& path, const std::string& content);

}  // namespace e2e

#endif
