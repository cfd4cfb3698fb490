// bookmark.xml: whatever a file holds, the store loads it, lists the documents read before,
// takes a bookmark with a title and a path from the input, saves, and after a reload every
// record it read before is still there, and the new one after the document's own.
#include <tinyxml.h>

#include <vector>

#include "fuzzsupport.h"
#include "pgbookmark.h"
#include "pgkeptfile.h"
#include "pgpath.h"

namespace {

struct Document {
    bool hasLastView = false;
    PGBookmark lastView;
    std::vector<PGBookmark> bookmarks;
};

bool same(const PGBookmark& a, const PGBookmark& b) {
    return a.title == b.title && a.page == b.page && a.createdOn == b.createdOn && a.lastView == b.lastView &&
           a.viewData == b.viewData;
}

bool same(const Document& a, const Document& b) {
    if (a.hasLastView != b.hasLastView || a.bookmarks.size() != b.bookmarks.size()) return false;
    if (a.hasLastView && !same(a.lastView, b.lastView)) return false;
    for (size_t i = 0; i < a.bookmarks.size(); ++i)
        if (!same(a.bookmarks[i], b.bookmarks[i])) return false;
    return true;
}

Document read(std::string name) {
    Document d;
    d.hasLastView = PGBookmarksManager::getLastView(name, d.lastView);
    PGBookmarksManager::getBookmarks(name, d.bookmarks);
    return d;
}

// No file name or title holds a zero byte.
std::string withoutZeros(std::string s) {
    std::string out;
    for (char c : s)
        if (c) out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzBaseFolder();
    FuzzInput in(data, size);
    size_t titleLength = in.byte() % 48;
    size_t pathLength = in.byte() % 48;
    int page = static_cast<int>(in.byte()) - 8;
    std::string title = withoutZeros(in.bytes(titleLength));
    std::string path = withoutZeros(in.bytes(pathLength));
    std::string file = in.bytes(in.left());
    fuzzFile("bookmark.xml", reinterpret_cast<const uint8_t*>(file.data()), file.size());

    // The documents the file names, as an outside reader of it sees them.
    std::vector<std::string> names;
    TiXmlDocument outside;
    std::string error;
    if (parseKeptXml(file, outside, error) && outside.FirstChildElement("bookmarks")) {
        for (TiXmlElement* e = outside.FirstChildElement("bookmarks")->FirstChildElement("file"); e && names.size() < 8;
             e = e->NextSiblingElement("file")) {
            const char* name = e->Attribute("filename");
            if (name && collapseSlashes(name) != collapseSlashes(path)) names.push_back(name);
        }
    }

    PGBookmarksManager::unload();
    // The main menu's list, read first as at a start: at most what was asked, a document once,
    // each with the last view its path finds.
    std::vector<PGRecentDocument> recent;
    PGBookmarksManager::getRecentDocuments(recent, 10);
    FUZZ_CHECK(recent.size() <= 10);
    for (size_t i = 0; i < recent.size(); ++i) {
        FUZZ_CHECK(!recent[i].filename.empty());
        FUZZ_CHECK(recent[i].percent >= -1 && recent[i].percent <= 100);
        for (size_t j = 0; j < i; ++j) FUZZ_CHECK(collapseSlashes(recent[j].filename) != collapseSlashes(recent[i].filename));
        PGBookmark stored;
        FUZZ_CHECK(PGBookmarksManager::getLastView(recent[i].filename, stored));
        FUZZ_CHECK(stored.title == recent[i].title && stored.percent == recent[i].percent);
    }
    Document before = read(path);
    std::vector<Document> others;
    for (const std::string& n : names) others.push_back(read(n));

    PGBookmark b;
    b.title = title;
    b.page = page;
    b.createdOn = title + path;
    b.viewData["page"] = page;
    b.viewData[path] = -page;
    PGBookmarksManager::addBookmark(path, b);

    PGBookmarksManager::unload();
    Document after = read(path);
    before.bookmarks.push_back(b);
    FUZZ_CHECK(same(before, after));
    for (size_t i = 0; i < names.size(); ++i) FUZZ_CHECK(same(others[i], read(names[i])));
    PGBookmarksManager::unload();
    return 0;
}
