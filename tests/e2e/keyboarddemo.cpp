// A small handheld program for end-to-end tests of the on-screen keyboard until the program
// itself opens one: the keyboard over the start screen, drawn and driven as the program's layers
// are. Each accepted text is printed as "accepted: TEXT", each cancel as "cancelled", and a new
// keyboard opens with the same history of accepted texts. With the argument "masked" the
// keyboards show bullets and keep no history.
#include <pspkernel.h>
#include <stdio.h>
#include <string.h>

#include "fzscreen.h"
#include "pgcommands.h"
#include "pgkeyboard.h"
#include "pgkeyboardhistory.h"
#include "pglayerstack.h"
#include "pglogo.h"
#include "pguser.h"

PSP_MODULE_INFO("keyboarddemo", 0, 1, 1);

namespace {

enum { kAccepted = 200, kCancelled = 201 };

PGKeyboard* openKeyboard(bool masked) {
    PGKeyboard::Setup setup;
    setup.title = masked ? "Password for demo.pdf" : "Find";
    setup.acceptCommand = kAccepted;
    setup.cancelCommand = kCancelled;
    setup.history = masked ? nullptr : &PGKeyboardHistory::searches();
    setup.masked = masked;
    return PGKeyboard::create(setup);
}

}  // namespace

int main(int argc, char** argv) {
    const bool masked = argc > 1 && strcmp(argv[1], "masked") == 0;
    FZScreen::setupCallbacks();
    FZScreen::open(argc, argv);
    FZScreen::setupCtrl();
    PGUser::init();
    if (!PGLayer::load()) return 1;
    PGLayerStack layers;
    layers.push(PGLogo::create());
    PGKeyboard* keyboard = openKeyboard(masked);
    if (!keyboard) return 1;
    layers.push(keyboard);
    bool redraw = true;
    for (;;) {
        if (redraw) {
            FZScreen::startDirectList();
            layers.render();
            FZScreen::endAndDisplayList();
            FZScreen::waitVblankStart();
            FZScreen::swapBuffers();
        }
        FZScreen::checkEvents();
        int buttons = FZScreen::readCtrl();
        redraw = buttons != 0;
        int command = layers.top()->update(static_cast<unsigned>(buttons));
        if (command == kAccepted || command == kCancelled) {
            if (command == kAccepted) {
                printf("accepted: %s\n", keyboard->getText());
            } else {
                printf("cancelled\n");
            }
            fflush(stdout);
            layers.pop();
            keyboard = openKeyboard(masked);
            if (!keyboard) return 1;
            layers.push(keyboard);
            redraw = true;
        }
        if (!redraw) FZScreen::waitVblankStart();
    }
}
