// A base folder of its own for the test process, temporary folder trees and the controller.
#ifndef PAGREL_TESTS_CHOOSERTESTSUPPORT_H
#define PAGREL_TESTS_CHOOSERTESTSUPPORT_H

#include <string>

// The base folder the program sees, set through FZScreen::open on first call.
const std::string& baseFolder();

// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class TempTree {
public:
    TempTree();
    ~TempTree();
    const std::string& root() const { return dir; }
    std::string at(const std::string& relative) const { return dir + "/" + relative; }
    void folder(const std::string& relative) const;
    void file(const std::string& relative, const std::string& content = "") const;

private:
    std::string dir;
};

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
