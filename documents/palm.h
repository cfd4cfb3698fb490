// The Palm DOC reader: recognises PalmDB text containers and decodes their text records.
#ifndef PAGREL_DOCUMENTS_PALM_H
#define PAGREL_DOCUMENTS_PALM_H

#include <string>

// 1 when the file is a Palm DOC document ("TEXt" or "BOOK" type, "REAd" or "MOBI" creator).
int palmdoc_is_palmdoc(const char* path);

// The book's name in its header (the database name: at most 32 bytes, up to a 0) in UTF-8, its
// bytes read as Latin-1, control characters as blanks and blanks at either end left out; empty
// when the header holds none or cannot be read.
std::string palmdoc_name(const char* path);

// The decoded text in a new zeroed heap buffer of *length bytes plus a 0 byte, or null.
// *isHtml is 1 for the marked-up kinds ("BOOK" type or "MOBI" creator). `announced`, when given,
// receives the text length record 0 announces (which the text is cut to 4 MiB of).
char* palmdoc_decode(const char* path, int* length, int* isHtml, unsigned* announced = nullptr);

// Room for one record, raw or decompressed; real text records hold at most 4096 bytes.
const int kPalmRecordBytes = 6000;

// Decompresses one PalmDOC record into `out` (room for `capacity` bytes) and returns the byte
// count. `intact` is cleared when the record is malformed (a copy reaching before the record's
// output, a literal run or pair cut off by the record's end, or more output than fits); the
// bytes decoded up to that point are still returned.
int palmdoc_decompress(const unsigned char* in, int inLength, unsigned char* out, int capacity, bool& intact);

#endif
