// Drawing through projection, view and model matrices and the viewport: the program's 2D
// projection with its four screen rotations.
#include <math.h>

#include <vector>

#include "gpu_fixture.h"
#include "pspgum.h"

namespace {

const int kTexW = 16, kTexH = 8;
const int kMatrixFormat = GU_TEXTURE_32BITF | GU_VERTEX_32BITF;

uint32_t texel(int x, int y) { return 0xff000000u | uint32_t(y) << 12 | uint32_t(x) << 4 | 1; }

void matricesFor2D(int rotation) {
    sceGumMatrixMode(GU_PROJECTION);
    sceGumLoadIdentity();
    sceGumOrtho(0, 480, 272, 0, 0, 1);
    sceGumMatrixMode(GU_VIEW);
    sceGumLoadIdentity();
    sceGumMatrixMode(GU_MODEL);
    sceGumLoadIdentity();
    const ScePspFVector3 moves[4] = {{0, 0, 0}, {480, 0, 0}, {480, 272, 0}, {0, 272, 0}};
    const float angles[4] = {0, 1.5707965f, 3.141593f, 4.7123895f};
    if (rotation == 0) return;
    sceGumTranslate(&moves[rotation]);
    sceGumRotateZ(angles[rotation]);
}

// The model point seen at the centre of screen pixel (x, y).
void modelPointAt(int rotation, int x, int y, double& mx, double& my) {
    double sx = x + 0.5, sy = y + 0.5;
    switch (rotation) {
    case 1: mx = sy; my = 480 - sx; break;  // (x, y) lands at (480 - y, x)
    case 2: mx = 480 - sx; my = 272 - sy; break;
    case 3: mx = 272 - sy; my = sx; break;  // (x, y) lands at (y, 272 - x)
    default: mx = sx; my = sy;
    }
}

class MatrixTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        for (int y = 0; y < kTexH; y++)
            for (int x = 0; x < kTexW; x++) texels[y * kTexW + x] = texel(x, y);
        bindTexture(GU_PSM_8888, kTexW, kTexH, texels, false);
    }

    // The whole texture on a model-space rectangle at (ox, oy), as two triangles.
    static void quad(float ox, float oy, bool gum) {
        float x1 = ox + kTexW, y1 = oy + kTexH;
        std::vector<TexVertex> v = {{0, 0, ox, oy, 0}, {1, 0, x1, oy, 0}, {0, 1, ox, y1, 0},
                                    {1, 0, x1, oy, 0}, {1, 1, x1, y1, 0}, {0, 1, ox, y1, 0}};
        void* memory = sceGuGetMemory(int(v.size() * sizeof(TexVertex)));
        memcpy(memory, v.data(), v.size() * sizeof(TexVertex));
        if (gum)
            sceGumDrawArray(GU_TRIANGLES, kMatrixFormat, int(v.size()), nullptr, memory);
        else
            sceGuDrawArray(GU_TRIANGLES, kMatrixFormat, int(v.size()), nullptr, memory);
    }

    uint32_t texels[kTexW * kTexH];
};

TEST_F(MatrixTest, RotationsPlaceTheModelOnScreen) {
    for (int rotation = 0; rotation < 4; rotation++) {
        bool turned = rotation % 2 == 1;
        int modelW = turned ? 272 : 480, modelH = turned ? 480 : 272;
        // At the model origin and at the far corner, e.g. (272, 480) for a quarter turn.
        const float origins[2][2] = {{0, 0}, {float(modelW - kTexW), float(modelH - kTexH)}};
        for (const auto& origin : origins) {
            sceGuClear(GU_COLOR_BUFFER_BIT);
            matricesFor2D(rotation);
            quad(origin[0], origin[1], rotation % 2 == 0);
            int shown = 0;
            for (int y = 0; y < 272; y++)
                for (int x = 0; x < 480; x++) {
                    double mx, my;
                    modelPointAt(rotation, x, y, mx, my);
                    int tx = int(floor(mx - origin[0])), ty = int(floor(my - origin[1]));
                    bool inside = tx >= 0 && tx < kTexW && ty >= 0 && ty < kTexH;
                    shown += inside;
                    ASSERT_EQ(pixel(x, y), inside ? texel(tx, ty) : 0xff000000u)
                        << "rotation " << rotation << " origin " << origin[0] << "," << origin[1]
                        << " at " << x << "," << y;
                }
            EXPECT_EQ(shown, kTexW * kTexH);
        }
    }
}

TEST_F(MatrixTest, LandingPointsOfAQuarterTurn) {
    matricesFor2D(1);
    // Model (0, 0) is screen (480, 0): the texture's first texel lands left of it, top row.
    quad(0, 0, true);
    EXPECT_EQ(pixel(479, 0), texel(0, 0));
    // Model (272, 480) is screen (0, 272): the last texel lands in the bottom-left pixel.
    quad(272 - kTexW, 480 - kTexH, true);
    EXPECT_EQ(pixel(0, 271), texel(kTexW - 1, kTexH - 1));
}

TEST_F(MatrixTest, TextureScaleAndOffsetApplyToNormalisedCoordinates) {
    matricesFor2D(0);
    sceGuTexScale(0.5f, 1);
    sceGuTexOffset(0.25f, 0);
    quad(0, 0, true);
    for (int x = 0; x < kTexW; x++) EXPECT_EQ(pixel(x, 3), texel(4 + x / 2, 3)) << x;
}

}  // namespace
