// A short message in a box over whatever lies beneath; the back button closes it.
#ifndef PAGREL_UI_PGPOPUP_H
#define PAGREL_UI_PGPOPUP_H

#include <string>

#include "pglayer.h"

class PGPopup : public PGLayer {
public:
    enum { kNone = 0, kWarning = 1, kError = 2, kInfo = 3 };

    static PGPopup* create(int mode, std::string text);

    int update(unsigned int buttons) override;
    void render() override;

protected:
    PGPopup(int mode, const std::string& text);
    ~PGPopup() override;

private:
    int mode;
    std::string text;
};

#endif
