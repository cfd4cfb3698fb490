#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

struct Frame {
    int frame = -1;
    unsigned mask = 0;
    int reps[16] = {};
    int nubX = 0, nubY = 0, serial = 0;
};

std::vector<Frame> parseFrames(const std::string& out) {
    std::vector<Frame> frames;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Frame f;
        const char* p = line.c_str();
        int used = 0;
        if (sscanf(p, "frame %d mask %x%n", &f.frame, &f.mask, &used) != 2) continue;
        p += used;
        for (int i = 1; i < 16; ++i) {
            if (sscanf(p, " %d%n", &f.reps[i], &used) != 1) break;
            p += used;
        }
        sscanf(p, " nub %d,%d serial %d", &f.nubX, &f.nubY, &f.serial);
        frames.push_back(f);
    }
    return frames;
}

const int kUp = 3, kCross = 11;
const uint32_t kBackground = 0x102030;  // cleared with 0xff302010
const uint32_t kGreen = 0x00ff00;

}  // namespace

TEST(PlatformHeadless, CountersFollowTheScriptAndTheSnapshotShowsThem) {
    e2e::TempFolder ms0;
    std::string snap = ms0.file("after-cross.png");
    std::string script =
        "# two idle samples, then Cross\n"
        "2\n"
        "5 cross\n"
        "snap " + snap + "\n"
        "3 up cross nub=0,255\n"
        "2\n"
        "suspend\n"
        "1\n";
    e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("base ms0:/PSP/GAME/PAGREL\n"), std::string::npos) << run.out;

    std::vector<Frame> frames = parseFrames(run.out);
    ASSERT_EQ(frames.size(), 13u) << run.out;
    const int crossExpected[13] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0};
    const int upExpected[13] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(frames[i].reps[kCross], crossExpected[i]) << "sample " << i;
        EXPECT_EQ(frames[i].reps[kUp], upExpected[i]) << "sample " << i;
    }
    EXPECT_EQ(frames[7].mask, 0x4010u);
    EXPECT_EQ(frames[7].nubX, -128);
    EXPECT_EQ(frames[7].nubY, 127);
    EXPECT_EQ(frames[11].nubX, 0);
    EXPECT_EQ(frames[11].serial, 0);
    EXPECT_GT(frames[12].serial, 0) << "the suspend reached the power callback";

    // The frame shown at the snap was drawn with Cross counted 5 times: a bar 10 pixels tall.
    e2e::Image img = e2e::readPng(snap);
    ASSERT_TRUE(img.ok());
    ASSERT_EQ(img.width, 480);
    ASSERT_EQ(img.height, 272);
    EXPECT_EQ(img.at(340, 245), kGreen);
    EXPECT_EQ(img.at(330, 240), kGreen);
    EXPECT_EQ(img.at(349, 249), kGreen);
    EXPECT_EQ(img.at(340, 239), kBackground);
    EXPECT_EQ(img.at(350, 245), kBackground);
    EXPECT_EQ(img.at(100, 245), kBackground);  // Up was not held yet
    EXPECT_EQ(img.at(5, 5), kBackground);
}

TEST(PlatformHeadless, AMalformedScriptLineStopsTheProgramNamingTheLine) {
    e2e::TempFolder ms0;
    struct {
        const char* script;
        const char* line;
    } cases[] = {
        {"1\n2 crosss\n", "line 2"},
        {"1 nub=300,1\n", "line 1"},
        {"# fine\n\nfly\n", "line 3"},
        {"snap\n", "line 1"},
    };
    for (auto& c : cases) {
        e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("frame 0"), std::string::npos) << "no frame is sampled from a bad script";
    }
}

TEST(PlatformHeadless, ExitRequestEndsTheProgramAtOnce) {
    e2e::TempFolder ms0;
    e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), "3\nexit\n100 cross\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(parseFrames(run.out).size(), 3u);
}

TEST(PlatformWindow, ShowsTheScreenScaledAndTakesKeysUnderXvfb) {
    e2e::TempFolder work;
    std::string display = ":" + std::to_string(90 + getpid() % 9);
    std::string cmd =
        "set -e\n"
        "Xvfb " + display + " -screen 0 1280x800x24 -nolisten tcp >" + work.file("xvfb.log") + " 2>&1 &\n"
        "XVFB=$!\n"
        "trap 'kill $DEMO $XVFB 2>/dev/null || true' EXIT\n"
        "export DISPLAY=" + display + "\n"
        "for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done\n"
        "PAGREL_MS0=" + work.path() + " PAGREL_SCALE=2 " FZDEMO_PATH " >" + work.file("demo.out") + " 2>&1 &\n"
        "DEMO=$!\n"
        "WIN=$(xdotool search --sync --name '^Pagrel$' | head -1)\n"
        "xdotool windowfocus --sync $WIN\n"
        "xdotool getwindowgeometry --shell $WIN > " + work.file("geometry") + "\n"
        "xdotool keydown x\n"
        "sleep 2\n"
        "import -window root " + work.file("shot.png") + "\n"
        "xdotool keyup x\n"
        "xdotool key F5\n"
        "sleep 0.5\n";
    e2e::Run run = e2e::runShell(cmd, 60);
    ASSERT_EQ(run.status, 0) << run.err << run.out << e2e::readFile(work.file("xvfb.log"));

    int wx = -1, wy = -1, ww = 0, wh = 0;
    std::istringstream geo(e2e::readFile(work.file("geometry")));
    for (std::string line; std::getline(geo, line);) {
        sscanf(line.c_str(), "X=%d", &wx);
        sscanf(line.c_str(), "Y=%d", &wy);
        sscanf(line.c_str(), "WIDTH=%d", &ww);
        sscanf(line.c_str(), "HEIGHT=%d", &wh);
    }
    EXPECT_EQ(ww, 960);
    EXPECT_EQ(wh, 544);
    e2e::Image shot = e2e::readPng(work.file("shot.png"));
    ASSERT_TRUE(shot.ok());
    // Held for two seconds, Cross's bar (screen x 330..349) is at its full 100 samples:
    // 200 screen pixels tall, twice that in the window.
    EXPECT_EQ(shot.at(wx + 2 * 340, wy + 2 * 240), kGreen);
    EXPECT_EQ(shot.at(wx + 2 * 340, wy + 2 * 60), kGreen);
    EXPECT_EQ(shot.at(wx + 2 * 340 + 1, wy + 2 * 249 + 1), kGreen);
    EXPECT_EQ(shot.at(wx + 2 * 340, wy + 2 * 45), kBackground);
    EXPECT_EQ(shot.at(wx + 2 * 300, wy + 2 * 240), kBackground);
    EXPECT_EQ(shot.at(wx + 10, wy + 10), kBackground);

    std::vector<Frame> frames = parseFrames(e2e::readFile(work.file("demo.out")));
    ASSERT_FALSE(frames.empty());
    int maxCross = 0;
    for (const Frame& f : frames) maxCross = std::max(maxCross, f.reps[kCross]);
    EXPECT_GE(maxCross, 90) << "two seconds of Cross at 60 samples a second";
    EXPECT_LE(maxCross, 200);
    EXPECT_GT(frames.back().serial, 0) << "F5 suspends and resumes";
}
