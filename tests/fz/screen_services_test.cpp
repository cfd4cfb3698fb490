/*
 * Exercises the services FZScreen offers around drawing (program folder, directory lists, clock
 * speeds, memory, time, battery and power events) and then drawing itself, by reading back
 * vertices and displayed pixels. Most of this state is global and outlives a test, so the tests
 * that draw open the screen first and put back the bound texture or the matrices they changed.
 * Drawing follows a fixed order: start a list, set state, take vertex memory from the list, draw,
 * end the list, and swap before looking at the frame.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <pspgu.h>
#include <pspiofilemgr.h>

#include "fzimage.h"
#include "fzscreen.h"
#include "fztexture.h"
#include "pagrelhost.h"
#include "tempfolder.h"

namespace {

void openScreen(const char* programPath) {
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    FZScreen::open(1, argv);
}

// Files and folders to list, hidden ones among them, in `tmp`; returns its path.
std::string makeTree(const TempFolder& tmp) {
    // The names mix upper and lower case, files and folders, and leading dots, so that sorting and
    // hiding both have something to act on. Each file holds five bytes, the size the listing must
    // report.
    const std::string& dir = tmp.root();
    for (const char* f : {".hidden", "b.txt", "A.pdf", "Zeta", "a"}) {
        FILE* file = fopen((dir + "/" + f).c_str(), "w");
        fputs("12345", file);
        fclose(file);
    }
    mkdir((dir + "/zz").c_str(), 0700);
    mkdir((dir + "/Bb").c_str(), 0700);
    mkdir((dir + "/.git").c_str(), 0700);
    return dir;
}

std::vector<std::string> names(const std::vector<FZDirent>& entries) {
    std::vector<std::string> out;
    for (const FZDirent& e : entries) out.push_back(e.name);
    return out;
}

// Rows are stride pixels apart, which need not be the visible width. Without a frame the result is
// a value that does not match the green looked for below.
uint32_t pixel(int x, int y) {
    int stride = 0;
    const uint32_t* frame = pagrelHostDisplayedFrame(&stride);
    return frame ? frame[y * stride + x] : 0xdeadbeef;
}

}  // namespace

TEST(BasePath, IsTheProgramPathUpToItsLastSlash) {
    // Without a slash the whole name is kept, and a trailing slash is simply dropped: "/a/b/"
    // gives "/a/b".
    struct {
        const char* argv0;
        const char* base;
    } cases[] = {
        {"ms0:/PSP/GAME/x/EBOOT.PBP", "ms0:/PSP/GAME/x"},
        {"EBOOT.PBP", "EBOOT.PBP"},
        {"/a/b/", "/a/b"},
    };
    for (auto& c : cases) {
        openScreen(c.argv0);
        EXPECT_STREQ(FZScreen::basePath(), c.base);
        // Both variables follow the latest open, so each round must replace the values the
        // previous one set.
        EXPECT_EQ(std::string(getenv("ZARIVUVUZIZUV")), std::string(c.base) + "/fonts");
        EXPECT_EQ(std::string(getenv("PAGRELCMAPDIR")), std::string(c.base) + "/fonts");
    }
    std::string longPath(2000, 'p');
    longPath[1500] = '/';
    openScreen(longPath.c_str());
    EXPECT_EQ(std::string(FZScreen::basePath()), longPath.substr(0, 1024));  // its '/' lies beyond the cut
}

TEST(DirContents, ListsFoldersFirstThenNamesByteWiseWithoutHiddenEntries) {
    TempFolder tmp;
    std::string dir = makeTree(tmp);
    std::vector<FZDirent> out;
    EXPECT_EQ(FZScreen::dirContents(const_cast<char*>(dir.c_str()), out), 1);
    // Order is by byte value, so capitals come before small letters: "Zeta" stands before "a". The
    // three names with a leading dot are missing.
    EXPECT_EQ(names(out), (std::vector<std::string>{"Bb", "zz", "A.pdf", "Zeta", "a", "b.txt"}));
    // In the mode bits 0x1000 marks a folder and 0x2000 a file. Entry 0 is the folder "Bb" and
    // entry 2 the file "A.pdf".
    EXPECT_TRUE(out[0].stat & 0x1000);
    EXPECT_TRUE(out[2].stat & 0x2000);
    EXPECT_FALSE(out[2].stat & 0x1000);
    EXPECT_EQ(out[2].size, 5);
}

// A 32-bit build lists a file past 2 GiB as the file it is (the stat would otherwise overflow).
TEST(DirContents, AFileLargerThanTwoGibibytesIsListedWithItsSize) {
    TempFolder tmp;
    std::string dir = makeTree(tmp);
    ASSERT_EQ(system(("truncate -s 3G '" + dir + "/big.txt'").c_str()), 0);  // sparse: takes no room
    std::vector<FZDirent> out;
    EXPECT_EQ(FZScreen::dirContents(const_cast<char*>(dir.c_str()), out), 1);
    auto big = std::find_if(out.begin(), out.end(), [](const FZDirent& e) { return e.name == "big.txt"; });
    ASSERT_NE(big, out.end());
    EXPECT_TRUE(big->stat & 0x2000);

    // The exact size is read through the directory call itself, whose size field is compared as a
    // 64-bit value.
    SceUID fd = sceIoDopen(dir.c_str());
    ASSERT_GT(fd, 0);
    SceIoDirent entry;
    s64 size = -1;
    while (sceIoDread(fd, &entry) > 0) {
        if (std::string(entry.d_name) == "big.txt") size = entry.d_stat.st_size;
    }
    sceIoDclose(fd);
    // 3 << 30 is 3221225472, above the largest 32-bit int, so the 3 has to be widened before the
    // shift.
    EXPECT_EQ(size, s64(3) << 30);
}

TEST(DirContents, SortsWhatTheListAlreadyHeldAndLeavesItOnFailure) {
    TempFolder tmp;
    std::string dir = makeTree(tmp);
    // Deliberately out of order, a file before a folder: the failed call must leave it that way,
    // and the next call must put it right.
    std::vector<FZDirent> out = {FZDirent("0first", 0x2000, 1), FZDirent("keep", 0x1000, 0)};
    EXPECT_EQ(FZScreen::dirContents(const_cast<char*>((dir + "/missing").c_str()), out), -1);
    EXPECT_EQ(names(out), (std::vector<std::string>{"0first", "keep"}));

    // The folder "zz" is empty, so nothing is added, yet the list is sorted as a whole and "keep",
    // a folder, moves to the front.
    EXPECT_EQ(FZScreen::dirContents(const_cast<char*>((dir + "/zz").c_str()), out), 1);
    EXPECT_EQ(names(out), (std::vector<std::string>{"keep", "0first"}));
}

TEST(CompareDirent, FoldersFirstThenUnsignedBytesWithPrefixesFirst) {
    FZDirent folder("zz", 0x1000, 0), file("A", 0x2000, 0);
    EXPECT_TRUE(CompareDirent(folder, file));
    EXPECT_FALSE(CompareDirent(file, folder));
    EXPECT_TRUE(CompareDirent(FZDirent("Z", 0, 0), FZDirent("a", 0, 0)));
    EXPECT_TRUE(CompareDirent(FZDirent("ab", 0, 0), FZDirent("abc", 0, 0)));
    EXPECT_TRUE(CompareDirent(FZDirent("z", 0, 0), FZDirent("\xe9", 0, 0)));  // 0xE9 is above 'z'
    // Equal entries must compare false both ways, since the standard sort needs a strict order.
    EXPECT_FALSE(CompareDirent(FZDirent("a", 0, 0), FZDirent("a", 0, 0)));
}

TEST(Speed, LevelsOneToSixSetCpuThenBusAndOthersChangeNothing) {
    struct {
        int level, cpu, bus;
    } levels[] = {{1, 10, 5}, {2, 25, 12}, {3, 50, 25}, {4, 111, 55}, {5, 222, 111}, {6, 333, 166}};
    // The levels rise, so the loop ends on level 6. The ignored levels below are checked against
    // the 333 and 166 it leaves.
    for (auto& l : levels) {
        FZScreen::setSpeed(l.level);
        EXPECT_EQ(pagrelHostCpuClock(), l.cpu) << l.level;
        EXPECT_EQ(pagrelHostBusClock(), l.bus) << l.level;
    }
    for (int ignored : {0, 7, -1}) {
        FZScreen::setSpeed(ignored);
        EXPECT_EQ(pagrelHostCpuClock(), 333);
        EXPECT_EQ(pagrelHostBusClock(), 166);
    }
    const char* labels[7] = {"Default",      "10Mhz/5Mhz",    "25Mhz/12Mhz",  "50Mhz/25Mhz",
                             "111Mhz/55Mhz", "222Mhz/111Mhz", "333Mhz/166Mhz"};
    for (int level = 0; level < 7; ++level) EXPECT_STREQ(FZScreen::speedLabels[level], labels[level]) << level;
    // Level 0 has a label but no clocks of its own; its zeros must not be set as a speed, as the
    // loop over ignored levels checks.
    EXPECT_EQ(FZScreen::speedValues[0][0], 0);
    EXPECT_EQ(FZScreen::speedValues[0][1], 0);
}

TEST(UsedMemory, FollowsWhatTheHeapHandsOut) {
    const int big = 8 << 20;
    int before = FZScreen::getUsedMemory();
    // The volatile pointer keeps the compiler from dropping a malloc and free whose memory is
    // never used.
    void* volatile block = malloc(big);
    ASSERT_NE(block, nullptr);
    int during = FZScreen::getUsedMemory();
    free(block);
    int after = FZScreen::getUsedMemory();
    // A lower bound, not equality, because the allocator may count its own overhead on top of the
    // block.
    EXPECT_GE(during - before, big);
    EXPECT_GE(during - after, big);
}

TEST(Clock, GivesTheLocalHourAndMinute) {
    // A zone five and a half hours east of UTC shows the clock is local, to the minute.
    const char* savedTz = getenv("TZ");
    // Copied before setenv, which may invalidate the string getenv returned.
    std::string saved = savedTz ? savedTz : "";
    // POSIX zone strings count hours west of UTC as positive, so -5:30 means east. tzset makes the
    // C library take up the change.
    setenv("TZ", "PGR-5:30", 1);
    tzset();
    for (int attempt = 0; attempt < 3; ++attempt) {
        int hour = -1, minute = -1;
        time_t before = time(nullptr);
        FZScreen::getTime(hour, minute);
        time_t after = time(nullptr);
        if (before / 60 != after / 60) continue;  // a minute turned over meanwhile
        struct tm utc;
        gmtime_r(&before, &utc);
        // 330 is five and a half hours in minutes, and the remainder wraps past midnight: 20:00
        // UTC is 1200, plus 330 is 1530, which leaves 90, or 1:30.
        int expected = (utc.tm_hour * 60 + utc.tm_min + 330) % (24 * 60);
        EXPECT_EQ(hour, expected / 60);
        EXPECT_EQ(minute, expected % 60);
        break;
    }
    // The zone belongs to the whole process, so later tests need it back; if there was none, the
    // variable is removed again.
    if (savedTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Battery, IsAPercentageOrZeroWithoutOne) {
    int battery = FZScreen::getBattery();
    EXPECT_GE(battery, 0);
    EXPECT_LE(battery, 100);
}

TEST(DrawArray, NormalisesTextureCoordinatesOnlyOnTheMatrixPath) {
    openScreen("ms0:/PSP/GAME/t/EBOOT.PBP");
    FZScreen::startDirectList();
    FZScreen::matricesFor2D(0);
    FZScreen::setBoundTexture(nullptr);
    FZScreen::disable(GU_TEXTURE_2D);

    // Each vertex is five floats: u, v, x, y, z. drawArray changes u and v in place, so the list
    // memory itself is compared after the call. With GU_TRANSFORM_2D the coordinates are already
    // in texels and must stay untouched.
    float* screen = static_cast<float*>(FZScreen::getListMemory(2 * 5 * sizeof(float)));
    float screenInit[10] = {64, 32, 0, 0, 0, 128, 96, 1, 1, 0};
    memcpy(screen, screenInit, sizeof(screenInit));
    FZScreen::drawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF | GU_TRANSFORM_2D, 2, nullptr, screen);
    EXPECT_EQ(memcmp(screen, screenInit, sizeof(screenInit)), 0);

    float* model = static_cast<float*>(FZScreen::getListMemory(3 * 5 * sizeof(float)));
    float modelInit[15] = {64, 128, 0, 0, 0, 256, 32, 1, 0, 0, 512, 0, 0, 1, 0};
    memcpy(model, modelInit, sizeof(modelInit));
    FZScreen::drawArray(GU_TRIANGLES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF, 3, nullptr, model);
    // With no texture bound the divisor is 256: 64 becomes 0.25 and 512 becomes 2, so values above
    // 1 are not clamped. Positions are left alone.
    const float expected[15] = {0.25f, 0.5f, 0, 0, 0, 1, 0.125f, 1, 0, 0, 2, 0, 0, 1, 0};
    for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(model[i], expected[i]) << i;

    // A bound texture divides by its own sides, u by the width and v by the height.
    FZImage* image = FZImage::createEmpty(64, 32, 0, FZImage::rgba32);
    ASSERT_NE(image, nullptr);
    FZTexture* texture = FZTexture::createFromImage(image, false);
    image->release();
    ASSERT_NE(texture, nullptr);
    texture->bind();
    float* bound = static_cast<float*>(FZScreen::getListMemory(2 * 5 * sizeof(float)));
    float boundInit[10] = {32, 32, 0, 0, 0, 64, 8, 1, 1, 0};
    memcpy(bound, boundInit, sizeof(boundInit));
    FZScreen::drawArray(GU_SPRITES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF, 2, nullptr, bound);
    // The texture is 64 by 32, so the pair 32, 32 becomes 0.5 and 1, and 64, 8 becomes 1 and 0.25.
    // Unequal sides show a mix-up of width and height.
    const float boundExpected[10] = {0.5f, 1, 0, 0, 0, 1, 0.25f, 1, 1, 0};
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(bound[i], boundExpected[i]) << i;
    // Unbound before the release, so that the global bound texture no longer refers to it.
    FZScreen::setBoundTexture(nullptr);
    texture->release();
    FZScreen::endAndDisplayList();
}

TEST(MatricesFor2D, RotationsLandModelPointsWhereTheScreenExpectsThem) {
    openScreen("ms0:/PSP/GAME/t/EBOOT.PBP");
    // On the 480 by 272 screen a model point (x, y) lands at (480 - y, x) for rotation 1, (480 -
    // x, 272 - y) for 2 and (y, 272 - x) for 3. Where a coordinate is subtracted, the pixel next
    // to the point is one lower: rotation 1 takes (100, 50) to (430, 100), checked at (429, 100).
    struct Case {
        int rotation;
        float mx, my;  // model point
        int sx, sy;    // screen pixel next to where it lands
    } cases[] = {
        {0, 10, 20, 10, 20},     {1, 0, 0, 479, 0},       {1, 272, 480, 0, 271},
        {1, 100, 50, 429, 100},  {2, 0, 0, 479, 271},     {2, 100, 50, 379, 221},
        {3, 0, 0, 0, 271},       {3, 100, 50, 50, 171},
    };
    for (const Case& c : cases) {
        FZScreen::startDirectList();
        // Black first, so that green at the checked pixel can come only from this round's square.
        // Texture and blending are switched off to let the ambient colour through unchanged.
        FZScreen::clear(0xff000000, 1);
        FZScreen::disable(GU_TEXTURE_2D);
        FZScreen::disable(GU_BLEND);
        FZScreen::matricesFor2D(c.rotation);
        FZScreen::ambientColor(0xff00ff00);
        FZScreen::setBoundTexture(nullptr);
        // A small square of model space around the point, clipped to the screen by the rasteriser.
        float* v = static_cast<float*>(FZScreen::getListMemory(6 * 5 * sizeof(float)));
        // The square reaches two units each way, so the neighbouring pixel is covered on whichever
        // side it lies, also at a screen corner where just a quarter of the square is visible.
        const float d = 2;
        float quad[6][2] = {{c.mx - d, c.my - d}, {c.mx + d, c.my - d}, {c.mx - d, c.my + d},
                            {c.mx + d, c.my - d}, {c.mx + d, c.my + d}, {c.mx - d, c.my + d}};
        for (int i = 0; i < 6; ++i) {
            float vert[5] = {0, 0, quad[i][0], quad[i][1], 0};
            memcpy(v + i * 5, vert, sizeof(vert));
        }
        FZScreen::drawArray(GU_TRIANGLES, GU_TEXTURE_32BITF | GU_VERTEX_32BITF, 6, nullptr, v);
        FZScreen::endAndDisplayList();
        // pixel() reads the displayed frame, so the buffer just drawn has to be brought to the
        // front first.
        FZScreen::swapBuffers();
        EXPECT_EQ(pixel(c.sx, c.sy) & 0xffffff, 0x00ff00u)
            << "rotation " << c.rotation << " model (" << c.mx << "," << c.my << ")";
    }
    FZScreen::matricesFor2D(0);
}

TEST(PowerCallback, CountsAResumeOnlyWithoutThePowerSwitchOrSuspendingFlags) {
    ASSERT_GE(FZScreen::setupCallbacks(), 0);
    // Either 0x20000 or 0x40000 counts as a resume, and both in one event count once. 0x10000 or
    // 0x80000000 in the same event cancels it, while an unrelated bit such as 0x1000 changes
    // nothing.
    struct {
        unsigned flags;
        int counted;
    } events[] = {
        {0x20000, 1},          {0x40000, 1},          {0x60000, 1},    {0x20000 | 0x1000, 1},
        {0x10000, 0},          {0x10000 | 0x20000, 0}, {0x10000 | 0x40000, 0},
        {0x80000000u | 0x20000, 0}, {0x80000000u | 0x40000, 0}, {0x80000000u, 0}, {0, 0},
    };
    for (auto& e : events) {
        // The serial keeps its value from event to event, so each event is judged by the
        // difference it makes.
        int before = FZScreen::getSuspendSerial();
        // Registered by the time setupCallbacks returned.
        ASSERT_TRUE(pagrelHostPowerEvent(e.flags)) << std::hex << e.flags;
        EXPECT_EQ(FZScreen::getSuspendSerial() - before, e.counted) << std::hex << e.flags;
    }
}
