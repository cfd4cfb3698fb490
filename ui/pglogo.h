// The start screen, which is also the loading and the error screen. It is always the bottom
// layer when shown: it clears the frame and sets the drawing state for the layers above.
#ifndef PAGREL_UI_PGLOGO_H
#define PAGREL_UI_PGLOGO_H

#include "pglayer.h"

class PGLogo : public PGLayer {
public:
    static PGLogo* create();

    void setLoading(bool value) { loading = value; }
    void setError(bool value) { error = value; }
    // What the error state says; "Error: invalid or corrupted file" unless set.
    void setErrorText(const char* text) { errorText = text; }

    int update(unsigned int buttons) override;
    void render() override;

protected:
    PGLogo();
    ~PGLogo() override;

private:
    bool loading;
    bool error;
    const char* errorText;
};

#endif
