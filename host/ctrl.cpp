// Controller sampling. A sample comes from, in this order: a test's override, the input script
// of PAGREL_INPUT, the window's keyboard and game controller; with none of them no button is
// held and the nub rests.
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "hostinternal.h"
#include "inputscript.h"
#include "pagrelhost.h"
#include "pspctrl.h"

namespace {

struct Override {
    bool active = false;
    unsigned buttons = 0;
    int x = 128, y = 128;
};

Override override_;
unsigned samples = 0;

struct Script {
    bool loaded = false;
    bool present = false;
    std::vector<host::ScriptStep> steps;
    size_t current = 0;
    int usedOfCurrent = 0;
};

Script& script() {
    static Script* s = new Script();
    return *s;
}

void loadScript(Script& s) {
    s.loaded = true;
    const char* path = getenv("PAGREL_INPUT");
    if (!path || !*path) return;
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "pagrel: cannot read the input script %s\n", path);
        host::endSession();
        exit(2);
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!host::parseInputScript(text.str(), s.steps, error)) {
        fprintf(stderr, "pagrel: malformed input script %s, %s\n", path, error.c_str());
        host::endSession();
        exit(2);
    }
    s.present = true;
}

// Runs the script's actions up to its next sample and returns that sample's step.
const host::ScriptStep& nextScriptSample(Script& s) {
    for (;;) {
        if (s.current >= s.steps.size()) {
            host::trace("script end");
            host::raiseExitRequest();
        }
        const host::ScriptStep& step = s.steps[s.current];
        if (step.kind == host::ScriptStep::Sample && s.usedOfCurrent < step.count) {
            ++s.usedOfCurrent;
            return step;
        }
        ++s.current;
        s.usedOfCurrent = 0;
        switch (step.kind) {
        case host::ScriptStep::Snap:
            if (!pagrelHostSnapshot(step.path.c_str())) {
                fprintf(stderr, "pagrel: cannot write the snapshot %s (script line %d)\n", step.path.c_str(),
                        step.line);
            }
            break;
        case host::ScriptStep::Suspend:
            host::raiseSuspendResume();
            break;
        case host::ScriptStep::Exit:
            host::raiseExitRequest();
            break;
        case host::ScriptStep::Sample:
            break;
        }
    }
}

}  // namespace

namespace host {
void windowControllerState(unsigned& buttons, int& x, int& y);
}

int sceCtrlSetSamplingCycle(int) {
    return 0;
}

int sceCtrlSetSamplingMode(int) {
    return 0;
}

int sceCtrlPeekBufferPositive(SceCtrlData* pad, int count) {
    if (!pad || count < 1) return 0;
    unsigned buttons = 0;
    int x = 128, y = 128;
    Script& s = script();
    if (!s.loaded) loadScript(s);
    if (host::onMainThread()) host::pumpEvents();
    if (override_.active) {
        buttons = override_.buttons;
        x = override_.x;
        y = override_.y;
    } else if (s.present) {
        const host::ScriptStep& step = nextScriptSample(s);
        buttons = step.buttons;
        x = step.nubX;
        y = step.nubY;
    } else if (!host::headless()) {
        host::windowControllerState(buttons, x, y);
    }
    ++samples;
    host::trace("sample %x", buttons);
    pad->TimeStamp = samples;
    pad->Buttons = buttons;
    pad->Lx = static_cast<unsigned char>(x);
    pad->Ly = static_cast<unsigned char>(y);
    return 1;
}

void pagrelHostSetController(unsigned buttons, int analogX, int analogY) {
    override_.active = true;
    override_.buttons = buttons;
    override_.x = analogX;
    override_.y = analogY;
}

void pagrelHostReleaseController() {
    override_.active = false;
}
