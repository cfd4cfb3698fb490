// The cells of the two built-in atlases the screens draw, named by what they show: the top-left
// texel of each and its size. The art tool draws each where it is named here
// (tools/art/uiatlas.cpp for texUI, tools/art/toolbaratlas.cpp for texUI2).
#ifndef PAGREL_UI_PGCELLS_H
#define PAGREL_UI_PGCELLS_H

struct PGCell {
    int x, y;
    int width, height;
};

namespace PGCells {

// The interface atlas, texUI.
constexpr PGCell kClose{31, 53, 20, 17};  // the close mark of dialogs and popups
// The button captions' symbols. Cross's is the close mark with three empty rows above it.
constexpr PGCell kCross{31, 50, 20, 20};
constexpr PGCell kCircle{31, 70, 20, 20};
constexpr PGCell kTriangle{9, 53, 20, 18};
constexpr PGCell kLeftRight{7, 92, 20, 17};  // the caption of a value that steps
constexpr PGCell kFolder{58, 81, 20, 20};
constexpr PGCell kClock{100, 0, 16, 16};
constexpr PGCell kBattery{100, 20, 16, 16};
constexpr PGCell kMemory{76, 18, 16, 16};
// A word over a key cap: "TOOLS" over Select, "MENU" over Start.
constexpr PGCell kSelectKey{75, 39, 37, 18};
constexpr PGCell kStartKey{75, 60, 37, 18};
// The colour chooser's mark, whole or as its left and right halves.
constexpr PGCell kMark{32, 92, 9, 9};
constexpr PGCell kMarkLeft{32, 92, 4, 9};
constexpr PGCell kMarkRight{37, 92, 4, 9};

// The toolbar atlas, texUI2: the tabs, then the items' icons.
constexpr PGCell kBookmarksTab{0, 0, 18, 26};
constexpr PGCell kPagesTab{19, 53, 18, 26};
constexpr PGCell kZoomTab{38, 53, 18, 26};
constexpr PGCell kRotationTab{19, 79, 19, 26};
constexpr PGCell kBookmark{0, 0, 18, 26};
constexpr PGCell kAddBookmark{19, 0, 22, 26};
constexpr PGCell kMissing{57, 0, 18, 26};  // a torn page: the view cannot do what the menu is for
constexpr PGCell kFirstPage{0, 26, 18, 26};
constexpr PGCell kLastPage{19, 26, 18, 26};
constexpr PGCell kPrevious10Pages{95, 26, 18, 26};
constexpr PGCell kNext10Pages{76, 26, 18, 26};
constexpr PGCell kGoToPage{76, 0, 18, 26};
constexpr PGCell kContents{95, 0, 18, 26};
constexpr PGCell kFitHeight{0, 78, 18, 26};
constexpr PGCell kFitWidth{95, 53, 18, 26};
constexpr PGCell kZoomOut{76, 53, 18, 26};
constexpr PGCell kZoomIn{57, 53, 18, 26};
constexpr PGCell kFitTextWidth{76, 79, 18, 26};
constexpr PGCell kReflow{95, 79, 18, 26};
constexpr PGCell kFind{38, 26, 18, 26};           // a page under a magnifying glass
constexpr PGCell kSearchResults{57, 26, 18, 26};  // rows, one of them marked
constexpr PGCell kLinks{0, 104, 18, 24};          // two links of a chain
constexpr PGCell kRotateClockwise{39, 79, 17, 26};
constexpr PGCell kRotateCounterclockwise{57, 79, 17, 26};

}  // namespace PGCells

#endif
