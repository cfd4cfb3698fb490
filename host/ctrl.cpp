// Controller sampling. A sample comes from, in this order: a test's override, the input script
// of PAGREL_INPUT, the window's keyboard and game controller; with none of them no button is
// held and the nub rests.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "heapstats.h"
#include "hostinternal.h"
#include "inputscript.h"
#include "ownheap.h"
#include "pagrelhost.h"
#include "pspctrl.h"

namespace host {
// The heap limit's count (heaplimit.h), in the programs that link the limit's allocator.
long long heapInUse() __attribute__((weak));
}  // namespace host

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
    bool ended = false;  // the exit request raised
    // The samples of the type step being made, and the one handed out last.
    std::vector<unsigned> typing;
    size_t typed = 0;
    host::ScriptStep typingSample{host::ScriptStep::Sample, 1, 0, 128, 128, std::string(), 0};
};

Script& script() {
    static Script* s = new Script();
    return *s;
}

void loadScript(Script& s) {
    s.loaded = true;
    const char* path = getenv("PAGREL_INPUT");
    if (!path || !*path) return;
    // stdio tells a read error (a folder, say) from an empty file, which a stream does not.
    FILE* f = fopen(path, "r");
    if (!f) host::stopRun(std::string("cannot read the input script ") + path + ": " + strerror(errno));
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
    int readError = ferror(f) ? errno : 0;
    fclose(f);
    if (readError) host::stopRun(std::string("cannot read the input script ") + path + ": " + strerror(readError));
    std::string error;
    if (!host::parseInputScript(text, s.steps, error)) {
        host::stopRun(std::string("malformed input script ") + path + ", " + error);
    }
    // Snapshots named relative to the folder Pagrel was started in land there, not in the
    // private working folder of the run.
    const char* startedIn = getenv("PAGREL_STARTED_IN");
    std::string base = startedIn && *startedIn ? startedIn : ".";
    for (host::ScriptStep& step : s.steps) {
        if (step.kind == host::ScriptStep::Snap && step.path[0] != '/') step.path = base + "/" + step.path;
    }
    s.present = true;
}

// Runs the script's actions up to its next sample and returns that sample's step. Once the
// exit request is raised (by an exit step or the script's end) the rest of the script is not
// run: the program is leaving, and sees nothing held until it ends.
const host::ScriptStep& nextScriptSample(Script& s) {
    static const host::ScriptStep rest = {host::ScriptStep::Sample, 1, 0, 128, 128, std::string(), 0};
    for (;;) {
        if (s.typed < s.typing.size()) {
            s.typingSample.buttons = s.typing[s.typed++];
            return s.typingSample;
        }
        if (s.current >= s.steps.size()) {
            if (!s.ended) {
                s.ended = true;
                host::trace("script end");
                host::raiseExitRequest();
            }
            return rest;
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
        case host::ScriptStep::Type: {
            // The presses, and the program's working out of them, are the script's: a scripted
            // run's heap is the one it would have without them.
            host::OwnHeapScope own;
            std::string error;
            if (!host::typingSamples(step, s.typing, error)) host::stopRun(error);
            s.typed = 0;
            s.typingSample.line = step.line;
            host::trace("type %zu presses", (s.typing.size() - 1) / 2);
            break;
        }
        case host::ScriptStep::Suspend:
            host::raiseSuspendResume();
            break;
        case host::ScriptStep::Heap: {
            // The program's blocks as the heap limit counts them, the stand-in's bookkeeping (this
            // script among it) left out; where that count is not kept (a process without the
            // limit's allocator, or the sanitizer's build), the heap's own count.
            long long counted = host::heapInUse ? host::heapInUse() : 0;
            host::trace("heap %lld bytes in use", counted > 0 ? counted : static_cast<long long>(heapBytesInUse()));
            break;
        }
        case host::ScriptStep::Exit:
            s.ended = true;
            s.current = s.steps.size();
            host::raiseExitRequest();
            break;
        case host::ScriptStep::Sample:
            break;
        }
    }
}

}  // namespace

namespace host {

void loadInputScript() {
    // However long, the script is the stand-in's, held outside the handheld's heap.
    OwnHeapScope own;
    Script& s = script();
    if (!s.loaded) loadScript(s);
}

}  // namespace host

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
    host::loadInputScript();
    Script& s = script();
    // The program samples right after its wait for the vertical blank, which has just taken
    // the window's events: taking them again would only cost another trip to the display.
    if (host::onMainThread() && !host::eventsPumpedAtVblank) host::pumpEvents();
    host::eventsPumpedAtVblank = false;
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
    pad->sampleNumber = samples;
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
