// Reading the files the program keeps in its base folder (user.xml, bookmark.xml) so that no
// file found there can stop the program, and keeping aside one that cannot be used.
#ifndef PAGREL_PERSISTENCE_PGKEPTFILE_H
#define PAGREL_PERSISTENCE_PGKEPTFILE_H

#include <stddef.h>

#include <string>

class TiXmlDocument;

enum class KeptFile {
    missing,     // no file of that name, nor a whole new content an interrupted save left
    parsed,      // read whole and parsed
    unreadable,  // larger than its bound, not XML, cut, nested too deep, or more than the heap
                 // holds: to be kept aside as .bad and replaced
    unusable,    // a folder, a FIFO, a device, or a file the medium will not read: left alone
};

// Reads `path` into `doc` when it is a regular file of at most `maxBytes` (a larger one is
// refused unread). When `path` is missing but a save was stopped between removing it and
// renaming its new content, that content is whole (it reached the medium before the removal):
// it is read instead and takes the name. `why` tells what made the file unreadable or unusable.
//
// The files carry the memory stick's own bytes (paths, titles), which need not be UTF-8, so
// they are read as single bytes whatever they declare: read as UTF-8, a Latin-1 byte before a
// closing quote swallows the quote and the file no longer parses. A UTF-8 byte-order mark in
// front (an editor's) is skipped. Elements nested far deeper than any file the program writes
// make a file unreadable (TinyXML's recursion would overflow the stack).
KeptFile readKeptXml(const char* path, size_t maxBytes, TiXmlDocument& doc, std::string& why);

// Parses what a kept file holds, as readKeptXml does; `content` is changed on the way (its line
// ends made single line feeds). False on a parse error, `error` then tells why.
bool parseKeptXml(std::string& content, TiXmlDocument& doc, std::string& error);

// Renames `path` to "<path>.bad", in place of an older copy, and says so on the debug text
// screen. An empty file holds nothing to keep (and must not replace an older copy that does):
// it stays, and true is returned. False when it could not be kept.
bool keepAsBad(const char* path);

#endif
