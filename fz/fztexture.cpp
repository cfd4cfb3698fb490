/*
 * Turns a checked image into a texture and hands its pixels, palette and sampling settings to the
 * graphics processor. createFromImage runs initFromImage, which tests the sides and then the
 * format before it touches the image. The size, psm and componentMode stored there are what
 * bindForDisplay later sends, so drawing needs no further checks.
 */
#include "fztexture.h"

#include <pspgu.h>

#include "fzimage.h"
#include "fzscreen.h"

bool validatePow2(unsigned value, unsigned count) {
    // The bound of 32 keeps the shift within the width of unsigned. Zero matches no power and
    // fails; a count of 10 accepts 512 but not 1024.
    for (unsigned k = 0; k < count && k < 32; ++k) {
        if (value == 1u << k) return true;
    }
    return false;
}

FZTexture::FZTexture()
    : width(0), height(0), envMode(0), minFilter(0), magFilter(0), psm(GU_PSM_T8),
      componentMode(GU_TCC_RGBA), image(nullptr) {}

FZTexture::~FZTexture() {
    if (image) image->release();
}

bool FZTexture::validateFormat(FZImage* img) {
    psm = GU_PSM_T8;
    componentMode = GU_TCC_RGBA;
    switch (img->getFormat()) {
        case FZImage::rgba32:
            psm = GU_PSM_8888;
            componentMode = GU_TCC_RGBA;
            return true;
        case FZImage::rgb32:
            psm = GU_PSM_8888;
            componentMode = GU_TCC_RGB;
            return true;
        case FZImage::indexed8:
            psm = GU_PSM_T8;
            componentMode = GU_TCC_RGBA;
            return true;
        default:
            // rgb24 has no pixel format the processor samples as colour: a texture of it would
            // show its bytes as palette indices.
            return false;
    }
}

bool FZTexture::initFromImage(FZTexture* texture, FZImage* img, bool) {
    unsigned w, h;
    img->getDimensions(w, h);
    if (!validatePow2(w, 10) || !validatePow2(h, 10)) return false;
    // The processor reads swizzled textures in whole 16-byte by 8-row blocks; a smaller image
    // would be read past its end.
    if ((w * img->getBytesPerPixel()) % 16 != 0 || h % 8 != 0) return false;
    texture->width = w;
    texture->height = h;
    if (!texture->validateFormat(img)) return false;
    // Taken only after every check has passed, so a refused image keeps its reference count and
    // pixel order, and the destructor finds a null image.
    img->retain();
    img->swizzle(16, 8);
    texture->image = img;
    return true;
}

FZTexture* FZTexture::createFromImage(FZImage* img, bool flag) {
    if (!img) return nullptr;
    FZTexture* texture = new FZTexture();
    if (!initFromImage(texture, img, flag)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

void FZTexture::bindForDisplay() {
    int entries = image->getCLUTSize();
    if (entries > 0) {
        // The third argument is a bit mask on the index, so 256 entries give 255.
        sceGuClutMode(GU_PSM_8888, 0, entries - 1, 0);
        // The palette is loaded in blocks of 8 entries: 256 entries make 32 blocks.
        sceGuClutLoad(entries / 8, image->getCLUT());
    }
    sceGuTexFunc(envMode, componentMode);
    // GU_TRUE declares the pixels swizzled, matching the swizzle done in initFromImage.
    sceGuTexMode(psm, 0, 0, GU_TRUE);
    sceGuTexImage(0, width, height, width, image->getData());
    sceGuTexScale(1.0f, 1.0f);
    sceGuTexOffset(0.0f, 0.0f);
    sceGuTexFilter(minFilter, magFilter);
    FZScreen::setBoundTexture(this);
}

void FZTexture::bind() {
    FZScreen::setBoundTexture(this);
}
