// The input script of PAGREL_INPUT: controller samples and actions, one step per line.
//
//   N [BUTTON...] [nub=X,Y]   hold these buttons and nub readings for the next N samples
//   snap FILE.png             write what the screen shows now as a 480x272 RGB PNG (a relative
//                             name is taken from the folder Pagrel was started in); a snapshot
//                             that cannot be written is reported and the run goes on
//   type TEXT                 with the on-screen keyboard open, the presses a user would make to
//                             type TEXT (UTF-8, the rest of the line, '#' and spaces included),
//                             each one sample down and one up, after one sample with nothing held
//   suspend                   one suspend and resume through the power callback
//   heap                      a trace line "heap N bytes in use": the program's blocks, as the
//                             heap limit counts them (the stand-in's bookkeeping left out)
//   exit                      the system's exit request; the steps after it are not run
//   # ...                     comment
//
// When the script ends, the exit request is raised. From then on every sample holds nothing, and
// the program has a few seconds to save and end before the system ends it.
#ifndef PAGREL_HOST_INPUTSCRIPT_H
#define PAGREL_HOST_INPUTSCRIPT_H

#include <string>
#include <vector>

namespace host {

struct ScriptStep {
    enum Kind { Sample, Snap, Type, Suspend, Exit, Heap } kind;
    int count;
    unsigned buttons;
    int nubX, nubY;
    std::string path;  // Snap: the file; Type: the text
    int line;
};

// Parses a script; on a malformed line returns false and sets `error` naming the line.
bool parseInputScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// Button mask for a script name ("cross", "ltrigger", ...), 0 for an unknown name.
unsigned buttonForScriptName(const std::string& name);

// The controller samples of a `type` step: one with nothing held, then each press the program's
// keyboard asks for to type the text, down for one sample and up for one. False, with the reason
// in `error`, when the program has no keyboard, none is open or a character has no key.
bool typingSamples(const ScriptStep& step, std::vector<unsigned>& samples, std::string& error);

}  // namespace host

#endif
