// Texture and palette commands: they only record state; pixels are read from main memory when
// a draw samples them.
#include <string.h>

#include "gpu.h"
#include "pspgu.h"

namespace host {
namespace gpu {

void resetTexture(TextureUnit& texture) {
    texture = TextureUnit();
    texture.psm = GU_PSM_8888;
    texture.function = GU_TFX_MODULATE;
    texture.component = GU_TCC_RGBA;
    texture.scaleU = 1;
    texture.scaleV = 1;
    texture.clutMask = 0xff;
}

}  // namespace gpu
}  // namespace host

namespace {

host::gpu::TextureUnit& texture() { return host::gpu::state().texture; }

}  // namespace

// Palette entries are always read as 32-bit 8888 values, the only kind the program loads.
// A T8 texel v selects entry (((v >> shift) & mask) | (offset << 4)) & 0xff.
void sceGuClutMode(unsigned int, unsigned int shift, unsigned int mask, unsigned int offset) {
    texture().clutShift = shift & 31;
    texture().clutMask = mask & 0xff;
    texture().clutOffset = offset & 31;
}

// Copies the blocks at load time; blocks beyond the 32 the palette holds are ignored, and
// entries not loaded keep their earlier values.
void sceGuClutLoad(int num_blocks, const void* cbp) {
    if (!cbp || num_blocks <= 0) return;
    int entries = num_blocks > host::gpu::kClutEntries / 8 ? host::gpu::kClutEntries : num_blocks * 8;
    memcpy(texture().clut, cbp, size_t(entries) * 4);
}

// Functions other than replace sample as modulate.
void sceGuTexFunc(int tfx, int tcc) {
    texture().function = tfx;
    texture().component = tcc;
}

void sceGuTexMode(int tpsm, int, int, int swizzle) {
    texture().psm = tpsm;
    texture().swizzled = swizzle != 0;
}

// Only level 0 is sampled; the others are not kept.
void sceGuTexImage(int mipmap, int width, int height, int tbw, const void* tbp) {
    if (mipmap != 0) return;
    texture().width = width;
    texture().height = height;
    texture().bufferWidth = tbw;
    texture().pixels = static_cast<const uint8_t*>(tbp);
}

void sceGuTexScale(float u, float v) {
    texture().scaleU = u;
    texture().scaleV = v;
}

void sceGuTexOffset(float u, float v) {
    texture().offsetU = u;
    texture().offsetV = v;
}

void sceGuTexFilter(int min, int mag) {
    texture().minFilter = min;
    texture().magFilter = mag;
}
