// A folder of the benchmark process's own, made under $TMPDIR (or /tmp) readable by this user
// alone, so that runs side by side, or of other users, never share a file; removed with what it
// holds when the process exits.
#ifndef PAGREL_BENCHMARKS_TEMPFOLDER_H
#define PAGREL_BENCHMARKS_TEMPFOLDER_H

#include <string>

// The same folder on every call of a process.
const std::string& privateTempFolder();

#endif
