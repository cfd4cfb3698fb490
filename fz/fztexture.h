// A power-of-two texture over an FZImage whose pixels it swizzles and keeps.
#ifndef PAGREL_FZ_FZTEXTURE_H
#define PAGREL_FZ_FZTEXTURE_H

#include "fzrefcount.h"

class FZImage;

// True when value is 2^k for some k in 0..count-1.
bool validatePow2(unsigned value, unsigned count);

class FZTexture : public FZRefCounted {
public:
    // Null unless both sides are powers of two from 1 to 512 and the format can be sampled.
    // On success the texture holds its own reference to image, whose pixels are now swizzled.
    // The flag has no effect.
    static FZTexture* createFromImage(FZImage* image, bool flag);

    // 0 modulates the texture by the incoming colour, 3 replaces the colour by the texture.
    void texEnv(int mode) { envMode = mode; }
    // 0 nearest texel, 1 linear.
    void filter(int minFilter, int magFilter) {
        this->minFilter = minFilter;
        this->magFilter = magFilter;
    }

    // Sets the whole texture state of the graphics processor for the draws that follow.
    void bindForDisplay();
    // Only records this texture for the texture-coordinate conversion of FZScreen::drawArray.
    void bind();

    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }
    int getPsm() const { return psm; }
    int getComponentMode() const { return componentMode; }
    FZImage* getImage() const { return image; }

protected:
    FZTexture();
    ~FZTexture() override;

    static bool initFromImage(FZTexture* texture, FZImage* image, bool flag);
    bool validateFormat(FZImage* image);

    unsigned width;
    unsigned height;
    int envMode;
    int minFilter;
    int magFilter;
    int psm;
    int componentMode;
    FZImage* image;
};

#endif
