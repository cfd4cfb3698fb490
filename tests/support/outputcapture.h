// What the code under test writes to standard output or standard error. While a capture runs,
// the stream's descriptor points at a temporary file; the C and C++ streams are flushed at both
// ends, so nothing written before or after lands in the wrong place. One capture per stream at
// a time.
#ifndef PAGREL_TESTS_OUTPUTCAPTURE_H
#define PAGREL_TESTS_OUTPUTCAPTURE_H

#include <string>

void captureStdout();
// Ends the capture of standard output and returns what was written meanwhile.
std::string capturedStdout();

void captureStderr();
// Ends the capture of standard error and returns what was written meanwhile.
std::string capturedStderr();

#endif
