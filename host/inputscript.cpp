/*
 * Turns script text into a list of steps, line by line. Each line loses its comment, is split at
 * white space, and its first word selects a command or, failing that, must be a sample count
 * followed by buttons and nub readings. The first bad line ends the parse with an error that
 * quotes it.
 */
#include "inputscript.h"

#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "pspctrl.h"

namespace host {

namespace {

struct NamedButton {
    const char* name;
    unsigned mask;
};

const NamedButton kButtons[] = {
    {"select", PSP_CTRL_SELECT},     {"start", PSP_CTRL_START},       {"up", PSP_CTRL_UP},
    {"right", PSP_CTRL_RIGHT},       {"down", PSP_CTRL_DOWN},         {"left", PSP_CTRL_LEFT},
    {"ltrigger", PSP_CTRL_LTRIGGER}, {"rtrigger", PSP_CTRL_RTRIGGER}, {"triangle", PSP_CTRL_TRIANGLE},
    {"circle", PSP_CTRL_CIRCLE},     {"cross", PSP_CTRL_CROSS},       {"square", PSP_CTRL_SQUARE},
    {"home", PSP_CTRL_HOME},         {"hold", PSP_CTRL_HOLD},         {"note", PSP_CTRL_NOTE},
};

// The whole string must be a number within lo..hi, so "12x" fails at the x. A value too large for
// long is clamped by strtol and then fails the range test. out changes only on success.
bool parseInt(const std::string& s, long lo, long hi, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    if (*end != 0 || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

unsigned buttonForScriptName(const std::string& name) {
    for (const NamedButton& b : kButtons) {
        if (name == b.name) return b.mask;
    }
    return 0;
}

bool parseInputScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Without a '#', find gives npos and substr keeps the whole line. The cut comes before the
        // split, so a file name cannot contain '#'.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        // Starts as a sample with no buttons and the nub at rest (128), so a line that names no
        // nub leaves it centred.
        ScriptStep step{ScriptStep::Sample, 0, 0, 128, 128, std::string(), lineNo};
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why + ": \"" + raw + "\"";
            return false;
        };
        if (w[0] == "snap") {
            if (w.size() != 2) return fail("snap takes one file name");
            step.kind = ScriptStep::Snap;
            step.path = w[1];
        } else if (w[0] == "suspend" || w[0] == "exit") {
            if (w.size() != 1) return fail(w[0] + " takes no argument");
            step.kind = w[0] == "exit" ? ScriptStep::Exit : ScriptStep::Suspend;
        } else {
            if (!parseInt(w[0], 0, 100000000, step.count)) return fail("expected a sample count or a command");
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i].compare(0, 4, "nub=") == 0) {
                    std::string v = w[i].substr(4);
                    size_t comma = v.find(',');
                    // "nub=0,255" splits at index 1 into 0 and 255. A second comma stays in the Y
                    // part and makes it fail.
                    if (comma == std::string::npos || !parseInt(v.substr(0, comma), 0, 255, step.nubX) ||
                        !parseInt(v.substr(comma + 1), 0, 255, step.nubY)) {
                        return fail("nub takes X,Y in 0..255");
                    }
                    continue;
                }
                unsigned mask = buttonForScriptName(w[i]);
                // 0 can mean unknown because every button in the table has a non-zero mask.
                if (!mask) return fail("unknown button \"" + w[i] + "\"");
                step.buttons |= mask;
            }
        }
        // Steps are appended to what the caller passed in, and those before a bad line remain
        // there after a failure.
        steps.push_back(step);
    }
    return true;
}

}  // namespace host
