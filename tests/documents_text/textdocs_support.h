// What the text view tests share: the program's base folder, files made by the tests, PalmDB
// containers built byte by byte, and frames drawn through the graphics stand-in.
#ifndef PAGREL_TESTS_TEXTDOCS_SUPPORT_H
#define PAGREL_TESTS_TEXTDOCS_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tempfolder.h"

// The base folder the program sees (bookmark.xml lives there), set up once with the screen,
// default preferences and the shared toolkit.
const std::string& baseFolder();

// A PalmDB container: the 78-byte header, the record list, record 0 and the text records.
struct PalmFile {
    std::string name;  // the database name, cut to the header's 32 bytes
    std::string type = "TEXt";
    std::string creator = "REAd";
    int compression = 1;
    uint32_t textLength = 0;
    std::vector<std::string> records;  // text records 1..n-1, stored as given
    std::string bytes() const;
};

// One frame: the view's renderContent between a started list and a swap; the shown pixel's
// colour (low 24 bits, 0xBBGGRR) is then read with shownAt.
class PGDocument;
void drawFrame(PGDocument* view);
uint32_t shownAt(int x, int y);

#endif
