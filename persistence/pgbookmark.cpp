#include "pgbookmark.h"

#include <pspdebug.h>
#include <stdio.h>
#include <string.h>
#include <tinyxml.h>

#include "fzscreen.h"
#include "pgfilereplace.h"
#include "pgkeptfile.h"
#include "pgpath.h"

namespace {

// The in-memory copy of bookmark.xml: null until first use, then kept for the whole run.
TiXmlDocument* doc = nullptr;
// False when the file found at first use may not be replaced: nothing is written this run.
bool usable = true;

const int kFileVersion = 2;
const size_t kPathCompareLength = 1024;

void formPath(char* path, size_t size) { snprintf(path, size, "%s/%s", FZScreen::basePath(), "bookmark.xml"); }

}  // namespace

void PGBookmarksManager::loadXML() {
    delete doc;
    doc = new TiXmlDocument();
    usable = true;
    char path[1024];
    formPath(path, sizeof(path));
    std::string content, why;
    KeptFile state = readKeptFile(path, content, why);
    if (state == KeptFile::missing) {
        clearXML();
        return;
    }
    if (state == KeptFile::unusable) {
        // Not ours to replace: this run keeps its bookmarks in memory only.
        pspDebugScreenPrintf("WARNING: cannot use %s (%s), bookmarks are not saved\n", path, why.c_str());
        usable = false;
        clearXML();
        return;
    }
    std::string error;
    if (!parseKeptXml(content, *doc, error)) {
        replaceUnreadable(path, content);
        return;
    }
    TiXmlElement* root = doc->FirstChildElement("bookmarks");
    if (!root) {
        pspDebugScreenPrintf("WARNING: corrupted bookmarks file\n");
        replaceUnreadable(path, content);
        return;
    }
    int version = 0;
    root->QueryIntAttribute("version", &version);
    if (version < kFileVersion) {
        pspDebugScreenPrintf("WARNING: bookmarks file version too old\n");
        replaceUnreadable(path, content);
    }
}

void PGBookmarksManager::replaceUnreadable(const char* path, const std::string& content) {
    // The old content is kept beside the new store; a copy that cannot be written leaves the
    // file as it is and this run without saved bookmarks.
    if (!keepBadCopy(path, content)) usable = false;
    clearXML();
}

void PGBookmarksManager::clearXML() {
    delete doc;
    doc = new TiXmlDocument();
    TiXmlElement* root = new TiXmlElement("bookmarks");
    root->SetAttribute("version", kFileVersion);
    doc->LinkEndChild(root);
    saveXML();
}

void PGBookmarksManager::saveXML() {
    if (!usable) return;
    char path[1024];
    formPath(path, sizeof(path));
    // A failed write leaves the old file whole; memory keeps the change and the next
    // successful write brings the file up to date.
    replaceFileWhole(path, [](FILE* f) { return doc->SaveFile(f); });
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

void PGBookmarksManager::addBookmarkProto(TiXmlElement* file, PGBookmark& b) {
    TiXmlElement* record = new TiXmlElement(b.lastView ? "lastview" : "bookmark");
    record->SetAttribute("title", b.title);
    record->SetAttribute("page", b.page);
    record->SetAttribute("createdon", b.createdOn);
    for (const auto& entry : b.viewData) {
        TiXmlElement* data = new TiXmlElement("viewdata");
        data->SetAttribute("key", entry.first);
        data->SetAttribute("value", entry.second);
        record->LinkEndChild(data);
    }
    file->LinkEndChild(record);
}

void PGBookmarksManager::loadBookmark(TiXmlElement* record, PGBookmark& b) {
    if (strcmp(record->Value(), "lastview") == 0) b.lastView = true;
    const char* title = record->Attribute("title");
    b.title = title ? title : "";
    const char* createdOn = record->Attribute("createdon");
    b.createdOn = createdOn ? createdOn : "";
    b.page = 0;
    record->QueryIntAttribute("page", &b.page);
    for (TiXmlElement* e = record->FirstChildElement("viewdata"); e; e = e->NextSiblingElement("viewdata")) {
        const char* key = e->Attribute("key");
        int value = 0;
        e->QueryIntAttribute("value", &value);
        // emplace keeps an entry already there, so the first occurrence of a key wins.
        b.viewData.emplace(key ? key : "", value);
    }
}

void PGBookmarksManager::clear() { clearXML(); }

void PGBookmarksManager::addBookmark(std::string& filename, PGBookmark& b) {
    if (!doc) loadXML();
    TiXmlElement* file = loadOrAddFileNode(filename);
    if (b.lastView) {
        TiXmlElement* old;
        while ((old = file->FirstChildElement("lastview")) != nullptr) file->RemoveChild(old);
    }
    addBookmarkProto(file, b);
    saveXML();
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

void PGBookmarksManager::setBookmarks(std::string& filename, std::vector<PGBookmark>& v) {
    if (!doc) loadXML();
    TiXmlElement* file = loadOrAddFileNode(filename);
    PGBookmark lastView;
    TiXmlElement* lastViewNode = file->FirstChildElement("lastview");
    bool hadLastView = lastViewNode != nullptr;
    if (hadLastView) loadBookmark(lastViewNode, lastView);
    file->Clear();
    if (hadLastView) addBookmarkProto(file, lastView);
    for (PGBookmark& b : v) addBookmarkProto(file, b);
    saveXML();
}

void PGBookmarksManager::unload() {
    delete doc;
    doc = nullptr;
}
