// What the program's own steps take of the heap beside a document, against the reserve the
// engine always leaves free (programReserve): opening and drawing the main menu and a reflowed
// page's text layout within its fixed part, saving a last view within its part for the store.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "heapcount.h"
#include "pgbookmark.h"
#include "pgmainmenu.h"
#include "pgpdfpool.h"
#include "pgtextpage.h"
#include "pguser.h"
#include "tempfolder.h"
#include "toolkitsetup.h"

namespace {

// The peak a step adds to the heap.
template <typename Step>
long long peakOf(Step step) {
    long long before = heapBytesHeld();
    resetHeapPeak();
    step();
    return heapPeakBytes() - before;
}

// A store as large as the program writes one: last views of long paths and titles with every
// key the PDF view keeps, up to the written bound.
std::string largestStore() {
    std::string file = "<bookmarks version=\"2\">\n";
    for (int n = 0; file.size() < PGBookmarksManager::kMaxStoreBytes - 1300; n++) {
        file += "    <file filename=\"ms0:/" + std::string(500, 'p') + std::to_string(n) +
                ".pdf\">\n        <lastview title=\"" + std::string(PGBookmarksManager::kMaxTitleBytes, 't') +
                "\" page=\"123\" createdon=\"to do: creation date\">\n";
        for (const char* k : {"fitTextWidth", "page", "panX", "panY", "reflow", "rotation", "zoom"})
            file += std::string("            <viewdata key=\"") + k + "\" value=\"12345\" />\n";
        file += "        </lastview>\n    </file>\n";
    }
    return file + "</bookmarks>\n";
}

}  // namespace

TEST(Reserve, TheProgramsOwnStepsBesideADocumentFitWhatTheEngineLeavesFree) {
    setUpToolkit();
    long long menu = peakOf([] {
        PGMainMenu* m = PGMainMenu::create();
        for (int i = 0; i < 2; i++) {
            beginLayerFrame();
            m->render();
            int stride;
            endLayerFrame(stride);
        }
        m->release();
    });

    std::string store = largestStore();
    ASSERT_LE(store.size(), PGBookmarksManager::kMaxStoreBytes);
    FILE* f = fopen((testBaseFolder() + "/bookmark.xml").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(store.data(), 1, store.size(), f);
    fclose(f);
    PGBookmarksManager::unload();
    std::string stored = "ms0:/" + std::string(500, 'p') + "7.pdf", left = "ms0:/" + std::string(500, 'q') + ".pdf";
    PGBookmark b;
    ASSERT_TRUE(PGBookmarksManager::getLastView(stored, b));  // the store is read when a document opens
    b.title = std::string(PGBookmarksManager::kMaxTitleBytes, 'z');
    long long save = peakOf([&] { ASSERT_TRUE(PGBookmarksManager::addBookmark(left, b)); });

    long long layout = peakOf([] {
        PGUser::options.txtHyphenation = "off";
        PGTextPage page;
        page.apply(PGTextSettings::fromPreferences());
        std::string units;
        while (units.size() < 12000)
            for (char c : std::string("A page of reflowed text, justified in lines across the screen. ")) {
                units += c;
                units += '\0';
            }
        page.layout().setText(&units[0], (int)units.size(), const_cast<char*>("UTF-16LE"));
        page.resize(480, 272);
        page.drawIfDirty();
    });
    PGUser::setDefaultOptions();

    RecordProperty("menu", std::to_string(menu));
    RecordProperty("save", std::to_string(save));
    RecordProperty("layout", std::to_string(layout));
    size_t storeBytes = PGBookmarksManager::storeBytes();
    printf("main menu %lld, save into a store of %zu bytes %lld, reflowed page %lld bytes; reserve %zu\n", menu,
           storeBytes, save, layout, programReserve(storeBytes));
    EXPECT_GT(save, (long long)store.size()) << "the save prints the whole store";
    EXPECT_GT(storeBytes, store.size() / 10 * 9) << "the store as the program prints it";
    EXPECT_LE(menu + layout, (long long)kFixedReserve);
    EXPECT_LE(save, (long long)(kReservePerStoreByte * storeBytes));
    EXPECT_LE(menu + save + layout, (long long)programReserve(storeBytes));
}
