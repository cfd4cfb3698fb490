// Rewriting a whole file so that a crash or a flat battery never leaves it half written.
#ifndef PAGREL_PERSISTENCE_PGFILEREPLACE_H
#define PAGREL_PERSISTENCE_PGFILEREPLACE_H

#include <stdio.h>

#include <functional>

// Has `write` fill "<path>.tmp", flushes it to the medium and renames it over `path`, so the
// file holds either its old or its new content, whole. `write` returns false when it failed.
// On any failure the temporary file is removed, `path` is untouched and false is returned.
bool replaceFileWhole(const char* path, const std::function<bool(FILE*)>& write);

#endif
