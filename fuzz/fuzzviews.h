// What the targets of the document views share: the toolkit loaded once on the headless screen,
// and a frame drawn as the main loop draws one.
#ifndef PAGREL_FUZZ_FUZZVIEWS_H
#define PAGREL_FUZZ_FUZZVIEWS_H

#include "fuzzsupport.h"
#include "fzscreen.h"
#include "pgdocument.h"
#include "pglayer.h"

// The base folder, then the toolkit's images and fonts, once per process.
inline void fuzzLoadToolkit() {
    static bool loaded = false;
    if (!loaded) {
        fuzzBaseFolder();
        PGLayer::load();
        loaded = true;
    }
}

inline void fuzzDrawFrame(PGDocument* view) {
    FZScreen::startDirectList();
    view->renderContent();
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
}

#endif
