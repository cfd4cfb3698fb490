// ZIP archives for test fixtures: entries stored as they are or deflated, with a correct
// central directory, so that both our own reader and MuPDF's open them.
#ifndef PAGREL_TESTS_ZIPWRITER_H
#define PAGREL_TESTS_ZIPWRITER_H

#include <stddef.h>

#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    std::string data;  // the entry's bytes; already deflated when `inflatedSize` is set
    bool deflate = false;
    // For an entry deflated beforehand (see deflatedZeros): its size and crc once inflated.
    size_t inflatedSize = 0;
    unsigned long inflatedCrc = 0;
    // The sizes and crc after the data, in a descriptor, as archives written to a stream have
    // them; the local header then gives zeros.
    bool descriptor = false;
};

std::string zipOf(const std::vector<ZipEntry>& entries);

// An entry that inflates to `inflatedBytes` zero bytes (rounded down to whole mebibytes), made in
// bounded memory and time: a ZIP bomb.
ZipEntry deflatedZeros(const std::string& name, size_t inflatedBytes);

#endif
