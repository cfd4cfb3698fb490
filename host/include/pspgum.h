// Matrix stack of the handheld's graphics library (desktop stand-in).
#ifndef PAGREL_HOST_PSPGUM_H
#define PAGREL_HOST_PSPGUM_H

#include "psptypes.h"

#define GU_PROJECTION 0
#define GU_VIEW 1
#define GU_MODEL 2

#ifdef __cplusplus
extern "C" {
#endif

void sceGumMatrixMode(int mode);
void sceGumLoadIdentity(void);
void sceGumOrtho(float left, float right, float bottom, float top, float near, float far);
void sceGumTranslate(const ScePspFVector3* v);
void sceGumRotateZ(float angle);
// Draws through projection × view × model and the viewport; texture coordinates are
// normalised (0..1 across the bound texture).
void sceGumDrawArray(int primitive, int vertexFormat, int count, const void* indices, const void* vertices);

#ifdef __cplusplus
}
#endif

#endif
