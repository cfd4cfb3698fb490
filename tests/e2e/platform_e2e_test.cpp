/*
 * Runs the built programs as separate processes and judges them from outside, by exit status,
 * printed frame lines, trace file and PNG snapshots. A headless test writes an input script,
 * starts the program with environment variables naming that script and a temporary memory stick
 * folder, then parses the captured output and compares it with counts worked out from the script.
 * The window tests do the same on a private Xvfb display, with xdotool pressing keys or resizing,
 * and wait on lines in the trace because the pace there is real. The last test checks the script
 * runner itself. ASSERT guards the sizes and files that later lines index or read, so a failed run
 * ends its test instead of reading out of range.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

// One "frame" line of the program's output. The initial values matter because parsing may stop
// early: a field the line does not hold keeps its default.
struct Frame {
    int frame = -1;
    unsigned mask = 0;
    // Indexed from 1 to 15 by the parser; slot 0 is not filled and stays 0. Each value says for
    // how many samples in a row that button has been held, so 1 marks the sample of a fresh press.
    int reps[16] = {};
    int nubX = 0, nubY = 0, serial = 0;
};

// Picks the frame lines out of mixed output, in the order printed. Lines that do not start with a
// frame number and a mask are skipped, so listings and messages may stand between them.
std::vector<Frame> parseFrames(const std::string& out) {
    std::vector<Frame> frames;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Frame f;
        const char* p = line.c_str();
        int used = 0;
        // %n stores how many characters this call has read and is not counted in the result, hence
        // the comparison with 2. The mask is read as hexadecimal, so "4010" becomes 0x4010.
        if (sscanf(p, "frame %d mask %x%n", &f.frame, &f.mask, &used) != 2) continue;
        p += used;
        for (int i = 1; i < 16; ++i) {
            // Each call starts again at the moved pointer, so its %n counts from there. Reaching "
            // nub" early fails the match and leaves the pointer in front of it, ready for the last
            // sscanf.
            if (sscanf(p, " %d%n", &f.reps[i], &used) != 1) break;
            p += used;
        }
        // The result is not checked: a line without this tail is still kept, with nub and serial
        // at 0.
        sscanf(p, " nub %d,%d serial %d", &f.nubX, &f.nubY, &f.serial);
        frames.push_back(f);
    }
    return frames;
}

// Names in a folder, "." and ".." left out.
std::vector<std::string> folderNames(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder. Tests that
    // expect "empty" therefore also pass when the folder is gone.
    if (DIR* d = opendir(path.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives names in no fixed order; sorting lets the tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Shell functions for the window scripts, which wait by what the program did rather than by the
// clock. `waitfor FILE PATTERN COUNT` returns once FILE holds COUNT lines matching PATTERN (at
// most 20 seconds); `samples N` once the trace in $TRACE shows N more controller samples.
const std::string kWaits =
    "waitfor() {\n"
    "  for i in $(seq 400); do\n"
    "    n=$(grep -c \"$2\" \"$1\" 2>/dev/null || true)\n"
    "    [ \"${n:-0}\" -ge \"$3\" ] && return 0\n"
    "    sleep 0.05\n"
    "  done\n"
    "  echo \"waited in vain for $3 lines $2 in $1\" >&2\n"
    "  return 1\n"
    "}\n"
    "samples() { waitfor \"$TRACE\" '^sample' $(( $(grep -c '^sample' \"$TRACE\" 2>/dev/null || true) + $1 )); }\n";

// The longest run of controller samples in a trace that read exactly these buttons.
int longestRunOfSamples(const std::string& trace, const std::string& buttons) {
    std::istringstream in(trace);
    int run = 0, longest = 0;
    for (std::string line; std::getline(in, line);) {
        // Other trace lines are passed over without ending the run, so an event traced between two
        // samples does not split a held button in two.
        if (line.compare(0, 7, "sample ") != 0) continue;
        // The whole rest of the line must match: with "4000", a sample "4010" has Cross held too
        // but resets the run, because another button is down.
        run = line.substr(7) == buttons ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The defaults show when nothing was read: a missing or empty file leaves the size at 0 by 0,
// which the width and height checks then report.
struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

// What `xdotool getwindowgeometry --shell` wrote.
Geometry readGeometry(const std::string& path) {
    Geometry g;
    std::istringstream geo(e2e::readFile(path));
    for (std::string line; std::getline(geo, line);) {
        // All four patterns are tried on each line. A pattern whose name does not match stores
        // nothing, so the order of the lines in the file does not matter.
        sscanf(line.c_str(), "X=%d", &g.x);
        sscanf(line.c_str(), "Y=%d", &g.y);
        sscanf(line.c_str(), "WIDTH=%d", &g.width);
        sscanf(line.c_str(), "HEIGHT=%d", &g.height);
    }
    return g;
}

// Gives the rest of the first matching line, without the prefix. An empty result can mean either
// no such line or a line with nothing after the prefix.
std::string lineStartingWith(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, start.size(), start) == 0) return line.substr(start.size());
    }
    return "";
}

// Indexes into Frame::reps, not bit numbers of the mask: Cross is counter 11 but mask bit 0x4000,
// Up is counter 3 but mask bit 0x10.
const int kUp = 3, kCircle = 10, kCross = 11;
// The snapshot colour has red in the high byte, the clear colour has it in the low one, so
// 0x302010 reads back as 0x102030.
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
    e2e::writeFile(ms0.file("notes.txt"), "x");
    // Put there to be absent: the listing expected below names PSP/ and notes.txt but not this
    // file.
    e2e::writeFile(ms0.file(".hidden"), "x");
    e2e::TempFolder work;
    std::string trace = work.file("trace");
    e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), script, {"PAGREL_TRACE=" + trace});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("base ms0:/PSP/GAME/PAGREL\n"), std::string::npos) << run.out;
    // "ms0:/..." names reach the memory stick folder, for listing and for writing.
    EXPECT_EQ(lineStartingWith(run.out, "ms0 listing "), "1: PSP/ notes.txt") << run.out;
    EXPECT_EQ(e2e::readFile(ms0.file("PSP/GAME/PAGREL/written.txt")), "through ms0:\n");

    // The callback thread as the program asked for it, and its two callbacks.
    std::string traced = e2e::readFile(trace);
    for (const char* line : {"thread \"update_thread\" priority 17 stack 4000 attr 0\n",
                             "exit callback \"Exit Callback\"\n", "power callback 0 \"Power Callback\"\n"}) {
        EXPECT_NE(traced.find(line), std::string::npos) << line;
    }

    std::vector<Frame> frames = parseFrames(run.out);
    // The script's counts add up to 2 + 5 + 3 + 2 + 1 = 13 samples; the snap and suspend lines
    // take none.
    ASSERT_EQ(frames.size(), 13u) << run.out;
    // Cross stays held across two script lines, 5 samples and then 3, and its count runs on to 8
    // over the snap between them. Up joins only in the second line, so it starts at 1 at sample 7.
    const int crossExpected[13] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0};
    const int upExpected[13] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(frames[i].reps[kCross], crossExpected[i]) << "sample " << i;
        EXPECT_EQ(frames[i].reps[kUp], upExpected[i]) << "sample " << i;
    }
    // Sample 7 is the first of "3 up cross nub=0,255". The script gives the nub as 0 to 255 and
    // the program reports it less 128: 0 becomes -128 and 255 becomes 127.
    EXPECT_EQ(frames[7].mask, 0x4010u);
    EXPECT_EQ(frames[7].nubX, -128);
    EXPECT_EQ(frames[7].nubY, 127);
    EXPECT_EQ(frames[11].nubX, 0);
    // Sample 11 is the last before the suspend and sample 12 the first after it, so the pair shows
    // that the suspend changed the serial.
    EXPECT_EQ(frames[11].serial, 0);
    EXPECT_GT(frames[12].serial, 0) << "the suspend reached the power callback";

    // The frame shown at the snap was drawn with Cross counted 5 times: a bar 10 pixels tall.
    e2e::Image img = e2e::readPng(snap);
    ASSERT_TRUE(img.ok());
    ASSERT_EQ(img.width, 480);
    ASSERT_EQ(img.height, 272);
    EXPECT_EQ(img.at(340, 245), kGreen);
    // The corners pin the bar's edges: x 330 and 349 and y 240 and 249 are inside, while y 239 and
    // x 350 are already background. Five samples at 2 pixels each make the 10 rows.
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
        {"1\nheap 2\n", "line 2"},
    };
    for (auto& c : cases) {
        e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        // Two of the scripts have a valid first line that asks for a sample. Its absence from the
        // output shows that the whole script is checked before the first line of it runs.
        EXPECT_EQ(run.out.find("frame 0"), std::string::npos) << "no frame is sampled from a bad script";
    }
}

TEST(PlatformHeadless, ExitRequestEndsTheProgramAtOnce) {
    e2e::TempFolder ms0;
    e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), "3\nexit\n100 cross\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(parseFrames(run.out).size(), 3u);
}

// FZDEMO_PATH has to be a string literal, because the commands here join it to its neighbours by
// placing them side by side. The limit of 30 seconds given to runShell must stay well above the
// grace, or the runner would kill the program first.
TEST(PlatformHeadless, AfterTheExitRequestTheScriptStopsAndAProgramThatStaysIsEndedAfterTheGrace) {
    e2e::TempFolder ms0;
    std::string trace = ms0.file("trace");
    // The request at the third sample; the program goes on sampling (nothing held: the rest of
    // the script is not run) until the system ends it, some five seconds later.
    time_t before = time(nullptr);
    e2e::writeFile(ms0.file("script"), "3\nexit\n100 cross\n");
    e2e::Run run = e2e::runShell("PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() + " PAGREL_INPUT=" + ms0.file("script") +
                                     " PAGREL_TRACE=" + trace + " " FZDEMO_PATH " stall-on-exit",
                                 30);
    time_t took = time(nullptr) - before;
    EXPECT_EQ(run.status, 0) << run.err;
    // time() counts whole seconds, so the lower bound is one below the 5 seconds of grace; the
    // upper one leaves room for a slow machine.
    EXPECT_GE(took, 4);
    EXPECT_LE(took, 15);
    std::vector<Frame> frames = parseFrames(run.out);
    ASSERT_GT(frames.size(), 3u);
    for (const Frame& f : frames) EXPECT_EQ(f.mask, 0u) << "frame " << f.frame << ": no step after the exit ran";
    EXPECT_NE(e2e::readFile(trace).find("\nexit after the grace of 5 seconds\n"), std::string::npos);
}

TEST(PlatformHeadless, ASuspendBeforeTheFirstFrameReachesThePowerCallback) {
    // The callback thread has registered its callbacks by the time setupCallbacks returns.
    e2e::TempFolder ms0;
    // Registration happens on another thread, so a wrong order might go unnoticed in a single run;
    // five runs make a lucky pass less likely.
    for (int i = 0; i < 5; ++i) {
        e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), "suspend\n1\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Frame> frames = parseFrames(run.out);
        ASSERT_EQ(frames.size(), 1u) << run.out;
        EXPECT_GT(frames[0].serial, 0) << "run " << i;
    }
}

TEST(PlatformHeadless, WithoutCallbacksTheSystemEndsTheProgramItselfAndSuspendsPassUnseen) {
    e2e::TempFolder ms0, work;
    e2e::writeFile(work.file("script"), "1\nsuspend\n2\n");
    e2e::Run run = e2e::runShell("PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() + " PAGREL_INPUT=" + work.file("script") +
                                 " TMPDIR=" + work.path() + " " FZDEMO_PATH " no-callbacks");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Frame> frames = parseFrames(run.out);
    ASSERT_EQ(frames.size(), 3u) << run.out;
    EXPECT_EQ(frames[2].serial, 0);
    // TMPDIR is the folder that holds the script, so the script must be the one name remaining in
    // it.
    EXPECT_EQ(folderNames(work.path()), std::vector<std::string>{"script"}) << "no private folder left";
}

// A descent of 48 KiB leaves room within the declared 64 KiB, while one of 64 KiB cannot fit,
// since the thread's other calls need stack as well.
TEST(PlatformHeadless, TheMainThreadRunsOnTheStackItDeclaresAndAnOverflowIsNamed) {
    e2e::TempFolder ms0, work;
    e2e::writeFile(work.file("script"), "1\n");
    std::string trace = work.file("trace");
    std::string start = "PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() + " PAGREL_INPUT=" + work.file("script") +
                        " PAGREL_TRACE=" + trace + " TMPDIR=" + work.path() + " " FZDEMO_PATH " deep ";
    // fzdemo declares 64 KiB.
    e2e::Run fits = e2e::runShell(start + "48");
    ASSERT_EQ(fits.status, 0) << fits.err;
    // Read before the second run, which is given the same trace path.
    std::string traced = e2e::readFile(trace);
    // "stack "THREAD" USED of DECLARED bytes used", traced as the program ends.
    auto stackOf = [&](const std::string& thread, size_t& used, size_t& declared) {
        std::string head = "stack \"" + thread + "\" ";
        size_t at = traced.find(head);
        return at != std::string::npos &&
               sscanf(traced.c_str() + at + head.size(), "%zu of %zu bytes used", &used, &declared) == 2;
    };
    size_t used = 0, declared = 0;
    ASSERT_TRUE(stackOf("main", used, declared)) << traced;
    EXPECT_EQ(declared, 65536u);
    EXPECT_GE(used, 48u * 1024) << "the descent is what the stack shows";
    EXPECT_LT(used, declared);
    // The callback thread keeps to its 4000 bytes; the stand-in's own work runs beside them.
    ASSERT_TRUE(stackOf("update_thread", used, declared)) << traced;
    EXPECT_EQ(declared, 4000u);
    EXPECT_GT(used, 0u);
    EXPECT_LT(used, declared);

    e2e::Run over = e2e::runShell(start + "64");
    // The shell reports a process ended by a signal as 128 plus its number.
    EXPECT_EQ(over.status, 128 + SIGSEGV) << over.err;
    EXPECT_NE(over.err.find("stack overflow in thread \"main\": it used up the 65536 bytes of stack it declared"),
              std::string::npos)
        << over.err;
}

// The failed snap is reported with its path and script line, and the two Cross samples after it
// still run, giving 1 + 2 = 3 frames.
TEST(PlatformHeadless, SnapshotsThatCannotBeWrittenLeaveTheProgramRunning) {
    e2e::TempFolder ms0;
    e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), "1\nsnap /nonexistent-folder/s.png\n2 cross\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("/nonexistent-folder/s.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
    std::vector<Frame> frames = parseFrames(run.out);
    ASSERT_EQ(frames.size(), 3u) << run.out;
    EXPECT_EQ(frames[2].reps[kCross], 2);
}

// The heap is limited to 8388608 bytes, 8 MiB, and the program fills it at the start, so both
// snapshots have to be written without help from that heap.
TEST(PlatformHeadless, SnapshotsAndTheTraceGoOnWhenTheHandheldsHeapIsSpent) {
    e2e::TempFolder ms0, work;
    e2e::writeFile(work.file("script"), "1\nsnap " + work.file("one.png") + "\n2 cross\nsnap " + work.file("two.png") +
                                            "\n3\n");
    e2e::Run run = e2e::runShell("PAGREL_HEADLESS=1 PAGREL_HEAP_LIMIT=8388608 PAGREL_MS0=" + ms0.path() +
                                 " PAGREL_INPUT=" + work.file("script") + " PAGREL_TRACE=" + work.file("trace") +
                                 " TMPDIR=" + work.path() + " " FZDEMO_PATH " fill-heap");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("heap filled after "), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("cannot write the snapshot"), std::string::npos) << run.err;
    std::vector<Frame> frames = parseFrames(run.out);
    ASSERT_EQ(frames.size(), 6u) << run.out;
    e2e::Image one = e2e::readPng(work.file("one.png")), two = e2e::readPng(work.file("two.png"));
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(two.ok());
    // Row 249 is the lowest of the bar, the first to turn green. At the first snapshot Cross has
    // not been held; by the second, two samples have made the bar 4 pixels tall.
    EXPECT_EQ(one.at(340, 249), kBackground);
    EXPECT_EQ(two.at(340, 249), kGreen);  // Cross's bar after two samples
    // Every sample after the heap was spent is traced too.
    std::string traced = e2e::readFile(work.file("trace"));
    EXPECT_NE(traced.find("script end"), std::string::npos) << traced.substr(traced.size() > 400 ? traced.size() - 400 : 0);
}

// The heap step's figure: the program's own blocks, the same however long its script (the
// stand-in's own), most of the limit once the program holds every block the heap hands out.
TEST(PlatformHeadless, TheHeapStepTracesTheProgramsBytesInUse) {
    // The initial value beside brace initialisation needs C++14 or later. The loop takes each case
    // by reference so that the measured bytes remain for the comparisons after it.
    struct Case {
        bool filled;
        int scriptLines;
        long long bytes = -1;
    } cases[] = {{false, 0}, {false, 50000}, {true, 0}};
    for (Case& c : cases) {
        e2e::TempFolder ms0, work;
        std::string script = "1\nheap\n2 cross\n";
        for (int i = 0; i < c.scriptLines; ++i) script += "1 up\n";
        e2e::writeFile(work.file("script"), script);
        e2e::Run run = e2e::runShell("PAGREL_HEADLESS=1 PAGREL_HEAP_LIMIT=8388608 PAGREL_MS0=" + ms0.path() +
                                     " PAGREL_INPUT=" + work.file("script") + " PAGREL_TRACE=" + work.file("trace") +
                                     " TMPDIR=" + work.path() + " " FZDEMO_PATH + (c.filled ? " fill-heap" : ""));
        ASSERT_EQ(run.status, 0) << run.err;
        std::string trace = e2e::readFile(work.file("trace"));
        // The newline in front makes this match only at the start of a line.
        size_t at = trace.find("\nheap ");
        ASSERT_NE(at, std::string::npos) << trace.substr(0, 400);
        ASSERT_EQ(sscanf(trace.c_str() + at, "\nheap %lld bytes in use\n", &c.bytes), 1) << trace.substr(at, 60);
        // Traced between the first sample and the next.
        EXPECT_EQ(trace.find("sample", at), trace.find("\n", at + 1) + 1) << trace.substr(at, 60);
    }
    EXPECT_GT(cases[0].bytes, 0);
    EXPECT_LT(cases[0].bytes, 2 << 20);
    // The extra 50000 lines of 5 characters are 250000 bytes, far more than the 65536 allowed
    // here, so a script counted as the program's own would show.
    EXPECT_NEAR(cases[1].bytes, cases[0].bytes, 64 << 10) << "a long script is not the program's";
    EXPECT_GT(cases[2].bytes, 7 << 20) << "the filled heap";
    // The limit of 8 MiB, plus 4096 bytes of tolerance.
    EXPECT_LE(cases[2].bytes, (8 << 20) + 4096) << "the filled heap";
}

// Three lines and 199997 more make 200000. The exit on the third line keeps the run to two
// samples, yet all the lines have to be read; at 11 characters each they come to about 2.2 MB,
// over half of the smaller limit.
TEST(PlatformHeadless, AScriptOfTwoHundredThousandLinesRunsUnderTheHeapLimit) {
    struct Case {
        const char* program;
        const char* limit;
    } cases[] = {
        {FZDEMO_PATH, "4194304"},
        {PAGREL_PATH, "25165824"},  // the handheld's 24 MiB
    };
    for (const Case& c : cases) {
        e2e::TempFolder ms0, work;
        std::string script = "2\nsnap " + work.file("shot.png") + "\nexit\n";
        script.reserve(script.size() + 200000 * 12);
        for (int i = 0; i < 199997; ++i) script += i % 2 ? "3 cross up\n" : "snap x.png\n";
        e2e::Run run = e2e::runHeadless(c.program, ms0.path(), script, {std::string("PAGREL_HEAP_LIMIT=") + c.limit});
        EXPECT_EQ(run.status, 0) << c.program << "\n" << run.err;
        // The snapshot comes before the exit, so a readable file proves the program really ran and
        // drew.
        EXPECT_TRUE(e2e::readPng(work.file("shot.png")).ok()) << c.program;
    }
}

// The program works in a private folder of its own, so relative names have to be resolved against
// the folder it was started from. The script, the snapshot and TMPDIR are all relative here.
TEST(PlatformHeadless, ARelativeSnapshotLandsWherePagrelWasStarted) {
    e2e::TempFolder ms0, work;
    e2e::writeFile(work.file("script"), "1\n1 cross\nsnap shots/one.png\n");
    ASSERT_EQ(mkdir(work.file("shots").c_str(), 0700), 0);
    e2e::Run run = e2e::runShell("cd " + work.path() + " && PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() +
                                 " PAGREL_INPUT=script TMPDIR=. " FZDEMO_PATH);
    ASSERT_EQ(run.status, 0) << run.err;
    e2e::Image img = e2e::readPng(work.file("shots/one.png"));
    ASSERT_TRUE(img.ok()) << run.err;
    EXPECT_EQ(img.at(340, 249), kGreen);  // Cross's bar after one sample
    EXPECT_EQ(img.at(5, 5), kBackground);
    EXPECT_EQ(folderNames(work.path()), (std::vector<std::string>{"script", "shots"})) << "no private folder left";
}

// The extra PAGREL_INPUT replaces the script given as an argument. A folder can be opened for
// reading on Linux and fails only when read, so the two cases fail at different steps.
TEST(PlatformHeadless, AScriptThatCannotBeReadStopsTheProgramBeforeItStarts) {
    e2e::TempFolder ms0, work, tmp;
    struct {
        std::string input;
        const char* why;
    } cases[] = {
        {work.file("missing"), "No such file"},
        {work.path(), "Is a directory"},
    };
    for (auto& c : cases) {
        e2e::Run run =
            e2e::runHeadless(FZDEMO_PATH, ms0.path(), "1\n", {"PAGREL_INPUT=" + c.input, "TMPDIR=" + tmp.path()});
        EXPECT_EQ(run.status, 2) << c.input;
        EXPECT_NE(run.err.find("cannot read the input script " + c.input), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "the program did not run";
        EXPECT_TRUE(folderNames(tmp.path()).empty()) << "no private folder left";
    }
}

TEST(PlatformHeadless, EveryWayOutRemovesThePrivateFolder) {
    e2e::TempFolder ms0, tmp;
    // The statuses tell the ways out apart: the demo returns 3 from main when Home is held and
    // calls exit with 4 when Hold is, while 2 is the refusal of a bad script.
    struct {
        const char* how;
        std::string script;
        int status;
    } cases[] = {
        {"the script's end: the exit callback ends the program from its thread", "2\n", 0},
        {"an exit request", "1\nexit\n5\n", 0},
        {"a return from main", "1\n1 home\n5\n", 3},
        {"exit() in the program", "1\n1 hold\n5\n", 4},
        {"a malformed script", "1\nexplode\n", 2},
    };
    for (auto& c : cases) {
        e2e::Run run = e2e::runHeadless(FZDEMO_PATH, ms0.path(), c.script, {"TMPDIR=" + tmp.path()});
        EXPECT_EQ(run.status, c.status) << c.how << "\n" << run.err;
        // A refused script stops the program before it prints its folder, so there is no "cwd"
        // line to check.
        if (c.status != 2) {
            std::string cwd = lineStartingWith(run.out, "cwd ");
            // 12 is the length of "/pagrel-ms0-"; what follows differs from run to run and is left
            // out of the comparison.
            EXPECT_EQ(cwd.compare(0, tmp.path().size() + 12, tmp.path() + "/pagrel-ms0-"), 0) << cwd;
        }
        EXPECT_TRUE(folderNames(tmp.path()).empty()) << c.how;
    }
    EXPECT_TRUE(folderNames(ms0.path()).size() > 0) << "the memory stick itself is kept";

    // Ended by a signal while it runs.
    struct {
        const char* sig;
        int status;  // as the shell reports a process ended by it
    } signals[] = {{"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}, {"PIPE", 128 + SIGPIPE}};
    for (auto& s : signals) {
        const char* sig = s.sig;
        // A hundred million samples keep the program busy until the signal comes. The script lies
        // beside the folder, not in it, since the folder must be empty afterwards.
        e2e::writeFile(tmp.file("../long-script"), "100000000\n");
        std::string cmd = "PAGREL_HEADLESS=1 PAGREL_MS0=" + ms0.path() + " PAGREL_INPUT=" + tmp.path() +
                          "/../long-script TMPDIR=" + tmp.path() + " " FZDEMO_PATH " >/dev/null &\n"
                          "PID=$!\n"
                          "for i in $(seq 100); do ls " + tmp.path() + "/pagrel-ms0-*/ms0: >/dev/null 2>&1 && break; sleep 0.05; done\n"
                          "kill -" + sig + " $PID\n"
                          "wait $PID\n"
                          "echo status $?\n";
        // The command waits up to 5 seconds for the private folder to appear before it sends the
        // signal. Without that wait, a program ended too early would have had nothing to remove
        // and the test would prove nothing.
        e2e::Run run = e2e::runShell(cmd, 30);
        EXPECT_NE(run.out.find("status " + std::to_string(s.status) + "\n"), std::string::npos)
            << sig << ": killed by it\n" << run.out << run.err;
        EXPECT_TRUE(folderNames(tmp.path()).empty()) << sig;
    }
}

// The script runs under set -e, so each wait ends in "|| true": one that times out does not cut
// the script short, and the checks below then show what was missing. The trap stops the demo and
// Xvfb however the script ends.
TEST(PlatformWindow, ShowsTheScreenScaledAndTakesKeysUnderXvfb) {
    e2e::TempFolder work;
    // Xvfb picks a free display itself and names it once it is ready: other test runs on the
    // same machine may hold any fixed one.
    std::string cmd =
        "set -e\n" + kWaits +
        "TRACE=" + work.file("trace") + "\n"
        "Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>" + work.file("display") + " >" +
        work.file("xvfb.log") + " 2>&1 &\n"
        "XVFB=$!\n"
        "trap 'kill $DEMO $XVFB 2>/dev/null || true' EXIT\n"
        "for i in $(seq 100); do [ -s " + work.file("display") + " ] && break; sleep 0.05; done\n"
        "export DISPLAY=:$(cat " + work.file("display") + ")\n"
        "PAGREL_MS0=" + work.path() + " PAGREL_SCALE=2 PAGREL_TRACE=$TRACE " FZDEMO_PATH " >" +
        work.file("demo.out") + " 2>&1 &\n"
        "DEMO=$!\n"
        "WIN=$(xdotool search --sync --name '^Pagrel$' | head -1)\n"
        // Past the first samples: the window is shown by then, and they see nothing held, which
        // ends the sticky keys of the start.
        "samples 3 || true\n"
        "xdotool windowfocus --sync $WIN\n"
        "xdotool getwindowgeometry --shell $WIN > " + work.file("geometry") + "\n"
        "xdotool keydown x\n"
        // Held until the program has sampled Cross 110 times and shown the frames after them.
        "waitfor $TRACE '^sample 4000$' 110 || true\n"
        "samples 3 || true\n"
        "import -window root " + work.file("shot.png") + "\n"
        "xdotool keyup x\n"
        "xdotool key F5\n"
        "waitfor " + work.file("demo.out") + " 'serial [1-9][0-9]*$' 1 || true\n"
        // A tap far shorter than a frame; then ten samples more, so that a second count of it
        // would show.
        "xdotool key c\n"
        "waitfor $TRACE '^sample 2000$' 1 || true\n"
        "samples 10 || true\n";
    e2e::Run run = e2e::runShell(cmd, 60);
    ASSERT_EQ(run.status, 0) << run.err << run.out << e2e::readFile(work.file("xvfb.log"));

    Geometry g = readGeometry(work.file("geometry"));
    // The screenshot is of the whole root window, so each point is the window's position plus
    // twice the screen position.
    const int wx = g.x, wy = g.y;
    EXPECT_EQ(g.width, 960);
    EXPECT_EQ(g.height, 544);
    e2e::Image shot = e2e::readPng(work.file("shot.png"));
    ASSERT_TRUE(shot.ok());
    // Held for 110 samples, Cross's bar (screen x 330..349) is at its full 100 samples: 200 screen
    // pixels tall, twice that in the window.
    EXPECT_EQ(shot.at(wx + 2 * 340, wy + 2 * 240), kGreen);
    EXPECT_EQ(shot.at(wx + 2 * 340, wy + 2 * 60), kGreen);
    // The second pixel of the doubled last row: x 681 and y 499 in the window. It shows that a
    // screen pixel fills 2 by 2 window pixels.
    EXPECT_EQ(shot.at(wx + 2 * 340 + 1, wy + 2 * 249 + 1), kGreen);
    // The full bar covers rows 50 to 249, so row 60 is inside it and row 45 just above.
    EXPECT_EQ(shot.at(wx + 2 * 340, wy + 2 * 45), kBackground);
    EXPECT_EQ(shot.at(wx + 2 * 300, wy + 2 * 240), kBackground);
    EXPECT_EQ(shot.at(wx + 10, wy + 10), kBackground);

    std::vector<Frame> frames = parseFrames(e2e::readFile(work.file("demo.out")));
    ASSERT_FALSE(frames.empty());
    int maxCross = 0;
    for (const Frame& f : frames) maxCross = std::max(maxCross, f.reps[kCross]);
    EXPECT_GE(maxCross, 100) << "Cross held for 110 samples and more\n" << run.err;
    EXPECT_LE(maxCross, 300);
    // How long the key was held varies with the machine, so the exact count is compared with the
    // trace of the same run rather than with a fixed number.
    EXPECT_EQ(maxCross, longestRunOfSamples(e2e::readFile(work.file("trace")), "4000"))
        << "one count for each sample that found Cross held";
    EXPECT_GT(frames.back().serial, 0) << "F5 suspends and resumes";
    int circlePresses = 0, maxCircle = 0;
    for (const Frame& f : frames) {
        // Counting the frames that read 1 counts presses, since every new press starts there. The
        // maximum of 1 below adds that the tap lasted a single sample.
        if (f.reps[kCircle] == 1) ++circlePresses;
        maxCircle = std::max(maxCircle, f.reps[kCircle]);
    }
    EXPECT_EQ(circlePresses, 1) << "the tapped C counts as one press";
    EXPECT_EQ(maxCircle, 1);
}

TEST(PlatformWindow, KeepsWholeScalingWhenResizedAndClosingItIsTheExitRequest) {
    e2e::TempFolder work;
    // TMPDIR gets a folder of its own because the work folder fills with the script's files and
    // could not be checked for being empty.
    ASSERT_EQ(mkdir(work.file("tmp").c_str(), 0700), 0);
    std::string cmd = kWaits +
        "TRACE=" + work.file("trace") + "\n"
        "Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>" + work.file("display") + " >" +
        work.file("xvfb.log") + " 2>&1 &\n"
        "XVFB=$!\n"
        "trap 'kill $XVFB 2>/dev/null || true' EXIT\n"
        "for i in $(seq 100); do [ -s " + work.file("display") + " ] && break; sleep 0.05; done\n"
        "export DISPLAY=:$(cat " + work.file("display") + ")\n"
        "TMPDIR=" + work.file("tmp") + " PAGREL_MS0=" + work.path() + " PAGREL_TRACE=$TRACE " FZDEMO_PATH
        " >/dev/null 2>" + work.file("demo.err") + " &\n"
        "DEMO=$!\n"
        "WIN=$(xdotool search --sync --name '^Pagrel$' | head -1)\n"
        // Past the first samples the window is shown at its own size, which no longer overrides
        // the new one.
        "samples 3 || true\n"
        "xdotool windowsize --sync $WIN 1100 700\n"
        "for i in $(seq 100); do\n"
        "  xdotool getwindowgeometry --shell $WIN > " + work.file("geometry") + "\n"
        "  grep -q WIDTH=1100 " + work.file("geometry") + " && break\n"
        "  sleep 0.05\n"
        "done\n"
        // The resize reaches the program with the events it reads at its next samples; the
        // frames after them are drawn at the new size.
        "samples 30 || true\n"
        "import -window root " + work.file("shot.png") + "\n"
        "echo $WIN > " + work.file("window.tmp") + " && mv " + work.file("window.tmp") + " " + work.file("window") + "\n"
        // At most ten seconds for the close request to end the program; else it is killed.
        "for i in $(seq 200); do kill -0 $DEMO 2>/dev/null || break; sleep 0.05; done\n"
        "kill $DEMO 2>/dev/null || true\n"
        "wait $DEMO\n"
        "echo \"status $?\"\n";
    e2e::Run run;
    // The close request has to be sent while the script still keeps Xvfb and the demo alive, so
    // the script runs on a second thread. It writes the result into run, which must not be read
    // before the join.
    std::thread shell([&] { run = e2e::runShell(cmd, 60); });
    std::string window;
    // Polls for up to 20 seconds. The script writes the window's id under another name and then
    // renames it, so a half-written id cannot be read here.
    for (int i = 0; i < 400 && window.empty(); ++i) {
        usleep(50000);
        window = e2e::readFile(work.file("window"));
    }
    // atoi drops the newline after the number. The display file is complete by now, as the script
    // needed it before it could find the window.
    std::string display = ":" + std::to_string(atoi(e2e::readFile(work.file("display")).c_str()));
    bool sent = !window.empty() && e2e::sendWindowCloseRequest(display, strtoul(window.c_str(), nullptr, 10));
    // Must come before any ASSERT: a failing one returns from the test, and destroying a thread
    // that is not joined ends the whole test process.
    shell.join();
    ASSERT_TRUE(sent) << run.err << e2e::readFile(work.file("xvfb.log"));
    // A demo that ignored the request is killed by the script and reports 143, 128 plus SIGTERM,
    // so it does not match.
    EXPECT_NE(run.out.find("status 0"), std::string::npos) << run.out << run.err << e2e::readFile(work.file("demo.err"));
    EXPECT_NE(e2e::readFile(work.file("trace")).find("\nexit\n"), std::string::npos) << "ended by the system's exit";
    EXPECT_TRUE(folderNames(work.file("tmp")).empty()) << "the private folder is removed";

    Geometry g = readGeometry(work.file("geometry"));
    const int wx = g.x, wy = g.y;
    ASSERT_EQ(g.width, 1100);
    ASSERT_EQ(g.height, 700);
    e2e::Image shot = e2e::readPng(work.file("shot.png"));
    ASSERT_TRUE(shot.ok());
    // 1100x700 holds the screen twice over (960x544), centred, with black borders around it.
    const int left = wx + 70, top = wy + 78;
    EXPECT_EQ(shot.at(left + 2 * 245, top + 2 * 57), 0xff0000u) << "the nub's square at rest";
    EXPECT_EQ(shot.at(left + 2 * 100, top + 2 * 100), kBackground);
    EXPECT_EQ(shot.at(left + 1, top + 1), kBackground);
    // The last pixel of the scaled screen, while the four checks after it lie just outside each
    // edge and must be black.
    EXPECT_EQ(shot.at(left + 959, top + 543), kBackground);
    EXPECT_EQ(shot.at(left - 2, top + 100), 0u);
    EXPECT_EQ(shot.at(left + 961, top + 100), 0u);
    EXPECT_EQ(shot.at(left + 100, top - 2), 0u);
    EXPECT_EQ(shot.at(left + 100, top + 545), 0u);
}

// A script the tests run, killed for its time, takes along what it started in the background,
// and holds none of the test run's descriptors (a lock a landing holds while the tests run).
TEST(TestRuns, AScriptKilledForItsTimeLeavesNothingRunningAndHeldNothingOfTheTests) {
    e2e::TempFolder work;
    // Opened without O_CLOEXEC, so a child would inherit it unless the runner closes it.
    int held = open(work.file("lock").c_str(), O_CREAT | O_WRONLY, 0644);
    // Besides a failed open, this rules out 0 to 2, which the script has open in any case.
    ASSERT_GE(held, 3);
    e2e::Run run = e2e::runShell("[ -e /proc/self/fd/" + std::to_string(held) + " ] && echo held\n"
                                 "sleep 300 &\necho $! > " + work.file("pid") + "\nsleep 300\n", 1);
    close(held);
    EXPECT_NE(run.err.find("killed after timeout"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("held"), std::string::npos) << run.out;
    pid_t left = (pid_t)atoi(e2e::readFile(work.file("pid")).c_str());
    // Without a pid, atoi gives 0, and /proc/0/stat does not exist, which the check below would
    // take for a process that has ended.
    ASSERT_GT(left, 0);
    // Gone, or a zombie its new parent has not collected yet, once the signal has reached it.
    auto ended = [left](std::string& stat) {
        stat = e2e::readFile("/proc/" + std::to_string(left) + "/stat");
        // The name in parentheses may itself contain ")", so the last one is sought. The state
        // letter is two characters on: in "123 (sleep) Z 1" the ")" is at 10 and the Z at 12.
        size_t state = stat.rfind(')');
        return stat.empty() || (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0);
    };
    std::string stat;
    // Up to 500 tries 10 ms apart, about 5 seconds, and it stops as soon as the process has ended.
    for (int i = 0; i < 500 && !ended(stat); i++) usleep(10000);
    EXPECT_TRUE(ended(stat)) << stat;
}
