// The desktop window: the handheld's screen scaled by a whole factor, its buttons on the
// keyboard or a game controller.
//
// Keyboard: arrows = directional pad, I J K L = analog nub, X = Cross, C = Circle, Z = Square,
// S = Triangle, Q = left trigger, W = right trigger, Enter = Start, Right Shift or Backspace =
// Select, H = Home, O = Hold, N = Note, F5 = suspend and resume. Game controller: directional
// pad, left stick = nub, A B X Y = Cross Circle Square Triangle, shoulders = triggers, Start,
// Back = Select, Guide = Home, left stick click = Hold, right stick click = Note. Closing the
// window is the system's exit request.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostinternal.h"
#include "ownheap.h"
#include "pspctrl.h"
#include "threadstack.h"

namespace {

struct Window {
    bool tried = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_GameController* pad = nullptr;
    const uint32_t* frame = nullptr;
    // The X display's connection, when the window is on one: -1 elsewhere (Wayland).
    int xConnection = -1;
    // Set by SDL calls that talk to the display beside the pump, which may leave events read
    // from the connection waiting in Xlib's queue.
    bool mustPump = true;
    int quietPumps = 0;
};

// Pumps skipped at most in a row while the display sends nothing: SDL raises a few events of
// its own (a controller plugged in, the quit of an interrupt signal), and a pump every half
// second takes them.
const int kMostQuietPumps = 30;

Window win;

int scaleFactor() {
    const char* v = getenv("PAGREL_SCALE");
    int s = v ? atoi(v) : 2;
    return s >= 1 && s <= 8 ? s : 2;
}

void openFirstController() {
    for (int i = 0; i < SDL_NumJoysticks() && !win.pad; ++i) {
        if (SDL_IsGameController(i)) win.pad = SDL_GameControllerOpen(i);
    }
}

// Without a window and without an input script nothing could ever press a button: say how to
// run instead of waiting for ever.
bool noWindow(const char* what) {
    fprintf(stderr, "pagrel: cannot %s: %s\n", what, SDL_GetError());
    const char* script = getenv("PAGREL_INPUT");
    if (!script || !*script) {
        host::stopRun("no window and no input script; run it where a display is, or headless with "
                      "PAGREL_HEADLESS=1 and PAGREL_INPUT=FILE");
    }
    return false;
}

bool ensureWindow() {
    if (win.tried) return win.window != nullptr;
    win.tried = true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return noWindow("open the window");
    // Without a display SDL falls back to drawing nowhere, unless someone asked for that.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = getenv("SDL_VIDEODRIVER");
    if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) && !(chosen && *chosen)) {
        SDL_SetError("no display to show it on");
        return noWindow("open the window");
    }
    int s = scaleFactor();
    win.window = SDL_CreateWindow("Pagrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  host::kScreenWidth * s, host::kScreenHeight * s, SDL_WINDOW_RESIZABLE);
    if (!win.window) return noWindow("open the window");
    win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) return noWindow("draw into the window");
    // Below one whole screen the picture would be cut, not scaled.
    SDL_SetWindowMinimumSize(win.window, host::kScreenWidth, host::kScreenHeight);
    SDL_RenderSetLogicalSize(win.renderer, host::kScreenWidth, host::kScreenHeight);
    SDL_RenderSetIntegerScale(win.renderer, SDL_TRUE);
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                    host::kScreenWidth, host::kScreenHeight);
    openFirstController();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win.window, &info) && info.subsystem == SDL_SYSWM_X11)
        win.xConnection = ConnectionNumber(info.info.x11.display);
    win.mustPump = true;
    return win.texture != nullptr;
}

// Whether events may be waiting: on the display's connection, or read from it while the window
// was drawn. The pump empties SDL's queue and Xlib's, and only the pump and drawing talk to the
// display. Without an X display, always.
bool eventsMayBeWaiting() {
    if (win.xConnection < 0 || win.mustPump) return true;
    struct pollfd connection = {win.xConnection, POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
}

void repaint() {
    if (!win.texture) return;
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    if (win.frame) {
        SDL_UpdateTexture(win.texture, nullptr, win.frame, host::kScreenWidth * 4);
        SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    }
    SDL_RenderPresent(win.renderer);
    win.mustPump = true;
}

// Keys of the handheld's buttons.
struct Key {
    SDL_Scancode code;
    unsigned mask;
};
const Key keys[] = {
    {SDL_SCANCODE_UP, PSP_CTRL_UP},          {SDL_SCANCODE_DOWN, PSP_CTRL_DOWN},
    {SDL_SCANCODE_LEFT, PSP_CTRL_LEFT},      {SDL_SCANCODE_RIGHT, PSP_CTRL_RIGHT},
    {SDL_SCANCODE_X, PSP_CTRL_CROSS},        {SDL_SCANCODE_C, PSP_CTRL_CIRCLE},
    {SDL_SCANCODE_Z, PSP_CTRL_SQUARE},       {SDL_SCANCODE_S, PSP_CTRL_TRIANGLE},
    {SDL_SCANCODE_Q, PSP_CTRL_LTRIGGER},     {SDL_SCANCODE_W, PSP_CTRL_RTRIGGER},
    {SDL_SCANCODE_RETURN, PSP_CTRL_START},   {SDL_SCANCODE_KP_ENTER, PSP_CTRL_START},
    {SDL_SCANCODE_RSHIFT, PSP_CTRL_SELECT},  {SDL_SCANCODE_BACKSPACE, PSP_CTRL_SELECT},
    {SDL_SCANCODE_H, PSP_CTRL_HOME},         {SDL_SCANCODE_O, PSP_CTRL_HOLD},
    {SDL_SCANCODE_N, PSP_CTRL_NOTE},
};

// Buttons whose key went down since the last sample: a tap shorter than a frame still counts.
unsigned tappedSinceSample = 0;

unsigned maskForScancode(SDL_Scancode code) {
    for (const Key& key : keys) {
        if (key.code == code) return key.mask;
    }
    return 0;
}

int nubAxis(bool low, bool high, int padValue) {
    if (low && !high) return 0;
    if (high && !low) return 255;
    return padValue;
}

void pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            host::raiseExitRequest();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED) {
                repaint();
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F5 && !e.key.repeat) host::raiseSuspendResume();
            tappedSinceSample |= maskForScancode(e.key.keysym.scancode);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!win.pad) win.pad = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Another controller still plugged in takes over.
            if (win.pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(win.pad)) == e.cdevice.which) {
                SDL_GameControllerClose(win.pad);
                win.pad = nullptr;
                openFirstController();
            }
            break;
        default:
            break;
        }
    }
}

// SDL and the display's drivers (a GPU's shader compiler among them) run on the host thread's
// own stack and on the stand-in's own heap: they are the handheld's screen, no part of what the
// program's stack and heap must hold (tens of megabytes once a renderer is made). Whether there
// is a window, opened on first use.
bool windowOpen() {
    if (!win.tried) {
        auto open = [] {
            host::OwnHeapScope own;
            ensureWindow();
        };
        host::onSystemStack(open);
    }
    return ensureWindow();
}

}  // namespace

namespace host {

void windowShow(const uint32_t* pixels) {
    auto show = [pixels] {
        OwnHeapScope own;
        if (!ensureWindow()) return;
        win.frame = pixels;
        repaint();
    };
    onSystemStack(show);
}

void pumpEvents() {
    if (headless() || !windowOpen()) return;
    // A pump costs tens of microseconds, sixty times a second, for a window that mostly waits:
    // while the display sends nothing and no controller is to be read, the keyboard's state
    // and the queue stay as they are, and the pump can wait.
    if (!win.pad && win.quietPumps < kMostQuietPumps && !eventsMayBeWaiting()) {
        win.quietPumps++;
        return;
    }
    win.quietPumps = 0;
    win.mustPump = false;
    onSystemStack(
        [](void*) {
            OwnHeapScope own;
            pollEvents();
        },
        nullptr);
}

void windowControllerState(unsigned& buttons, int& x, int& y) {
    buttons = 0;
    x = y = 128;
    if (!win.window) return;
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    for (const Key& key : keys) {
        if (k[key.code]) buttons |= key.mask;
    }
    buttons |= tappedSinceSample;
    tappedSinceSample = 0;
    int padX = 128, padY = 128;
    if (win.pad) {
        struct PadButton {
            SDL_GameControllerButton button;
            unsigned mask;
        };
        static const PadButton padButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, PSP_CTRL_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PSP_CTRL_DOWN},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PSP_CTRL_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PSP_CTRL_RIGHT},
            {SDL_CONTROLLER_BUTTON_A, PSP_CTRL_CROSS},          {SDL_CONTROLLER_BUTTON_B, PSP_CTRL_CIRCLE},
            {SDL_CONTROLLER_BUTTON_X, PSP_CTRL_SQUARE},         {SDL_CONTROLLER_BUTTON_Y, PSP_CTRL_TRIANGLE},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PSP_CTRL_LTRIGGER},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PSP_CTRL_RTRIGGER},
            {SDL_CONTROLLER_BUTTON_START, PSP_CTRL_START},      {SDL_CONTROLLER_BUTTON_BACK, PSP_CTRL_SELECT},
            {SDL_CONTROLLER_BUTTON_GUIDE, PSP_CTRL_HOME},       {SDL_CONTROLLER_BUTTON_LEFTSTICK, PSP_CTRL_HOLD},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PSP_CTRL_NOTE},
        };
        for (const PadButton& b : padButtons) {
            if (SDL_GameControllerGetButton(win.pad, b.button)) buttons |= b.mask;
        }
        padX = (SDL_GameControllerGetAxis(win.pad, SDL_CONTROLLER_AXIS_LEFTX) + 32768) >> 8;
        padY = (SDL_GameControllerGetAxis(win.pad, SDL_CONTROLLER_AXIS_LEFTY) + 32768) >> 8;
    }
    x = nubAxis(k[SDL_SCANCODE_J], k[SDL_SCANCODE_L], padX);
    y = nubAxis(k[SDL_SCANCODE_I], k[SDL_SCANCODE_K], padY);
}

}  // namespace host
