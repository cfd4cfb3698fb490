// The bookmark store at large sizes: a store of up to thousands of documents, made from the
// input (how many, how many bookmarks each, titles and paths), then a run of changes. Whatever
// the sizes, the store loads (or a file past its bound is kept aside and it starts empty), every
// change that reports success leaves a file within the bounds, the user's bookmarks are never
// dropped, a change that fails leaves memory as the file is, and a reload reads what memory held.
#include <tinyxml.h>

#include <stdio.h>

#include <iterator>
#include <map>
#include <vector>

#include "fuzzsupport.h"
#include "pgbookmark.h"

namespace {

std::string pathOf(int document, const std::string& padding) {
    return "ms0:/books/" + padding + std::to_string(document) + ".pdf";
}

// No attribute the program writes holds a zero byte.
std::string withoutZeros(std::string s) {
    for (char& c : s)
        if (!c) c = 'z';
    return s;
}

int count(const std::string& text, const char* what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string readStore() {
    FILE* f = fopen((fuzzBaseFolder() + "/bookmark.xml").c_str(), "rb");
    std::string out;
    if (!f) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}

typedef std::map<std::string, std::vector<int>> Marks;

// The pages of the bookmarks of every document, as the file holds them.
Marks marksInFile() {
    std::string text = readStore();
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    Marks out;
    TiXmlElement* root = doc.FirstChildElement("bookmarks");
    if (!root) return out;
    for (TiXmlElement* f = root->FirstChildElement("file"); f; f = f->NextSiblingElement("file")) {
        const char* name = f->Attribute("filename");
        for (TiXmlElement* b = f->FirstChildElement("bookmark"); b; b = b->NextSiblingElement("bookmark")) {
            int page = 0;
            b->QueryIntAttribute("page", &page);
            out[name ? name : ""].push_back(page);
        }
    }
    return out;
}

std::vector<int> marksInMemory(const std::string& name) {
    std::string n = name;
    std::vector<PGBookmark> v;
    PGBookmarksManager::getBookmarks(n, v);
    std::vector<int> out;
    for (const PGBookmark& b : v) out.push_back(b.page);
    return out;
}

Marks withoutEmpty(Marks m) {
    for (auto it = m.begin(); it != m.end();) it = it->second.empty() ? m.erase(it) : std::next(it);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzBaseFolder();
    FuzzInput in(data, size);
    int documents = static_cast<int>((in.byte() << 8 | in.byte()) % 4000);
    int marksEach = static_cast<int>(in.byte() % 4);
    size_t titleLength = in.byte() * 2;
    std::string padding = withoutZeros(in.bytes(in.byte() % 64));
    std::string title = withoutZeros(in.bytes(in.byte() % 32));
    while (!title.empty() && title.size() < titleLength) title += title;
    if (title.size() > titleLength) title.resize(titleLength);

    // The store as an older program, or another tool, left it: no bounds.
    TiXmlDocument made;
    TiXmlElement* root = new TiXmlElement("bookmarks");
    root->SetAttribute("version", 2);
    made.LinkEndChild(root);
    for (int d = 0; d < documents; ++d) {
        TiXmlElement* file = new TiXmlElement("file");
        file->SetAttribute("filename", pathOf(d, padding));
        for (int m = 0; m < marksEach; ++m) {
            TiXmlElement* mark = new TiXmlElement("bookmark");
            mark->SetAttribute("title", title);
            mark->SetAttribute("page", m);
            file->LinkEndChild(mark);
        }
        TiXmlElement* last = new TiXmlElement("lastview");
        last->SetAttribute("title", title);
        last->SetAttribute("page", d);
        file->LinkEndChild(last);
        root->LinkEndChild(file);
    }
    TiXmlPrinter printer;
    made.Accept(&printer);
    const std::string& file = printer.Str();
    fuzzFile("bookmark.xml", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    remove((fuzzBaseFolder() + "/bookmark.xml.bad").c_str());

    PGBookmarksManager::unload();
    // The first use reads the file (and keeps one past its bound aside).
    marksInMemory(pathOf(0, padding));
    bool keptAside = file.size() > PGBookmarksManager::kMaxReadBytes;
    FILE* bad = fopen((fuzzBaseFolder() + "/bookmark.xml.bad").c_str(), "rb");
    FUZZ_CHECK((bad != nullptr) == keptAside);
    if (bad) fclose(bad);
    Marks marks = marksInFile();
    if (!keptAside) {
        // Every bookmark the file was made with, whatever the bounds dropped.
        std::vector<int> each;
        for (int m = 0; m < marksEach; ++m) each.push_back(m);
        FUZZ_CHECK(static_cast<int>(marks.size()) == (marksEach ? documents : 0));
        for (int d = 0; d < documents && marksEach; ++d) FUZZ_CHECK(marks[pathOf(d, padding)] == each);
    }

    for (int step = 0; step < 8 && in.left() > 0; ++step) {
        int document = documents > 0 ? static_cast<int>(in.byte() << 4 | in.byte()) % (documents + 1) : 0;
        unsigned kind = in.byte() % 4;
        std::string name = pathOf(document, padding);
        PGBookmark b;
        b.title = title;
        b.page = 1000 + step;
        b.lastView = kind == 0;
        b.viewData["page"] = b.page;
        bool stored = true;
        if (kind <= 1) {
            stored = PGBookmarksManager::addBookmark(name, b);
            if (stored && !b.lastView) marks[name].push_back(b.page);
            if (stored && b.lastView) {
                PGBookmark read;
                FUZZ_CHECK(PGBookmarksManager::getLastView(name, read) && read.page == b.page);
            }
        } else if (kind == 2) {
            std::vector<PGBookmark> v;
            PGBookmarksManager::getBookmarks(name, v);
            if (!v.empty()) v.erase(v.begin());
            stored = PGBookmarksManager::setBookmarks(name, v);
            if (stored && !marks[name].empty()) marks[name].erase(marks[name].begin());
        } else {
            PGBookmarksManager::unload();
        }
        if (stored && kind != 3) {
            std::string now = readStore();
            FUZZ_CHECK(now.size() <= PGBookmarksManager::kMaxStoreBytes);
            FUZZ_CHECK(count(now, "<lastview") <= PGBookmarksManager::kMaxLastViews);
        }
        // Stored or refused, the file and memory hold the bookmarks the run made, and no other.
        Marks inFile = withoutEmpty(marksInFile());
        FUZZ_CHECK(inFile == withoutEmpty(marks));
        std::vector<int> expected = marks[name];
        FUZZ_CHECK(marksInMemory(name) == expected);
    }
    PGBookmarksManager::unload();
    return 0;
}
