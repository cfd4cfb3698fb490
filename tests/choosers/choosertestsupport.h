// A base folder of its own for the test process, the working folder and the controller.
#ifndef PAGREL_TESTS_CHOOSERTESTSUPPORT_H
#define PAGREL_TESTS_CHOOSERTESTSUPPORT_H

#include <string>

#include "tempfolder.h"

// The base folder the program sees, set through FZScreen::open on first call.
const std::string& baseFolder();

// Runs in `folder` until destroyed, then back where it was.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder);
    ~WorkingFolder();

private:
    std::string previous;
};

// One controller sample with these buttons held (FZScreen masks), nub centred.
void sample(unsigned buttons);

#endif
