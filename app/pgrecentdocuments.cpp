/*
 * Turns the last views of the bookmarks store into menu rows, each with a title ready to draw and
 * a check that its file is still there. Rows of missing files stay in the list.
 */
#include "pgrecentdocuments.h"

#include "fzfile.h"
#include "pdfoutline.h"
#include "pgbookmark.h"
#include "pgutf8.h"

namespace {

// Titles come as their documents gave them: UTF-8 from most, single bytes from some texts.
std::string shownTitle(const std::string& title, const std::string& path) {
    std::string text = title;
    if (text.empty()) {
        std::string::size_type slash = path.rfind('/');
        text = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Bytes above 0x7f that are not valid UTF-8 are taken as single-byte text and skip the
    // conversion.
    if (!ascii && pgUtf8Valid(text.c_str())) {
        // The vector starts zeroed and its last byte is left out of the size passed on, which
        // keeps the text terminated.
        std::vector<char> shown(text.size() * 3 + 1);
        toUiText(text.c_str(), shown.data(), shown.size() - 1);
        return shown.data();
    }
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

}  // namespace

void readRecentDocuments(std::vector<PGRecentRow>& rows) {
    rows.clear();
    std::vector<PGRecentDocument> recent;
    PGBookmarksManager::getRecentDocuments(recent, kRecentDocuments);
    for (const PGRecentDocument& d : recent) {
        bool present = FZFile::kindOf(d.filename.c_str()) == FZFile::kRegular;
        rows.push_back(PGRecentRow{d.filename, shownTitle(d.title, d.filename), d.percent, present});
    }
}

// The result points into `rows`, so it lasts only until that vector changes.
const PGRecentRow* documentToContinue(const std::vector<PGRecentRow>& rows) {
    for (const PGRecentRow& r : rows)
        if (r.present) return &r;
    return nullptr;
}
