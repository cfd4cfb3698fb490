// Display lists, buffers and drawing state of the software graphics processor. Commands run
// as they are issued; a list only bounds the memory handed out while it is open.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gpu.h"
#include "hostinternal.h"
#include "pagrelhost.h"
#include "pspgu.h"

namespace host {
namespace gpu {

namespace {

State current;

// The program's list area is a 1 MiB block; the list starts up to 127 bytes into it (aligned
// to 64), so that much less is certainly inside the block.
constexpr uint32_t kListCapacity = 0x100000 - 128;

uint8_t* listStart = nullptr;
uint32_t listUsed = 0;
bool listOpen = false;
unsigned listsStarted = 0;

uint32_t offsetOf(const void* pointer) {
    // Buffers are word-aligned on the handheld; dropping the low bits keeps pixel access aligned.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)) & ~3u;
}

void present(const Buffer& buffer) {
    int width = kScreenWidth;
    if (rowsInVram(buffer.offset, buffer.stride, 4, width, kScreenHeight) < kScreenHeight ||
        width < kScreenWidth)
        return;  // a display buffer that does not fit in video memory cannot be shown
    presentFrame(reinterpret_cast<const uint32_t*>(vram() + buffer.offset), buffer.stride);
}

}  // namespace

// How many rows of `width` pixels (`bytesPerPixel` each, `stride` pixels apart) starting at
// `offset` lie inside video memory, at most `height`; `width` shrinks when not even one fits.
int rowsInVram(uint32_t offset, int stride, int bytesPerPixel, int& width, int height) {
    if (stride <= 0 || width <= 0 || height <= 0 || offset >= kVramSize) return 0;
    int64_t pixelsLeft = (kVramSize - offset) / bytesPerPixel;
    if (pixelsLeft < width) {
        width = static_cast<int>(pixelsLeft);
        return width > 0 ? 1 : 0;
    }
    int64_t rows = (pixelsLeft - width) / stride + 1;
    return rows < height ? static_cast<int>(rows) : height;
}

State& state() { return current; }

bool isEnabled(int flag) { return flag >= 0 && flag < 32 && (current.enabled >> flag) & 1; }

}  // namespace gpu
}  // namespace host

using host::gpu::current;

unsigned pagrelHostListsStarted() { return host::gpu::listsStarted; }

void sceGuInit(void) {
    host::vram();
    current = host::gpu::State();
    current.draw = {0, 512};
    current.display = {0, 512};
    current.depth = {0, 512};
    current.displayWidth = host::kScreenWidth;
    current.displayHeight = host::kScreenHeight;
    current.scissorX1 = host::kScreenWidth;
    current.scissorY1 = host::kScreenHeight;
    current.color = 0xffffffff;
    current.shadeModel = GU_FLAT;
    host::gpu::resetTexture(current.texture);
    host::gpu::resetMatrices();
    host::gpu::listStart = nullptr;
    host::gpu::listUsed = 0;
    host::gpu::listOpen = false;
}

void sceGuTerm(void) {}

void sceGuStart(int, void* list) {
    host::trace("gu start");
    host::gpu::listsStarted++;
    host::gpu::listStart = static_cast<uint8_t*>(list);
    host::gpu::listUsed = 0;
    host::gpu::listOpen = true;
}

int sceGuFinish(void) {
    host::gpu::listOpen = false;
    return 0;
}

void* sceGuGetMemory(int size) {
    using namespace host::gpu;
    if (!listOpen || !listStart) {
        fprintf(stderr, "pagrel host: sceGuGetMemory(%d) outside a display list\n", size);
        abort();
    }
    uint32_t rounded = size < 0 ? 0xffffffffu : (static_cast<uint32_t>(size) + 3u) & ~3u;
    if (size < 0 || rounded > kListCapacity - listUsed) {
        fprintf(stderr,
                "pagrel host: display list overflow: %d more bytes asked with %u of %u in use\n",
                size, listUsed, kListCapacity);
        abort();
    }
    void* memory = listStart + listUsed;
    listUsed += rounded;
    return memory;
}

int sceGuSync(int, int) { return 0; }

void sceGuDrawBuffer(int, void* fbp, int fbw) { current.draw = {host::gpu::offsetOf(fbp), fbw}; }

void sceGuDispBuffer(int width, int height, void* dispbp, int dispbw) {
    current.displayWidth = width;
    current.displayHeight = height;
    current.display = {host::gpu::offsetOf(dispbp), dispbw};
}

void sceGuDepthBuffer(void* zbp, int zbw) { current.depth = {host::gpu::offsetOf(zbp), zbw}; }

void sceGuOffset(unsigned int x, unsigned int y) {
    current.offsetX = static_cast<int>(x);
    current.offsetY = static_cast<int>(y);
}

void sceGuViewport(int cx, int cy, int width, int height) {
    current.viewportX = cx;
    current.viewportY = cy;
    current.viewportWidth = width;
    current.viewportHeight = height;
}

void sceGuDepthRange(int near, int far) {
    current.depthNear = near;
    current.depthFar = far;
}

void sceGuScissor(int x, int y, int w, int h) {
    current.scissorX0 = x;
    current.scissorY0 = y;
    current.scissorX1 = w;
    current.scissorY1 = h;
}

void sceGuFrontFace(int order) { current.frontFace = order; }

int sceGuDisplay(int state) {
    current.displayOn = state != GU_FALSE;
    if (current.displayOn) host::gpu::present(current.display);
    return state;
}

void* sceGuSwapBuffers(void) {
    host::gpu::Buffer shown = current.draw;
    current.draw = current.display;
    current.display = shown;
    host::gpu::present(current.display);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(current.draw.offset));
}

void sceGuClearColor(unsigned int color) { current.clearColor = color; }

void sceGuClearDepth(unsigned int depth) { current.clearDepth = depth; }

// Clearing fills the whole screen area of the buffers; the scissor rectangle does not apply.
void sceGuClear(int flags) {
    uint8_t* memory = host::vram();
    if (flags & GU_COLOR_BUFFER_BIT) {
        const host::gpu::Buffer& b = current.draw;
        int width = host::kScreenWidth;
        int rows = host::gpu::rowsInVram(b.offset, b.stride, 4, width, host::kScreenHeight);
        for (int y = 0; y < rows; y++) {
            uint32_t* row = reinterpret_cast<uint32_t*>(memory + b.offset) + int64_t(y) * b.stride;
            for (int x = 0; x < width; x++) row[x] = current.clearColor;
        }
    }
    if (flags & GU_DEPTH_BUFFER_BIT) {
        const host::gpu::Buffer& b = current.depth;
        int width = host::kScreenWidth;
        int rows = host::gpu::rowsInVram(b.offset, b.stride, 2, width, host::kScreenHeight);
        uint16_t depth = static_cast<uint16_t>(current.clearDepth);
        for (int y = 0; y < rows; y++) {
            uint16_t* row = reinterpret_cast<uint16_t*>(memory + b.offset) + int64_t(y) * b.stride;
            for (int x = 0; x < width; x++) row[x] = depth;
        }
    }
}

void sceGuColor(unsigned int color) { current.color = color; }

void sceGuAmbientColor(unsigned int color) { current.color = color; }

void sceGuShadeModel(int mode) { current.shadeModel = mode; }

// The depth test is only recorded: no depth is compared or written while drawing.
void sceGuEnable(int state) {
    if (state >= 0 && state < 32) current.enabled |= 1u << state;
}

void sceGuDisable(int state) {
    if (state >= 0 && state < 32) current.enabled &= ~(1u << state);
}

// Recorded only: every blended draw uses source alpha over one minus source alpha, the one
// configuration the program sets.
void sceGuBlendFunc(int op, int src, int dest, unsigned int srcfix, unsigned int destfix) {
    current.blendOp = op;
    current.blendSrc = src;
    current.blendDst = dest;
    current.blendFixSrc = srcfix;
    current.blendFixDst = destfix;
}

void sceGuDrawArray(int prim, int vtype, int count, const void*, const void* vertices) {
    host::gpu::drawArray(prim, vtype, count, vertices);
}

// Block copy of 32-bit pixels between plain pointers; rows that would end beyond video memory
// are left out when the destination lies in it. Other pixel formats are not copied.
void sceGuCopyImage(int psm, int sx, int sy, int width, int height, int srcw, void* src, int dx,
                    int dy, int destw, void* dest) {
    if (psm != GU_PSM_8888 || !src || !dest || width <= 0 || height <= 0) return;
    const uintptr_t from = reinterpret_cast<uintptr_t>(src);
    const uintptr_t to = reinterpret_cast<uintptr_t>(dest);
    const uintptr_t vramStart = reinterpret_cast<uintptr_t>(host::vram());
    const uintptr_t vramEnd = vramStart + host::kVramSize;
    bool intoVram = to >= vramStart && to < vramEnd;
    size_t rowBytes = size_t(width) * 4;
    if (intoVram && rowBytes > host::kVramSize) return;
    for (int y = 0; y < height; y++) {
        uintptr_t s = from + (int64_t(sy + y) * srcw + sx) * 4;
        uintptr_t d = to + (int64_t(dy + y) * destw + dx) * 4;
        if (intoVram && (d < vramStart || d > vramEnd - rowBytes)) continue;
        memmove(reinterpret_cast<void*>(d), reinterpret_cast<const void*>(s), rowBytes);
    }
}
