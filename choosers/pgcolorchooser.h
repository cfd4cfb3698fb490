// The modal layer in which the user picks a colour on a hue bar and a saturation/value square.
#ifndef PAGREL_CHOOSERS_PGCOLORCHOOSER_H
#define PAGREL_CHOOSERS_PGCOLORCHOOSER_H

#include "pglayer.h"

class FZTexture;

// H in degrees, S and V in 0..1; R, G, B in 0..1.
void HSVtoRGB(float* r, float* g, float* b, float h, float s, float v);
// The same as 0xFFBBGGRR, each channel the component times 255 truncated.
int HSVtoRGBi(float h, float s, float v);

class PGColorChooser : public PGLayer {
public:
    // `color` is 0x..BBGGRR; `command` is what update returns when the user leaves. Never null.
    static PGColorChooser* create(int color, int command);

    int update(unsigned int buttons) override;
    void render() override;

    // The colour shown, with 0xFF in the top byte.
    int getColor() const { return color; }
    void recalcColor();

    int getHuePos() const { return huePos; }
    int getValuePos() const { return valuePos; }
    int getSaturationPos() const { return saturationPos; }
    bool isHueMode() const { return hueMode; }

protected:
    PGColorChooser(int color, int command);
    ~PGColorChooser() override;

private:
    void positionsFromColor(int rgb);
    void makeHueTexture();

    int color;
    int huePos;         // 0..144 from the top of the hue bar
    int valuePos;       // 0..144 from the left of the square: black to full brightness
    int saturationPos;  // 0..144 from the top of the square: full saturation to white
    FZTexture* hueTexture;
    bool hueMode;
    int command;
};

#endif
