// Temporary folders for tests, and the program's base folder for a whole test process.
#ifndef PAGREL_TESTS_TEMPFOLDER_H
#define PAGREL_TESTS_TEMPFOLDER_H

#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it on
// destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return dir; }
    std::string at(const std::string& relative) const { return dir + "/" + relative; }
    // Makes the folder and any missing parents.
    void folder(const std::string& relative) const;
    // Writes the file and returns its path.
    std::string file(const std::string& relative, const std::string& content = "") const;

private:
    std::string dir;
};

// On first call, opens the screen as a program whose file lies in a temporary folder of its
// own, and returns that folder: the base folder where the program keeps its log, preferences
// and bookmarks. Removed when the process exits.
const std::string& testBaseFolder();

#endif
