// Every save of the kept files stopped at each of its changes of the stick in turn, as a kill or
// a flat battery would stop it, on the stick's own semantics (a rename never replaces a file):
// the next start finds the old content or the new one, whole, and its next save goes through.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "pagrelhost.h"
#include "pgbookmark.h"
#include "persistencetestfolder.h"
#include "pguser.h"

namespace {

const char kGarbage[] = "<user><options><set option=\"txtSize\"";

struct Scenario {
    const char* name;
    std::function<void()> before;  // the stick as the save finds it (run in a child)
    std::function<void()> save;    // from the start of the program to the end of the save
    std::function<bool()> whole;   // at the next start: the old content or the new one is there
    std::function<void()> again;   // the next save, which must go through
    std::function<bool()> seen;    // and the start after it finds what it saved
};

void userSave(int size) {
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGUser::load();
    PGUser::options.txtSize = size;
    EXPECT_TRUE(PGUser::save());
}

int loadedSize() {
    PGUser::setDefaultControls();
    PGUser::setDefaultOptions();
    PGUser::load();
    return PGUser::options.txtSize;
}

std::vector<int> pages(const char* document) {
    std::string name = document;
    std::vector<PGBookmark> v;
    PGBookmarksManager::getBookmarks(name, v);
    std::vector<int> out;
    for (const PGBookmark& b : v) out.push_back(b.page);
    return out;
}

void addMark(const char* document, int page, bool lastView) {
    std::string name = document;
    PGBookmark b;
    b.page = page;
    b.lastView = lastView;
    b.viewData["page"] = page;
    EXPECT_TRUE(PGBookmarksManager::addBookmark(name, b));
}

int lastViewPage(const char* document) {
    std::string name = document;
    PGBookmark b;
    return PGBookmarksManager::getLastView(name, b) ? b.page : -1;
}

bool noTemporaryLeft() {
    for (const char* name : {"user.xml.tmp", "user.xml.tmp2", "bookmark.xml.tmp", "bookmark.xml.tmp2"})
        if (fileExists(basePathOf(name))) return false;
    return true;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"user.xml replaced", [] { userSave(12); }, [] { userSave(17); },
         [] {
             int size = loadedSize();
             return size == 12 || size == 17;
         },
         [] { userSave(13); }, [] { return loadedSize() == 13; }},
        {"user.xml saved for the first time", [] {}, [] { userSave(17); },
         [] {
             int size = loadedSize();
             return size == 11 || size == 17;
         },
         [] { userSave(13); }, [] { return loadedSize() == 13; }},
        {"a stale temporary file in the way", [] {
             userSave(12);
             writeFile(basePathOf("user.xml.tmp"), "<user><opt");
         },
         [] { userSave(17); },
         [] {
             int size = loadedSize();
             return size == 12 || size == 17;
         },
         [] { userSave(13); }, [] { return loadedSize() == 13; }},
        {"an unreadable user.xml kept aside, then a save", [] { writeFile(basePathOf("user.xml"), kGarbage); },
         [] { userSave(17); },
         [] {
             // What the user had is never lost: it is still user.xml, or kept as user.xml.bad.
             bool kept = readFile(basePathOf("user.xml")) == kGarbage || readFile(basePathOf("user.xml.bad")) == kGarbage;
             int size = loadedSize();
             return kept && (size == 11 || size == 17);
         },
         [] { userSave(13); }, [] { return loadedSize() == 13; }},
        {"bookmark.xml with a bookmark added",
         [] {
             addMark("ms0:/a.pdf", 3, false);
             addMark("ms0:/a.pdf", 8, true);
         },
         [] { addMark("ms0:/a.pdf", 4, false); },
         [] {
             std::vector<int> p = pages("ms0:/a.pdf");
             return (p == std::vector<int>{3} || p == std::vector<int>{3, 4}) && lastViewPage("ms0:/a.pdf") == 8;
         },
         [] { addMark("ms0:/a.pdf", 5, false); },
         [] {
             std::vector<int> p = pages("ms0:/a.pdf");
             return !p.empty() && p.back() == 5;
         }},
        {"bookmark.xml made at first use, then a last view", [] {},
         [] {
             PGBookmark b;
             std::string name = "ms0:/b.pdf";
             PGBookmarksManager::getLastView(name, b);
             addMark("ms0:/b.pdf", 9, true);
         },
         [] {
             int page = lastViewPage("ms0:/b.pdf");
             return page == -1 || page == 9;
         },
         [] { addMark("ms0:/b.pdf", 10, true); }, [] { return lastViewPage("ms0:/b.pdf") == 10; }},
        {"bookmark.xml with the last view of another document stored",
         [] {
             addMark("ms0:/a.pdf", 3, false);
             addMark("ms0:/a.pdf", 8, true);
             addMark("ms0:/c.pdf", 1, true);
         },
         [] { addMark("ms0:/a.pdf", 9, true); },
         [] {
             int page = lastViewPage("ms0:/a.pdf");
             return pages("ms0:/a.pdf") == std::vector<int>{3} && (page == 8 || page == 9) &&
                    lastViewPage("ms0:/c.pdf") == 1;
         },
         [] { addMark("ms0:/a.pdf", 10, true); },
         [] { return lastViewPage("ms0:/a.pdf") == 10 && lastViewPage("ms0:/c.pdf") == 1; }},
        // The way out after an exit request: the open document's last view, then the preferences
        // (saveBeforeExit), as the system's end may cut them at any change.
        {"the exit save: a last view, then the preferences",
         [] {
             addMark("ms0:/a.pdf", 3, false);
             addMark("ms0:/a.pdf", 8, true);
             userSave(12);
         },
         [] {
             addMark("ms0:/a.pdf", 9, true);
             userSave(17);
         },
         [] {
             int page = lastViewPage("ms0:/a.pdf");
             int size = loadedSize();
             bool inOrder = size != 17 || page == 9;
             return pages("ms0:/a.pdf") == std::vector<int>{3} && (page == 8 || page == 9) &&
                    (size == 12 || size == 17) && inOrder;
         },
         [] {
             addMark("ms0:/a.pdf", 10, true);
             userSave(13);
         },
         [] { return lastViewPage("ms0:/a.pdf") == 10 && loadedSize() == 13; }},
        {"the exit save on a first run", [] {},
         [] {
             addMark("ms0:/b.pdf", 9, true);
             userSave(17);
         },
         [] {
             int page = lastViewPage("ms0:/b.pdf");
             int size = loadedSize();
             return (page == -1 || page == 9) && (size == 11 || size == 17) && (size != 17 || page == 9);
         },
         [] {
             addMark("ms0:/b.pdf", 10, true);
             userSave(13);
         },
         [] { return lastViewPage("ms0:/b.pdf") == 10 && loadedSize() == 13; }},
    };
    return all;
}

TEST(KillMatrix, NoStopOfASaveLosesAFile) {
    int stops = 0, lost = 0;
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        int stopsHere = 0;
        for (unsigned n = 1;; ++n) {
            SCOPED_TRACE("stopped at change " + std::to_string(n));
            ASSERT_LT(n, 100u) << "a save that never ends";
            clearBaseFolder();
            inFreshProcess(s.before);
            int status = statusOfFreshProcess([&s, n] {
                pagrelHostStopAtStickChange(n);
                s.save();
                pagrelHostStopAtStickChange(0);
            });
            if (status == 0) break;  // the save went through before change n
            ASSERT_EQ(status, kPagrelHostStoppedStatus);
            ++stopsHere;
            int next = statusOfFreshProcess([&s] {
                EXPECT_TRUE(s.whole()) << "neither the old content nor the new one at the next start";
                s.again();
                EXPECT_TRUE(noTemporaryLeft());
            });
            inFreshProcess([&s] { EXPECT_TRUE(s.seen()) << "the save after the stop did not hold"; });
            if (next != 0) ++lost;
            EXPECT_EQ(next, 0);
        }
        EXPECT_GT(stopsHere, 3) << "the save makes several changes";
        stops += stopsHere;
        std::cout << "[ kill matrix ] " << s.name << ": " << stopsHere << " stops\n";
    }
    std::cout << "[ kill matrix ] " << stops << " stops in all, " << lost << " with a file lost\n";
    RecordProperty("stops", stops);
    RecordProperty("lost", lost);
    EXPECT_EQ(lost, 0);
}

}  // namespace
