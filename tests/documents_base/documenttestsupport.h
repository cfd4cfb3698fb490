// The program's surroundings for view tests: a temporary base folder (for bookmark.xml), the
// callback thread, preferences at their defaults, the shared fonts and textures, the controller
// and the shown frame.
#ifndef PAGREL_TESTS_DOCUMENTTESTSUPPORT_H
#define PAGREL_TESTS_DOCUMENTTESTSUPPORT_H

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

class PGDocument;

// Set up once per process on first call; the folder is removed at exit.
const std::string& baseFolder();
std::string readBaseFile(const char* name);

class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // One controller sample with these buttons held (FZScreen masks) and the nub at (x, y),
    // -128..127, followed by the view's update; returns what the update returned.
    int frame(PGDocument* doc, unsigned buttons = 0, int x = 0, int y = 0);
    // A press on one frame and the release on the next; returns the press frame's result.
    int tap(PGDocument* doc, unsigned buttons);

    // Draws one frame of the view and shows it.
    void draw(PGDocument* doc);
    // The shown pixel as 0xBBGGRR.
    uint32_t pixel(int x, int y);
    // Writes the shown frame to $PAGREL_SNAPSHOT_DIR/<name>.png when that is set, for a look by eye.
    void snapshot(const char* name);
};

// Whether `text` is an ISO 8601 local date and time ("2024-03-09T14:05:00") within a minute of
// the desktop's clock now.
bool isLocalTimeNow(const std::string& text);

// One channel's value after a colour of this channel value and alpha is blended over `under`.
int blended(int value, int alpha, int under);

#endif
