// The modal layer in which the user walks the memory stick's folders and picks a file.
#ifndef PAGREL_CHOOSERS_PGFILECHOOSER_H
#define PAGREL_CHOOSERS_PGFILECHOOSER_H

#include <string>
#include <vector>

#include "fzscreen.h"
#include "pglayer.h"

class PGFileChooser : public PGLayer {
public:
    // Lists the folder of the lastFolder option; `command` is what update returns when a
    // regular file is confirmed. Never null.
    static PGFileChooser* create(std::string& title, int command);

    int update(unsigned int buttons) override;
    void render() override;

    // The chosen file: the folder shown, '/', and the selected entry's name.
    void getFullPath(std::string& out);
    void getCurrentDirent(FZDirent& out);

    // Reads `path` again; falls back to the base folder when it cannot be opened.
    void updateDirFiles();

    const std::string& getPath() const { return path; }
    const std::vector<FZDirent>& getDirFiles() const { return dirFiles; }
    // What render shows: one menu row per entry of getDirFiles, in the same order.
    const std::vector<PGMenuItem>& getRows() const { return rows; }

protected:
    PGFileChooser(std::string& title, int command);
    // Saves the preferences, so that the next chooser and the next start open where this one was.
    ~PGFileChooser() override;

private:
    std::string path;
    std::string title;
    int command;
    std::vector<FZDirent> dirFiles;

    // The rows of dirFiles, rebuilt with every listing so that drawing allocates nothing.
    std::vector<PGMenuItem> rows;
    std::string triangleLabel;
};

#endif
