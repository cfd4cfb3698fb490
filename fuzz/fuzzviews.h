// What the targets of the document views share: the toolkit loaded once on the headless screen,
// a frame drawn as the main loop draws one, and the documents' memory rule: memory running out
// (here the engine's budget) is a std::bad_alloc, which the factory turns into no view and the
// view base's frame into a view given up.
#ifndef PAGREL_FUZZ_FUZZVIEWS_H
#define PAGREL_FUZZ_FUZZVIEWS_H

#include <new>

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
    try {
        view->renderContent();
    } catch (...) {
        FZScreen::endAndDisplayList();
        throw;
    }
    FZScreen::endAndDisplayList();
    FZScreen::swapBuffers();
}

// A view opened as the factory opens one: null also when memory ran out.
template <class Open>
auto fuzzOpen(Open open) -> decltype(open()) {
    try {
        return open();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Steps on a view as the view base's frame takes them: memory running out gives the view up,
// and the steps end. False then.
template <class Steps>
bool fuzzFrames(PGDocument* view, Steps steps) {
    try {
        steps();
        return true;
    } catch (const std::bad_alloc&) {
        view->giveUp();
        return false;
    }
}

// Link mode on the screen shown, as the view base goes through it: the links gathered, each
// selected and described (a note's text read), the last followed; then a frame.
inline void fuzzLinks(PGDocument* view) {
    if (!view->hasLinks()) return;
    const int count = view->gatherLinks();
    FUZZ_CHECK(count >= 0);
    PGDocument::LinkAction action;
    for (int i = 0; i < count; ++i) {
        view->selectLink(i);
        view->describeLink(i, action);
        FUZZ_CHECK(action.kind != PGDocument::LinkAction::kNote || !action.text.empty());
    }
    if (count > 0) view->goToLink(count - 1);
    view->forgetLinks();
    view->updateContent();
    fuzzDrawFrame(view);
}

#endif
