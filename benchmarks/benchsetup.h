// What every benchmark of a view needs first: the screen open on a base folder of its own
// (the process's private temporary folder), default preferences and the shared fonts and
// textures.
#ifndef PAGREL_BENCHMARKS_BENCHSETUP_H
#define PAGREL_BENCHMARKS_BENCHSETUP_H

#include <string>

// Once per process; returns the base folder.
const std::string& setUpScreenOnce();

#endif
