// The program's doorway to the handheld: display lists, drawing state, 2D matrices,
// controller with repeat counters, clock, battery, heap, CPU speed, folders, suspend serial.
#ifndef PAGREL_FZ_FZSCREEN_H
#define PAGREL_FZ_FZSCREEN_H

#include <string>
#include <vector>

class FZTexture;

// One entry of a folder listing.
struct FZDirent {
    // The bits of `stat` that tell its kind, as the system's folder listing sets them.
    enum { kFolder = 0x1000, kRegularFile = 0x2000 };

    std::string name;
    int stat;  // mode bits: kFolder, kRegularFile
    int size;  // low 32 bits of the size in bytes

    FZDirent() : stat(0), size(0) {}
    FZDirent(const std::string& n, int st, int sz) : name(n), stat(st), size(sz) {}
};

// Folders first, then names as unsigned byte strings (a prefix first).
bool CompareDirent(const FZDirent& a, const FZDirent& b);

class FZScreen {
public:
    FZScreen() {}
    ~FZScreen() {}

    // The screen's size in pixels, and the pixels from one row of a frame buffer to the next.
    enum { kWidth = 480, kHeight = 272, kBufferWidth = 512 };

    enum {
        // Button masks of the controller.
        SELECT = 0x000001,
        START = 0x000008,
        UP = 0x000010,
        RIGHT = 0x000020,
        DOWN = 0x000040,
        LEFT = 0x000080,
        LTRIGGER = 0x000100,
        RTRIGGER = 0x000200,
        TRIANGLE = 0x001000,
        CIRCLE = 0x002000,
        CROSS = 0x004000,
        SQUARE = 0x008000,
        HOME = 0x010000,
        HOLD = 0x020000,
        NOTE = 0x800000,
    };

    enum {
        // Button indices: they index the repeat counters and are what bindings store.
        kSelect = 1, kStart, kUp, kRight, kDown, kLeft, kLTrigger, kRTrigger,
        kTriangle, kCircle, kCross, kSquare, kHome, kHold, kNote,
        kButtonCount = 16,
    };

    // CPU speed levels, 0..kSpeedLevels - 1. Level 0 ("Default") leaves the clocks where they
    // are; kSpeedStandard, 222 MHz with a 111 MHz bus, is the handheld's usual pair: loading and
    // drawing run at it, and the menu applies it for level 0.
    enum { kSpeedDefault = 0, kSpeedStandard = 5, kSpeedLevels = 7 };
    // Indexed by speed level, in parallel: CPU and bus clocks in MHz, and their label.
    static const int speedValues[kSpeedLevels][2];
    static const char* speedLabels[kSpeedLevels];

    // Start-up and shutdown
    static int setupCallbacks();
    static void open(int argc, char** argv);
    static void setupCtrl();
    static void close();
    static void exit();
    // The system's exit request (quitting through Home; closing the desktop's window): the exit
    // callback only raises it, and the main loop carries it out. The system ends the program a
    // few seconds after the request whether it is done or not.
    static bool exitRequested();
    // Microseconds since the request was raised; 0 while there is none.
    static unsigned microsSinceExitRequest();
    static char* basePath();
    // The base folder from the program's own path (up to its last '/'); open does the same.
    static void setBaseFolder(const char* programPath);

    // Frame
    static void startDirectList();
    static void* getListMemory(int size);
    static void endAndDisplayList();
    static void swapBuffers();
    // The address of the buffer being drawn, for the processor to copy into.
    static void* framebuffer();
    static void waitVblankStart();
    static void checkEvents();
    static void dcacheWritebackAll();

    // Drawing state
    static void clear(unsigned int color, int flags);
    static void color(unsigned int c);
    static void ambientColor(unsigned int c);
    static void shadeModel(int mode);
    static void enable(int state);
    static void disable(int state);
    static void blendFunc(int op, int src, int dst);
    static void matricesFor2D(int rotation);
    static void setBoundTexture(FZTexture* t);
    static void drawArray(int prim, int vtype, int count, void* indices, void* vertices);
    static void copyImage(int psm, int sx, int sy, int width, int height, int srcw, void* src,
                          int dx, int dy, int destw, void* dest);

    // Input
    static int readCtrl();
    // Per button index, the frames it has been held (0 when up, 1 on the frame it went down).
    static int* ctrlReps();
    // How such a count reads: the frame the button went down; or that frame and, while it is
    // held, every frame after the first 20 (the auto-repeat of lists and cursors).
    static bool isFreshPress(int reps) { return reps == 1; }
    static bool isPressOrRepeat(int reps) { return reps == 1 || reps > 20; }
    static void resetReps();
    static void getAnalogPad(int& x, int& y);
    static const char* nameForButton(int mask);
    static const char* nameForButtonReps(int index);
    static int repsForButtonMask(int mask);

    // System
    static void setSpeed(int level);
    static void getTime(int& hour, int& minute);
    // The local date and time of the same clock; false when it cannot be read.
    struct DateTime {
        int year, month, day, hour, minute, second;
    };
    static bool getDateTime(DateTime& out);
    static int getBattery();
    static int getUsedMemory();
    static int getSuspendSerial();
    static int dirContents(char* path, std::vector<FZDirent>& out);
};

#endif
