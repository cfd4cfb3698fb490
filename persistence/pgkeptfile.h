// Reading the files the program keeps in its base folder (user.xml, bookmark.xml) so that no
// file found there can stop the program, and keeping a copy of one that is about to be replaced
// because it cannot be used.
#ifndef PAGREL_PERSISTENCE_PGKEPTFILE_H
#define PAGREL_PERSISTENCE_PGKEPTFILE_H

#include <string>

class TiXmlDocument;

enum class KeptFile {
    missing,   // no file of that name
    read,      // a regular file, read whole into `content`
    unusable,  // a folder, a FIFO, a device, a file that cannot be read or is far too large
};

// Reads `path` whole, but only when it is a regular file: a folder of that name would make a
// reader ask for an absurd length, and a FIFO would block the open for ever. `why` tells what
// made it unusable.
KeptFile readKeptFile(const char* path, std::string& content, std::string& why);

// Parses what readKeptFile read. The files carry the memory stick's own bytes (paths, titles),
// which need not be UTF-8, so they are read as single bytes whatever the file declares: read
// as UTF-8, a Latin-1 byte before a closing quote swallows the quote and the file no longer
// parses. A UTF-8 byte-order mark in front (an editor's) is skipped. False on a parse error,
// and for elements nested far deeper than any file the program writes (TinyXML's recursion
// would overflow the stack); `error` then tells why.
bool parseKeptXml(const std::string& content, TiXmlDocument& doc, std::string& error);

// Writes `content`, the old content of `path`, whole to "<path>.bad", replacing an older copy,
// and says so on the debug text screen. False when the copy could not be written. An empty
// `content` writes nothing.
bool keepBadCopy(const char* path, const std::string& content);

#endif
