// Named positions and the last view of every document, kept in bookmark.xml in the base folder.
#ifndef PAGREL_PERSISTENCE_PGBOOKMARK_H
#define PAGREL_PERSISTENCE_PGBOOKMARK_H

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

struct PGBookmark {
    std::string title;
    int page;
    std::string createdOn;
    bool lastView;
    // The view's own description of its position; the store does not interpret it.
    std::map<std::string, int> viewData;

    PGBookmark() : page(0), lastView(false) {}
};

// The whole store is one XML tree, read from the file on first use and written back whole
// after every change. Documents are told apart by their path, byte for byte.
class PGBookmarksManager {
public:
    static void clear();
    static void addBookmark(std::string& filename, PGBookmark& b);
    static bool getLastView(std::string& filename, PGBookmark& b);
    static void getBookmarks(std::string& filename, std::vector<PGBookmark>& v);
    static void setBookmarks(std::string& filename, std::vector<PGBookmark>& v);
    // Forgets the store in memory, so that the next operation reads the file again as at a
    // fresh start.
    static void unload();

private:
    PGBookmarksManager();

    static void loadXML();
    static void replaceUnreadable(const char* path, const std::string& content);
    static void clearXML();
    static void saveXML();
    static TiXmlElement* fileNode(std::string& filename);
    static TiXmlElement* loadOrAddFileNode(std::string& filename);
    static void addBookmarkProto(TiXmlElement* file, PGBookmark& b);
    static void loadBookmark(TiXmlElement* record, PGBookmark& b);
};

#endif
