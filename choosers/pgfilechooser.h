// The modal layer in which the user walks the memory stick's folders and picks a file.
#ifndef PAGREL_CHOOSERS_PGFILECHOOSER_H
#define PAGREL_CHOOSERS_PGFILECHOOSER_H

#include <string>
#include <vector>

#include "fzscreen.h"
#include "pglayer.h"
#include "pguser.h"

class PGPopup;

class PGFileChooser : public PGLayer {
public:
    // The option of a folder a chooser opens in and keeps its place in: the documents'
    // lastFolder, or the fonts' lastFontFolder.
    typedef std::string PGUser::Options::*FolderOption;

    // Lists the folder of `folder`; `command` is what update returns when a regular file is
    // confirmed. Never null.
    static PGFileChooser* create(std::string& title, int command,
                                 FolderOption folder = &PGUser::Options::lastFolder);

    int update(unsigned int buttons) override;
    void render() override;

    // The chosen file: the folder shown, '/', and the selected entry's name.
    void getFullPath(std::string& out);
    void getCurrentDirent(FZDirent& out);

    // Reads `path` again; false when it cannot be opened (nor is a path the program takes),
    // and the listing is left as it was.
    bool updateDirFiles();

    const std::string& getPath() const { return path; }
    const std::vector<FZDirent>& getDirFiles() const { return dirFiles; }
    // What render shows: one menu row per entry of getDirFiles, in the same order.
    const std::vector<PGMenuItem>& getRows() const { return rows; }
    // What the popup over the list says went wrong, empty while there is none; the back button
    // closes it.
    const std::string& getPopupText() const { return popupText; }

protected:
    PGFileChooser(std::string& title, int command, FolderOption folder);
    // Saves the preferences, so that the next chooser and the next start open where this one was.
    ~PGFileChooser() override;

private:
    // Lists `folder` in place of the one shown, from its first row; null when it did, else what
    // the popup says went wrong (it cannot be opened, or its listing does not fit the heap), and
    // nothing changes.
    const char* list(const std::string& folder);
    // The chooser on `folder` with the one row that does nothing, when not even home can be
    // listed.
    void showNothing(const std::string& folder);
    // As list, but a folder that cannot be opened is said in a popup.
    void goTo(const std::string& folder);
    // To the folder that holds the one shown; one that cannot be opened is said, and the next
    // one up is tried, and at the top the base folder.
    void goUp();
    // Shows `text` in a popup over the list until the back button closes it.
    void tell(const char* text);

    std::string path;
    std::string title;
    int command;
    FolderOption folderOption;
    std::vector<FZDirent> dirFiles;
    // The folder shows nothing: its one row is "<Empty folder>".
    bool emptyFolder = false;

    // The rows of dirFiles, rebuilt with every listing so that drawing allocates nothing.
    std::vector<PGMenuItem> rows;
    std::string triangleLabel;
    PGPopup* popup;
    std::string popupText;
};

#endif
