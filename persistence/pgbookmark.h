// Named positions and the last view of every document, kept in bookmark.xml in the base folder.
#ifndef PAGREL_PERSISTENCE_PGBOOKMARK_H
#define PAGREL_PERSISTENCE_PGBOOKMARK_H

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

struct PGBookmark {
    std::string title;
    int page;
    // When the record was made: an ISO 8601 local date and time ("2024-03-09T14:05:00"), or what
    // an older file holds.
    std::string createdOn;
    // How far the document had been read, 0..100; -1 when not known (records of older files).
    int percent;
    bool lastView;
    // The view's own description of its position; the store does not interpret it.
    std::map<std::string, int> viewData;

    PGBookmark() : page(0), percent(-1), lastView(false) {}
};

// A document read before, as the main menu lists it.
struct PGRecentDocument {
    std::string filename;
    std::string title;  // as its last view holds it; may be empty
    int percent;        // how far it was read, 0..100; -1 when not known
};

// The whole store is one XML tree, read from the file on first use and written back whole
// after every change. Documents are told apart by their path, byte for byte.
//
// The store stays within bounds it can always load beside a document: past kMaxLastViews last
// views, or past kMaxStoreBytes written, the oldest last views go first (those of the
// documents least recently left); the bookmarks the user made are never dropped. A file larger
// than kMaxReadBytes (no store the program writes, but an older one or another tool's) is
// kept aside as bookmark.xml.bad unread, as an unreadable one is, and the store starts empty.
//
// The operations that change the store return false when it could not be saved (a full or
// read-only stick): memory then holds again what the file holds, so what a list shows is what
// was stored.
class PGBookmarksManager {
public:
    static constexpr int kMaxLastViews = 500;
    static constexpr size_t kMaxStoreBytes = 512 * 1024;
    static constexpr size_t kMaxReadBytes = 1024 * 1024;
    // Titles are kept for a record, never shown from it: a longer one is cut.
    static constexpr size_t kMaxTitleBytes = 256;

    static bool clear();
    // A last view that is already the store's newest, with the same place, title, page and
    // percentage, is not written again.
    static bool addBookmark(std::string& filename, PGBookmark& b);
    static bool getLastView(std::string& filename, PGBookmark& b);
    static void getBookmarks(std::string& filename, std::vector<PGBookmark>& v);
    static bool setBookmarks(std::string& filename, std::vector<PGBookmark>& v);
    // Appends the documents with a last view, the one left last first, at most `most` of them
    // (the store keeps documents in the order they were last left), each once however an older
    // store spelled its path. Reading writes nothing, not even the empty store of a first start.
    static void getRecentDocuments(std::vector<PGRecentDocument>& out, size_t most);
    // Forgets the store in memory, so that the next operation reads the file again as at a
    // fresh start.
    static void unload();
    // The bytes of the store as last printed (what a save writes; a save needs the heap for a
    // few times that), 0 before the store is read.
    static size_t storeBytes();

private:
    PGBookmarksManager();

    // Reads the file; `writeReset` writes the empty store that replaces a missing or unreadable
    // one at once.
    static void loadXML(bool writeReset = true);
    static void replaceUnreadable(const char* path, bool writeReset);
    static void clearXML(bool write = true);
    // `keep`, the record just stored, is never dropped to fit the bounds.
    static bool saveXML(const TiXmlElement* keep = nullptr);
    // Saves, or else reads the file back, so that memory holds what was stored.
    static bool commit(const TiXmlElement* keep = nullptr);
    // Drops what the bounds ask (see above) and prints the store; false when it cannot fit.
    static bool fitToBounds(std::string& printed, const TiXmlElement* keep = nullptr);
    static TiXmlElement* fileNode(std::string& filename);
    static TiXmlElement* loadOrAddFileNode(std::string& filename);
    static TiXmlElement* addBookmarkProto(TiXmlElement* file, PGBookmark& b);
    static void loadBookmark(TiXmlElement* record, PGBookmark& b);
    // The record already says what `b` would, its creation time aside (which a last view
    // written again would only move on).
    static bool holdsTheSame(TiXmlElement* record, const PGBookmark& b);
};

#endif
