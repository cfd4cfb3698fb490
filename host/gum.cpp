// Projection, view and model matrices. Like the handheld's library, every operation multiplies
// the current matrix on the right, so the operation given last acts on a vertex first.
#include <math.h>
#include <string.h>

#include "gpu.h"
#include "pspgu.h"
#include "pspgum.h"

namespace host {
namespace gpu {

namespace {

struct Matrix {
    float m[4][4];  // m[row][column], applied to column vectors
};

Matrix matrices[3];
int mode = GU_PROJECTION;

Matrix identity() {
    Matrix out;
    memset(&out, 0, sizeof out);
    for (int i = 0; i < 4; i++) out.m[i][i] = 1;
    return out;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

Matrix& currentMatrix() { return matrices[mode]; }

void postMultiply(const Matrix& by) { currentMatrix() = multiply(currentMatrix(), by); }

}  // namespace

void resetMatrices() {
    for (Matrix& m : matrices) m = identity();
    mode = GU_PROJECTION;
}

void combinedMatrix(float out[4][4]) {
    Matrix all = multiply(multiply(matrices[GU_PROJECTION], matrices[GU_VIEW]), matrices[GU_MODEL]);
    memcpy(out, all.m, sizeof all.m);
}

}  // namespace gpu
}  // namespace host

using host::gpu::Matrix;

// Modes other than the three matrices are ignored.
void sceGumMatrixMode(int mode) {
    if (mode >= GU_PROJECTION && mode <= GU_MODEL) host::gpu::mode = mode;
}

void sceGumLoadIdentity(void) { host::gpu::currentMatrix() = host::gpu::identity(); }

// Maps left..right to -1..1, bottom..top to -1..1 and near..far to 1..-1. An empty range
// leaves the matrix as it was.
void sceGumOrtho(float left, float right, float bottom, float top, float near, float far) {
    if (right == left || top == bottom || far == near) return;
    Matrix o = host::gpu::identity();
    o.m[0][0] = 2 / (right - left);
    o.m[0][3] = -(right + left) / (right - left);
    o.m[1][1] = 2 / (top - bottom);
    o.m[1][3] = -(top + bottom) / (top - bottom);
    o.m[2][2] = -2 / (far - near);
    o.m[2][3] = -(far + near) / (far - near);
    host::gpu::postMultiply(o);
}

void sceGumTranslate(const ScePspFVector3* v) {
    if (!v) return;
    Matrix t = host::gpu::identity();
    t.m[0][3] = v->x;
    t.m[1][3] = v->y;
    t.m[2][3] = v->z;
    host::gpu::postMultiply(t);
}

void sceGumRotateZ(float angle) {
    Matrix r = host::gpu::identity();
    float c = cosf(angle), s = sinf(angle);
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    host::gpu::postMultiply(r);
}

// The matrices are read when a draw executes, so this is the plain drawing command.
void sceGumDrawArray(int prim, int vtype, int count, const void*, const void* vertices) {
    host::gpu::drawArray(prim, vtype, count, vertices);
}
