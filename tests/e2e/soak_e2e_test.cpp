// A short soak (scripts/soak.sh runs the long one): random presses from a fixed seed over every
// kind of document, hostile ones included, under the handheld's 24 MiB heap.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "soak.h"

TEST(Soak, ThreeThousandRandomPressesOverEveryKindOfDocumentEndWithoutACrashOrAHang) {
    e2e::TempFolder work;
    soak::Settings s;
    s.program = PAGREL_PATH;
    s.work = work.path();
    s.sourceDir = PAGREL_SOURCE_DIR;
    s.seed = 31;
    s.presses = 3000;
    s.heapEvery = 500;
    s.environment = {"PAGREL_HEAP_LIMIT=25165824"};
    s.stallSeconds = 60;
    soak::Report r = soak::run(s);
    for (const soak::Find& f : r.finds)
        ADD_FAILURE() << f.what << "\n" << e2e::readFile(f.folder + "/what") << e2e::readFile(f.folder + "/err");
    EXPECT_EQ(r.presses, 3000);
    ASSERT_GE(r.heap.size(), size_t(r.runs) + 3) << "a reading as every run starts and every 500 presses";
    for (const soak::Heap& h : r.heap) {
        EXPECT_GT(h.bytes, 0);
        EXPECT_LE(h.bytes, 24ll << 20) << "after " << h.presses << " presses";
    }
}
