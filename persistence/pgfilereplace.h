// Rewriting a whole file so that a kill or a flat battery never leaves it lost or half written,
// on a memory stick where a rename cannot replace a file.
#ifndef PAGREL_PERSISTENCE_PGFILEREPLACE_H
#define PAGREL_PERSISTENCE_PGFILEREPLACE_H

#include <string>

// What the user is told when a kept file could not be written.
constexpr char kCannotSaveText[] = "Cannot save: the memory stick is full or read-only";
// What the user is told when there was no memory to make the content of the file.
constexpr char kNoMemoryToSaveText[] = "Cannot save: not enough memory";

// The names a new content of `path` is written under before it takes the name: the first is
// used unless something that cannot be removed holds it.
constexpr int kTemporaryNames = 2;
std::string temporaryName(const char* path, int which);

// Writes `content` to a temporary file made anew beside `path`, puts it on the medium, removes
// `path` and renames the new file to it. So at every moment `path` holds the old or the new
// content whole, or, for the moment between the removal and the rename, is missing while the
// temporary file holds the new content whole: readKeptXml takes it from there.
// Only a regular file (or none) is replaced. False on any failure: `path` then holds its old
// content, unless the rename itself failed (the new content then waits under the temporary
// name).
bool replaceFileWhole(const char* path, const std::string& content);

#endif
