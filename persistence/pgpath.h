// The one spelling of a path that documents are known by.
#ifndef PAGREL_PERSISTENCE_PGPATH_H
#define PAGREL_PERSISTENCE_PGPATH_H

#include <string>

// `path` with every run of '/' made one: "ms0://PSP/a.txt" and "ms0:/PSP/a.txt" name one file,
// and the bookmarks store tells documents apart by their path.
std::string collapseSlashes(const std::string& path);

#endif
