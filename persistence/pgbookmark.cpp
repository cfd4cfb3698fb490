#include "pgbookmark.h"

#include <pspdebug.h>
#include <stdio.h>
#include <string.h>
#include <tinyxml.h>

#include <algorithm>

#include "fzscreen.h"
#include "pgfilereplace.h"
#include "pgkeptfile.h"
#include "pgpath.h"

namespace {

// The in-memory copy of bookmark.xml: null until first use, then kept for the whole run.
TiXmlDocument* doc = nullptr;
// False when the file found at first use may not be replaced: nothing is written this run.
bool usable = true;
// The size of the store as last printed.
size_t printedBytes = 0;

const int kFileVersion = 2;
const size_t kPathCompareLength = 1024;

void formPath(char* path, size_t size) { snprintf(path, size, "%s/%s", FZScreen::basePath(), "bookmark.xml"); }

}  // namespace

void PGBookmarksManager::loadXML(bool writeReset) {
    delete doc;
    doc = new TiXmlDocument();
    usable = true;
    char path[1024];
    formPath(path, sizeof(path));
    std::string why;
    KeptFile state = readKeptXml(path, kMaxReadBytes, *doc, why);
    if (state == KeptFile::missing) {
        clearXML(writeReset);
        return;
    }
    if (state == KeptFile::unusable) {
        // Not ours to replace: nothing is saved this run.
        pspDebugScreenPrintf("WARNING: cannot use %s (%s), bookmarks are not saved\n", path, why.c_str());
        usable = false;
        clearXML(false);
        return;
    }
    if (state == KeptFile::unreadable) {
        replaceUnreadable(path, writeReset);
        return;
    }
    TiXmlElement* root = doc->FirstChildElement("bookmarks");
    if (!root) {
        pspDebugScreenPrintf("WARNING: corrupted bookmarks file\n");
        replaceUnreadable(path, writeReset);
        return;
    }
    int version = 0;
    root->QueryIntAttribute("version", &version);
    if (version < kFileVersion) {
        pspDebugScreenPrintf("WARNING: bookmarks file version too old\n");
        replaceUnreadable(path, writeReset);
        return;
    }
    // An older store past the bounds shrinks in memory now; the file follows at the next save.
    std::string printed;
    fitToBounds(printed);
}

void PGBookmarksManager::replaceUnreadable(const char* path, bool writeReset) {
    // The old file is kept beside the new store; one that cannot be kept stays as it is, and
    // this run saves no bookmarks.
    if (!keepAsBad(path)) usable = false;
    clearXML(writeReset && usable);
}

void PGBookmarksManager::clearXML(bool write) {
    delete doc;
    doc = new TiXmlDocument();
    TiXmlElement* root = new TiXmlElement("bookmarks");
    root->SetAttribute("version", kFileVersion);
    doc->LinkEndChild(root);
    if (write) saveXML();
}

namespace {

size_t printedSize(const TiXmlNode* node) {
    TiXmlPrinter printer;
    node->Accept(&printer);
    return printer.Size();
}

bool hasElements(const TiXmlElement* e) { return e->FirstChildElement() != nullptr; }

int countLastViews(TiXmlElement* root) {
    int n = 0;
    for (TiXmlElement* f = root->FirstChildElement("file"); f; f = f->NextSiblingElement("file"))
        for (TiXmlElement* v = f->FirstChildElement("lastview"); v; v = v->NextSiblingElement("lastview")) ++n;
    return n;
}

// Drops last views oldest first: the one of the document first in the store that has one (never
// `keep`), and that document if it is left without records. The walk goes on from the document
// the last drop was in, so that dropping thousands from a large store costs one walk, not one per
// drop.
class LastViewDropper {
public:
    LastViewDropper(TiXmlElement* root, const TiXmlElement* keep)
        : root_(root), keep_(keep), next_(root ? root->FirstChildElement("file") : nullptr) {}

    // `freed` grows by at least what the printed store loses. False when no other document has a
    // last view.
    bool drop(size_t& freed) {
        for (; next_; next_ = next_->NextSiblingElement("file")) {
            TiXmlElement* v = next_->FirstChildElement("lastview");
            while (v && v == keep_) v = v->NextSiblingElement("lastview");
            if (!v) continue;
            // Printed alone it lacks the indentation it has in the store.
            freed += printedSize(v);
            next_->RemoveChild(v);
            if (!hasElements(next_)) {
                freed += printedSize(next_);
                TiXmlElement* gone = next_;
                next_ = next_->NextSiblingElement("file");
                root_->RemoveChild(gone);
            }
            return true;
        }
        return false;
    }

private:
    TiXmlElement* root_;
    const TiXmlElement* keep_;
    // The document the walk goes on from (it may hold another last view).
    TiXmlElement* next_;
};

}  // namespace

size_t PGBookmarksManager::storeBytes() {
    return printedBytes;
}

bool PGBookmarksManager::fitToBounds(std::string& printed, const TiXmlElement* keep) {
    TiXmlElement* root = doc->FirstChildElement();
    LastViewDropper dropper(root, keep);
    size_t freed = 0;
    if (root) {
        for (int excess = countLastViews(root) - kMaxLastViews; excess > 0 && dropper.drop(freed); --excess) {
        }
    }
    for (;;) {
        TiXmlPrinter printer;
        doc->Accept(&printer);
        printed = printer.Str();
        printedBytes = printed.size();
        if (printed.size() <= kMaxStoreBytes) return true;
        size_t over = printed.size() - kMaxStoreBytes;
        freed = 0;
        bool dropped = false;
        while (freed < over && dropper.drop(freed)) dropped = true;
        // The user's own bookmarks (and the record just stored) alone take more: they are not
        // dropped.
        if (!dropped) return false;
    }
}

bool PGBookmarksManager::saveXML(const TiXmlElement* keep) {
    if (!usable) return false;
    std::string printed;
    if (!fitToBounds(printed, keep)) return false;
    char path[1024];
    formPath(path, sizeof(path));
    return replaceFileWhole(path, printed);
}

bool PGBookmarksManager::commit(const TiXmlElement* keep) {
    if (saveXML(keep)) return true;
    // The change is undone by reading back what the file holds (the last store that was saved),
    // without writing anything.
    pspDebugScreenPrintf("WARNING: cannot save the bookmarks\n");
    loadXML(false);
    return false;
}

TiXmlElement* PGBookmarksManager::fileNode(std::string& filename) {
    TiXmlElement* root = doc->FirstChildElement();
    if (!root) return nullptr;
    for (TiXmlElement* e = root->FirstChildElement("file"); e; e = e->NextSiblingElement("file")) {
        const char* name = e->Attribute("filename");
        if (name && strncmp(name, filename.c_str(), kPathCompareLength) == 0) return e;
    }
    // Records written before paths were formed with single slashes ("ms0://PSP/a.pdf") still
    // belong to the document.
    std::string wanted = collapseSlashes(filename);
    for (TiXmlElement* e = root->FirstChildElement("file"); e; e = e->NextSiblingElement("file")) {
        const char* name = e->Attribute("filename");
        if (name && collapseSlashes(name) == wanted) return e;
    }
    return nullptr;
}

TiXmlElement* PGBookmarksManager::loadOrAddFileNode(std::string& filename) {
    TiXmlElement* file = fileNode(filename);
    if (file) return file;
    file = new TiXmlElement("file");
    file->SetAttribute("filename", filename);
    doc->FirstChildElement()->LinkEndChild(file);
    return file;
}

TiXmlElement* PGBookmarksManager::addBookmarkProto(TiXmlElement* file, PGBookmark& b) {
    TiXmlElement* record = new TiXmlElement(b.lastView ? "lastview" : "bookmark");
    record->SetAttribute("title", b.title.size() > kMaxTitleBytes ? b.title.substr(0, kMaxTitleBytes) : b.title);
    record->SetAttribute("page", b.page);
    record->SetAttribute("createdon", b.createdOn);
    if (b.percent >= 0) record->SetAttribute("percent", b.percent);
    for (const auto& entry : b.viewData) {
        TiXmlElement* data = new TiXmlElement("viewdata");
        data->SetAttribute("key", entry.first);
        data->SetAttribute("value", entry.second);
        record->LinkEndChild(data);
    }
    file->LinkEndChild(record);
    return record;
}

void PGBookmarksManager::loadBookmark(TiXmlElement* record, PGBookmark& b) {
    if (strcmp(record->Value(), "lastview") == 0) b.lastView = true;
    const char* title = record->Attribute("title");
    b.title = title ? title : "";
    const char* createdOn = record->Attribute("createdon");
    b.createdOn = createdOn ? createdOn : "";
    b.page = 0;
    record->QueryIntAttribute("page", &b.page);
    // Absent in records written before it was kept: not known.
    b.percent = -1;
    record->QueryIntAttribute("percent", &b.percent);
    if (b.percent < 0 || b.percent > 100) b.percent = -1;
    for (TiXmlElement* e = record->FirstChildElement("viewdata"); e; e = e->NextSiblingElement("viewdata")) {
        const char* key = e->Attribute("key");
        int value = 0;
        e->QueryIntAttribute("value", &value);
        // emplace keeps an entry already there, so the first occurrence of a key wins.
        b.viewData.emplace(key ? key : "", value);
    }
}

bool PGBookmarksManager::clear() {
    if (!doc) loadXML();
    clearXML(false);
    return commit();
}

bool PGBookmarksManager::holdsTheSame(TiXmlElement* record, const PGBookmark& b) {
    PGBookmark stored;
    loadBookmark(record, stored);
    std::string title = b.title.size() > kMaxTitleBytes ? b.title.substr(0, kMaxTitleBytes) : b.title;
    return stored.title == title && stored.page == b.page && stored.percent == b.percent &&
           stored.viewData == b.viewData;
}

bool PGBookmarksManager::addBookmark(std::string& filename, PGBookmark& b) {
    if (!doc) loadXML();
    if (b.lastView) {
        // Left again where it was, and no other document left since: the file stays as it is.
        TiXmlElement* file = fileNode(filename);
        TiXmlElement* stored = file ? file->FirstChildElement("lastview") : nullptr;
        if (stored && file == doc->FirstChildElement()->LastChild("file") && holdsTheSame(stored, b)) return true;
    }
    TiXmlElement* file = loadOrAddFileNode(filename);
    if (b.lastView) {
        TiXmlElement* old;
        while ((old = file->FirstChildElement("lastview")) != nullptr) file->RemoveChild(old);
        // The documents stand in the order they were last left, so the oldest last views are
        // the first ones.
        TiXmlNode* root = file->Parent();
        if (file != root->LastChild()) {
            TiXmlNode* moved = root->InsertEndChild(*file);
            root->RemoveChild(file);
            file = moved->ToElement();
        }
    }
    return commit(addBookmarkProto(file, b));
}

bool PGBookmarksManager::getLastView(std::string& filename, PGBookmark& b) {
    if (!doc) loadXML();
    TiXmlElement* file = fileNode(filename);
    if (!file) return false;
    TiXmlElement* lastView = file->FirstChildElement("lastview");
    if (!lastView) return false;
    loadBookmark(lastView, b);
    return true;
}

void PGBookmarksManager::getBookmarks(std::string& filename, std::vector<PGBookmark>& v) {
    if (!doc) loadXML();
    TiXmlElement* file = fileNode(filename);
    if (!file) return;
    for (TiXmlElement* e = file->FirstChildElement("bookmark"); e; e = e->NextSiblingElement("bookmark")) {
        PGBookmark b;
        loadBookmark(e, b);
        v.push_back(b);
    }
}

bool PGBookmarksManager::setBookmarks(std::string& filename, std::vector<PGBookmark>& v) {
    if (!doc) loadXML();
    TiXmlElement* file = loadOrAddFileNode(filename);
    PGBookmark lastView;
    TiXmlElement* lastViewNode = file->FirstChildElement("lastview");
    bool hadLastView = lastViewNode != nullptr;
    if (hadLastView) loadBookmark(lastViewNode, lastView);
    file->Clear();
    if (hadLastView) addBookmarkProto(file, lastView);
    for (PGBookmark& b : v) addBookmarkProto(file, b);
    return commit();
}

void PGBookmarksManager::getRecentDocuments(std::vector<PGRecentDocument>& out, size_t most) {
    // Read only: a first start with no store writes none.
    if (!doc) loadXML(false);
    TiXmlElement* root = doc->FirstChildElement();
    if (!root) return;
    // An older store may hold one document under two spellings of its path, or twice: it is
    // listed once, where it was left last, with the record opening it finds.
    std::vector<std::string> seen;
    size_t listed = 0;
    for (TiXmlNode* n = root->LastChild("file"); n && listed < most; n = n->PreviousSibling("file")) {
        TiXmlElement* file = n->ToElement();
        const char* name = file ? file->Attribute("filename") : nullptr;
        if (!name || !*name || !file->FirstChildElement("lastview")) continue;
        std::string path = collapseSlashes(name);
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        seen.push_back(path);
        std::string stored = name;
        TiXmlElement* owner = fileNode(stored);
        TiXmlElement* lastView = owner ? owner->FirstChildElement("lastview") : nullptr;
        if (!lastView) continue;
        PGBookmark b;
        loadBookmark(lastView, b);
        out.push_back(PGRecentDocument{stored, b.title, b.percent});
        ++listed;
    }
}

void PGBookmarksManager::unload() {
    delete doc;
    doc = nullptr;
}
