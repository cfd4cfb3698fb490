// Lists, buffers, clearing, block copies and the limits of the drawing area.
#include <string.h>

#include <vector>

#include "gpu.h"
#include "gpu_fixture.h"
#include "pagrelhost.h"

namespace {

using FrameTest = GpuTest;

// The fixture hands over an open display list, so it is finished first and each of the two starts
// that follow begins from a closed one. The last start leaves a list open again, the state the
// test found.
TEST_F(FrameTest, EveryListStartIsCounted) {
    unsigned before = pagrelHostListsStarted();
    sceGuFinish();
    sceGuStart(GU_DIRECT, gpuTestList);
    sceGuFinish();
    sceGuStart(GU_DIRECT, gpuTestList);
    EXPECT_EQ(pagrelHostListsStarted(), before + 2);
    EXPECT_EQ(sceGuFinish(), 0);
    EXPECT_EQ(sceGuSync(0, 0), 0);
    sceGuStart(GU_DIRECT, gpuTestList);
}

// Sizes round up to whole 4-byte words: the 6-byte request takes 8, so the second pointer is 8
// further on, while the 4-byte request takes exactly 4. Starting the list again rewinds to its
// first byte, so pointers from the previous frame are then reused.
TEST_F(FrameTest, ListMemoryIsHandedOutInWordsFromTheListStartEachFrame) {
    uint8_t* first = static_cast<uint8_t*>(sceGuGetMemory(6));
    uint8_t* second = static_cast<uint8_t*>(sceGuGetMemory(4));
    uint8_t* third = static_cast<uint8_t*>(sceGuGetMemory(1));
    EXPECT_EQ(first, gpuTestList);
    EXPECT_EQ(second, first + 8);
    EXPECT_EQ(third, second + 4);
    sceGuFinish();
    sceGuStart(GU_DIRECT, gpuTestList);
    EXPECT_EQ(sceGuGetMemory(16), gpuTestList);
    // Nearly the whole 1 MiB block is available within one frame.
    EXPECT_NE(sceGuGetMemory(0x100000 - 256), nullptr);
}

TEST_F(FrameTest, ListOverflowAbortsWithAMessage) {
    // Forked without a new program, which works under an emulator too.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The two halves add up to exactly the 1 MiB of gpuTestList and must still fail, so a list
    // cannot be handed out to its last byte. The statement runs in a forked child, which leaves
    // this process's list position unchanged.
    EXPECT_DEATH(
        {
            sceGuGetMemory(0x80000);
            sceGuGetMemory(0x80000);
        },
        "display list overflow");
    // A negative size must end in the same message, not move the list position backwards.
    EXPECT_DEATH(sceGuGetMemory(-4), "display list overflow");
    sceGuFinish();
    EXPECT_DEATH(sceGuGetMemory(16), "outside a display list");
    sceGuStart(GU_DIRECT, gpuTestList);
}

TEST_F(FrameTest, SwappingExchangesDrawAndDisplayBuffers) {
    sceGuClearColor(0xff123456);
    sceGuClear(GU_COLOR_BUFFER_BIT);
    // The swap returns the video memory offset of the new draw buffer, here the former display
    // buffer.
    EXPECT_EQ(sceGuSwapBuffers(), reinterpret_cast<void*>(kDisplayOffset));
    int stride = 0;
    const uint32_t* shown = pagrelHostDisplayedFrame(&stride);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown[0], 0xff123456u);
    EXPECT_EQ(shown[271 * stride + 479], 0xff123456u);
    sceGuClearColor(0xff0000ff);
    sceGuClear(GU_COLOR_BUFFER_BIT);
    // pixel() is tied to offset 0, which is on display after the first swap, so the new draw
    // buffer has to be read through buffer().
    EXPECT_EQ(buffer(kDisplayOffset)[0], 0xff0000ffu);
    EXPECT_EQ(buffer(kDisplayOffset)[271 * kStride + 479], 0xff0000ffu);
    EXPECT_EQ(pixel(0, 0), 0xff123456u);  // the buffer now shown is left alone
    EXPECT_EQ(sceGuSwapBuffers(), reinterpret_cast<void*>(kDrawOffset));
    sceGuClearColor(0xff00ff00);
    sceGuClear(GU_COLOR_BUFFER_BIT);
    EXPECT_EQ(pixel(0, 0), 0xff00ff00u);
    EXPECT_EQ(pagrelHostDisplayedFrame(&stride)[0], 0xff0000ffu);
    // Switching the display on shows the current display buffer again.
    buffer(kDisplayOffset)[0] = 0xff999999;
    EXPECT_EQ(sceGuDisplay(GU_TRUE), GU_TRUE);
    EXPECT_EQ(pagrelHostDisplayedFrame(&stride)[0], 0xff999999u);
}

TEST_F(FrameTest, ClearFillsTheScreenAreaOfColourAndDepth) {
    sceGuScissor(10, 10, 20, 20);  // clearing ignores the scissor rectangle
    sceGuClearColor(0x80112233);
    sceGuClearDepth(0x1234);
    sceGuClear(GU_COLOR_BUFFER_BIT | GU_DEPTH_BUFFER_BIT);
    EXPECT_EQ(pixel(0, 0), 0x80112233u);
    EXPECT_EQ(pixel(479, 271), 0x80112233u);
    EXPECT_EQ(pixel(480, 0), 0u);          // stride padding
    // 272 rows of 512 pixels at 4 bytes are 0x88000 bytes, so the display buffer starts right
    // where a 273rd row would.
    EXPECT_EQ(buffer(kDisplayOffset)[0], 0u);  // the row after the last
    // Depth values are 16 bits wide but use the same 512-entry rows as the colour buffer.
    const uint16_t* depth = reinterpret_cast<const uint16_t*>(host::vram() + kDepthOffset);
    EXPECT_EQ(depth[0], 0x1234);
    EXPECT_EQ(depth[271 * kStride + 479], 0x1234);
    EXPECT_EQ(depth[271 * kStride + 480], 0);

    sceGuClearColor(0xff000000);
    sceGuClearDepth(0);
    // Only the depth bit is passed, so the new clear colour must not reach the pixels.
    sceGuClear(GU_DEPTH_BUFFER_BIT);
    EXPECT_EQ(pixel(5, 5), 0x80112233u);
    EXPECT_EQ(depth[5], 0);
}

TEST_F(FrameTest, BlockCopyMovesARectangleIntoTheDrawBuffer) {
    const int srcw = 20;
    std::vector<uint32_t> source(srcw * 10);
    // Each source pixel holds its own index, so a copy shifted by even one pixel or row shows up.
    for (size_t i = 0; i < source.size(); i++) source[i] = 0xff000000u | uint32_t(i);
    void* dest = reinterpret_cast<void*>(host::kVramAddress + kDrawOffset);
    sceGuCopyImage(GU_PSM_8888, 2, 3, 5, 4, srcw, source.data(), 100, 50, kStride, dest);
    // The loop covers the 5 by 4 target plus a border one pixel wide, to catch writes outside it.
    for (int y = 49; y <= 54; y++)
        for (int x = 99; x <= 105; x++) {
            bool inside = x >= 100 && x < 105 && y >= 50 && y < 54;
            // For example, (100, 50) expects source[3 * 20 + 2], index 62, and the last copied
            // pixel (104, 53) expects index 126.
            uint32_t expected = inside ? source[(3 + y - 50) * srcw + 2 + x - 100] : 0xff000000u;
            EXPECT_EQ(pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(FrameTest, BlockCopyStopsAtTheEndOfVideoMemory) {
    std::vector<uint32_t> source(16 * 16, 0xffabcdef);
    // Four rows of 2048 bytes remain before the end, so only the first 4 of the 16 copied rows
    // have room.
    uint32_t lastRows = host::kVramSize - 4 * kStride * 4;
    void* dest = reinterpret_cast<void*>(host::kVramAddress + lastRows);
    sceGuCopyImage(GU_PSM_8888, 0, 0, 16, 16, 16, source.data(), 0, 0, kStride, dest);
    EXPECT_EQ(buffer(lastRows)[0], 0xffabcdefu);
    EXPECT_EQ(buffer(lastRows)[3 * kStride + 15], 0xffabcdefu);
}

TEST_F(FrameTest, ScissorLimitsDrawing) {
    sceGuDisable(GU_TEXTURE_2D);
    sceGuColor(0xffffffff);
    // The last two arguments are the exclusive right and bottom edges, not a size: columns 10 to
    // 19 and rows 12 to 14 give the 30 pixels counted below.
    sceGuScissor(10, 12, 20, 15);
    sprite(0, 0, 480, 272, 0, 0, 0, 0);
    int covered = 0;
    for (int y = 0; y < 272; y++)
        for (int x = 0; x < 480; x++)
            if (pixel(x, y) == 0xffffffffu) {
                covered++;
                EXPECT_TRUE(x >= 10 && x < 20 && y >= 12 && y < 15) << x << "," << y;
            }
    EXPECT_EQ(covered, 30);

    // Even without the scissor test, an oversized sprite must stay within 480 by 272, leaving the
    // row padding and the following buffer untouched.
    sceGuDisable(GU_SCISSOR_TEST);
    sprite(-100, -100, 1000, 1000, 0, 0, 0, 0);
    EXPECT_EQ(pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(pixel(479, 271), 0xffffffffu);
    EXPECT_EQ(pixel(480, 0), 0u);
    EXPECT_EQ(pixel(511, 100), 0u);
    EXPECT_EQ(buffer(kDisplayOffset)[0], 0u);
}

struct RowsCase {
    uint32_t offset;
    int stride, bytesPerPixel, width, height;
    int rows, widthLeft;
};

TEST(VideoMemoryBounds, RowsThatFitBeforeTheEnd) {
    const uint32_t end = host::kVramSize;
    // In the third case the tenth row starts 1920 bytes before the end and needs 480 * 4 = 1920,
    // so it counts; with 1916 left it is dropped. Only a first row that is too long is narrowed
    // instead, as in the case with 100 pixels left. A zero or negative stride gives no rows.
    const RowsCase cases[] = {
        {0, 512, 4, 480, 272, 272, 480},
        {end - 10 * 512 * 4, 512, 4, 480, 272, 10, 480},
        {end - 9 * 512 * 4 - 480 * 4, 512, 4, 480, 272, 10, 480},   // last row exactly fits
        {end - 9 * 512 * 4 - 479 * 4, 512, 4, 480, 272, 9, 480},    // one pixel short
        {end - 100 * 4, 512, 4, 480, 272, 1, 100},
        {end - 3 * 1024 * 2, 1024, 2, 480, 272, 3, 480},
        {end, 512, 4, 480, 272, 0, 480},
        {0, 0, 4, 480, 272, 0, 480},
        {0, -512, 4, 480, 272, 0, 480},
    };
    for (const RowsCase& c : cases) {
        // The call may reduce the width it is given, so each case passes a copy.
        int width = c.width;
        EXPECT_EQ(host::gpu::rowsInVram(c.offset, c.stride, c.bytesPerPixel, width, c.height), c.rows)
            << std::hex << c.offset;
        // With no rows to draw, the width left over has no meaning and is not compared.
        if (c.rows > 0) {
            EXPECT_EQ(width, c.widthLeft) << std::hex << c.offset;
        }
    }
}

TEST_F(FrameTest, DrawBufferNearTheEndOfVideoMemoryIsDrawnOnlyInside) {
    uint32_t offset = host::kVramSize - 10 * kStride * 4;
    sceGuDrawBuffer(GU_PSM_8888, reinterpret_cast<void*>(offset), kStride);
    sceGuDisable(GU_TEXTURE_2D);
    sceGuColor(0xff00ff00);
    sprite(0, 0, 480, 272, 0, 0, 0, 0);
    // Row 9 is the last that fits, and this is its last visible pixel.
    EXPECT_EQ(buffer(offset)[9 * kStride + 479], 0xff00ff00u);
    sceGuClear(GU_COLOR_BUFFER_BIT);
    EXPECT_EQ(buffer(offset)[9 * kStride + 479], 0xff000000u);
    // A draw buffer entirely outside video memory draws nothing.
    sceGuDrawBuffer(GU_PSM_8888, reinterpret_cast<void*>(host::kVramSize + 4096), kStride);
    sprite(0, 0, 480, 272, 0, 0, 0, 0);
    sceGuClear(GU_COLOR_BUFFER_BIT);
}

}  // namespace
