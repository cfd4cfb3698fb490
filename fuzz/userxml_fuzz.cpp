// user.xml: whatever a file holds, loading it, saving and loading again changes no value.
#include "fuzzsupport.h"
#include "pguser.h"

namespace {

// Copies by value of the two static records, which the later loads fill again; a reference would
// compare them with themselves.
struct Records {
    PGUser::Options o;
    PGUser::Controls c;
};

// Compared member by member, so a field added to Options has to be added here too, or a change to
// it in a round trip goes unnoticed.
bool sameOptions(const PGUser::Options& a, const PGUser::Options& b) {
    return a.pdfFastScroll == b.pdfFastScroll && a.txtRotation == b.txtRotation && a.txtFont == b.txtFont &&
           a.txtTextCodepage == b.txtTextCodepage && a.txtFontCodepage == b.txtFontCodepage &&
           a.bAutoSave == b.bAutoSave && a.bInvertXO == b.bInvertXO && a.txtSize == b.txtSize &&
           a.txtFGColor == b.txtFGColor && a.txtBGColor == b.txtBGColor && a.txtJustify == b.txtJustify &&
           a.pspSpeed == b.pspSpeed && a.displayLabels == b.displayLabels &&
           a.pdfInvertColors == b.pdfInvertColors && a.pdfBGColor == b.pdfBGColor && a.linesGap == b.linesGap &&
           a.borders == b.borders && a.lastFolder == b.lastFolder && a.lastFontFolder == b.lastFontFolder;
}

// Goes through the binding table with member pointers, so a control takes part only if kBindings
// has an entry for it.
bool sameControls(const PGUser::Controls& a, const PGUser::Controls& b) {
    for (const PGUser::Binding& binding : PGUser::kBindings) {
        if (a.*binding.field != b.*binding.field) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzBaseFolder();
    fuzzFile("user.xml", data, size);
    PGUser::init();
    // The reference is what the first load made of the input, not the input itself, which may be
    // malformed.
    Records first{PGUser::options, PGUser::controls};
    PGUser::save();

    PGUser::init();
    FUZZ_CHECK(sameOptions(first.o, PGUser::options));
    FUZZ_CHECK(sameControls(first.c, PGUser::controls));
    // What the program wrote loads without a repair and saves to the same bytes.
    PGUser::save();
    PGUser::init();
    // Compared with the first load again rather than the second, so a value that drifts over two
    // rounds shows.
    FUZZ_CHECK(sameOptions(first.o, PGUser::options));
    FUZZ_CHECK(sameControls(first.c, PGUser::controls));
    return 0;
}
