/*
 * Turns script text into a list of steps, and later turns a typing step into controller samples.
 * Parsing goes line by line and stops at the first malformed one, so the caller gets either the
 * whole list or an error quoting the line. A typing step carries only its checked text, because
 * the presses depend on the keyboard shown when the step runs. They are asked for then, through a
 * weakly linked function that may be absent.
 */
#include "inputscript.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "pspctrl.h"

// The program's answer to "which presses type this text on the keyboard shown now" (see
// ui/pgkeyboard.cpp). Weak, so that the stand-in links without it into a program that has no
// keyboard; there it is null.
extern "C" int pagrelKeyboardPresses(const char* utf8, unsigned* masks, int capacity, unsigned* missing)
    __attribute__((weak));

namespace host {

namespace {

struct NamedButton {
    const char* name;
    unsigned mask;
};

// Names match exactly, in lower case. Each mask must be non-zero, since the lookup returns 0 for
// an unknown name.
const NamedButton kButtons[] = {
    {"select", PSP_CTRL_SELECT},     {"start", PSP_CTRL_START},       {"up", PSP_CTRL_UP},
    {"right", PSP_CTRL_RIGHT},       {"down", PSP_CTRL_DOWN},         {"left", PSP_CTRL_LEFT},
    {"ltrigger", PSP_CTRL_LTRIGGER}, {"rtrigger", PSP_CTRL_RTRIGGER}, {"triangle", PSP_CTRL_TRIANGLE},
    {"circle", PSP_CTRL_CIRCLE},     {"cross", PSP_CTRL_CROSS},       {"square", PSP_CTRL_SQUARE},
    {"home", PSP_CTRL_HOME},         {"hold", PSP_CTRL_HOLD},         {"note", PSP_CTRL_NOTE},
};

// Checks lead byte, continuation bytes and code point in turn. For C3 A9, the lead gives 3 and one
// extra byte, and 3 << 6 | 0x29 is 0xE9, which is accepted.
bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
        // Rejects a stray continuation byte as a lead, and a sequence cut off by the end of the
        // text, before the loop below reads past it.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return false;
        unsigned code = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xc0) != 0x80) return false;
            code = code << 6 | (n & 0x3f);
        }
        static const unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
        // A code below the least for its length is an overlong form: C0 80 decodes to 0, under
        // 0x80. Surrogates and codes above 0x10FFFF are refused too.
        if (code < kLeast[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

bool parseInt(const std::string& s, long lo, long hi, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    // The whole string must be a number. On overflow strtol returns the extreme long, which the
    // range check rejects; `out` is left untouched on failure.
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

// Steps are appended to `steps`, so those before a malformed line are still there when this
// returns false.
bool parseInputScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The text of a type step is the rest of its line, whatever it holds.
        size_t start = raw.find_first_not_of(" \t");
        // Tested before '#' is cut off, so a typed text may contain one. The character after the
        // word is checked so that a longer word starting with "type" is not taken for it.
        if (start != std::string::npos && raw.compare(start, 4, "type") == 0 &&
            (raw.size() == start + 4 || raw[start + 4] == ' ' || raw[start + 4] == '\r')) {
            // Skips the word and a single space; further spaces belong to the text.
            std::string text = raw.size() > start + 5 ? raw.substr(start + 5) : std::string();
            // getline removes only the newline, so a script with CRLF line ends would otherwise
            // type a carriage return.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            auto fail = [&](const std::string& why) {
                error = "line " + std::to_string(lineNo) + ": " + why + ": \"" + raw + "\"";
                return false;
            };
            if (text.empty()) return fail("type takes a text");
            if (!validUtf8(text)) return fail("type takes UTF-8 text");
            steps.push_back(ScriptStep{ScriptStep::Type, 0, 0, 128, 128, text, lineNo});
            continue;
        }
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        // Without a nub word both axes stay at 128, the middle of 0..255.
        ScriptStep step{ScriptStep::Sample, 0, 0, 128, 128, std::string(), lineNo};
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why + ": \"" + raw + "\"";
            return false;
        };
        if (w[0] == "snap") {
            if (w.size() != 2) return fail("snap takes one file name");
            step.kind = ScriptStep::Snap;
            step.path = w[1];
        } else if (w[0] == "suspend" || w[0] == "exit" || w[0] == "heap") {
            if (w.size() != 1) return fail(w[0] + " takes no argument");
            step.kind = w[0] == "exit" ? ScriptStep::Exit : w[0] == "heap" ? ScriptStep::Heap : ScriptStep::Suspend;
        } else {
            // "3 cross up" gives count 3 with both masks combined below.
            if (!parseInt(w[0], 0, 100000000, step.count)) return fail("expected a sample count or a command");
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i].compare(0, 4, "nub=") == 0) {
                    std::string v = w[i].substr(4);
                    size_t comma = v.find(',');
                    if (comma == std::string::npos || !parseInt(v.substr(0, comma), 0, 255, step.nubX) ||
                        !parseInt(v.substr(comma + 1), 0, 255, step.nubY)) {
                        return fail("nub takes X,Y in 0..255");
                    }
                    continue;
                }
                unsigned mask = buttonForScriptName(w[i]);
                if (!mask) return fail("unknown button \"" + w[i] + "\"");
                step.buttons |= mask;
            }
        }
        steps.push_back(step);
    }
    return true;
}

bool typingSamples(const ScriptStep& step, std::vector<unsigned>& samples, std::string& error) {
    std::string where = "script line " + std::to_string(step.line) + ": ";
    // A weak function that was not linked has a null address, so this must come before the first
    // call.
    if (!pagrelKeyboardPresses) {
        error = where + "type needs a program with an on-screen keyboard";
        return false;
    }
    unsigned missing = 0;
    // Called with no buffer, this only yields the number of presses, which sizes the array for the
    // second call.
    int n = pagrelKeyboardPresses(step.path.c_str(), nullptr, 0, &missing);
    if (n == -1) {
        error = where + "type needs the on-screen keyboard open";
        return false;
    }
    // Any other negative result means a character without a key; é, for example, is reported as
    // U+00E9.
    if (n < 0) {
        char code[16];
        snprintf(code, sizeof(code), "U+%04X", missing);
        error = where + "the on-screen keyboard has no key for " + code;
        return false;
    }
    std::vector<unsigned> masks(static_cast<size_t>(n));
    pagrelKeyboardPresses(step.path.c_str(), masks.data(), n, &missing);
    samples.clear();
    // A sample with nothing held first: a keyboard just opened takes no press until it has seen
    // every button up.
    samples.push_back(0);
    // The release after each press separates two equal presses in a row. Two presses give five
    // samples: 0, a, 0, b, 0.
    for (unsigned mask : masks) {
        samples.push_back(mask);
        samples.push_back(0);
    }
    return true;
}

}  // namespace host
