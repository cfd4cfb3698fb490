/*
 * Holds the guide's wording as a list of pages, each a title with an ordered run of blocks, built
 * on the first call and shared after that. The PDF and the plain text are both made by walking
 * this one list, so its order sets the page numbers, the chapter numbers and the outline. Two
 * limits apply to the wording, and breaking either fails the tool: a page's blocks must fit the
 * PDF page's height, and the text form accepts nothing but printable ASCII and line breaks.
 */
#include "guidetext.h"

namespace guide {

namespace {

// The text is one unbroken string: the PDF wraps it to the page's width, the text form writes it
// as a single line. A line break inside would pass the ASCII check but split that line. Adjacent
// literals join with nothing between them, so each piece but the last has to end in its own space.
Block paragraph(const char* text) {
    return Block{Block::Paragraph, text, {}};
}

// Becomes an outline entry under its page's title, pointing at the heading's height on the page.
// In the text form it is numbered within its page, so the second heading of page 3 is 3.2.
Block heading(const char* text) {
    return Block{Block::Heading, text, {}};
}

// The text stays empty because neither output reads it for this kind. The longest key of the block
// sets where the roles start, at least 92 points in, and roles wrap in the width that is left.
Block keys(std::vector<KeyRow> rows) {
    return Block{Block::Keys, "", rows};
}

// Pages are appended in reading order. On each, the title leaves y at 41 and the blocks may bring
// it to 266 at most; a heading takes 20.5 points, and a paragraph or key block 4 plus 13.5 for
// each line.
std::vector<Page> build() {
    std::vector<Page> book;

    // The third paragraph lists the later pages' subjects in their order, so adding or moving a
    // page means changing it too.
    book.push_back(Page{
        "Welcome to Pagrel",
        {
            paragraph("You are reading this guide in Pagrel. You opened it in the file chooser by pressing "
                      "Circle, the confirm button, on its name: every document opens that way."),
            keys({{"Triangle", "next page"},
                  {"Square", "previous page"},
                  {"Start", "the menu: open another file, the buttons, the options"},
                  {"Select", "the toolbar: bookmarks, pages, zoom, rotation"}}),
            paragraph("The next pages show the buttons, the menus and lists, the toolbar, how to move "
                      "through a PDF (Contents, Go to page, Fit text width, Reflow text), text documents, "
                      "and where Pagrel keeps its files. The toolbar's pages menu has Contents, which lists "
                      "these chapters."),
            paragraph("On the desktop the buttons are keys: the arrows, X Cross, C Circle, Z Square, "
                      "S Triangle, Q and W the left and right triggers, Enter Start, Backspace Select, "
                      "I J K L the nub."),
        }});

    // The drawing moves y from 41 to 209, which leaves the paragraph three lines: a fourth would
    // end at 267, past the limit of 266. In the text form the same rows print as an ordinary key
    // list.
    book.push_back(Page{
        "The buttons",
        {
            Block{Block::Handheld,
                  "",
                  {{"Left trigger", "zoom out"},
                   {"Right trigger", "zoom in"},
                   {"Up, Down", "screen up, down"},
                   {"Left, Right", "screen left, right"},
                   {"Nub", "move over the page"},
                   {"Triangle", "next page"},
                   {"Circle", "forward"},
                   {"Cross", "back"},
                   {"Square", "previous page"},
                   {"Select", "toolbar"},
                   {"Start", "menu"}}},
            // The buttons are named as the Controls page names them.
            paragraph("These are the roles in a document, as Pagrel starts; the Controls page of the "
                      "menu gives any role another button. Back returns to where the last jump left "
                      "(Contents, Go to page, a bookmark, First or Last page), Forward undoes a Back."),
        }});

    // The opening paragraph ends in a colon that leads into the rows, so the two blocks must stay
    // together.
    book.push_back(Page{
        "Menus and lists",
        {
            paragraph("Start opens the menu: Open file, Controls, Options, About, Exit. Above them, once "
                      "you have read something, Continue opens the document you left last where you left "
                      "it, and Recent documents lists the last ten with how far each was read (one whose "
                      "file is gone is grey). In every list:"),
            keys({{"Up, Down", "move the selection; held, they repeat"},
                  {"L, R triggers", "move by a screen of rows"},
                  {"Circle, Cross", "confirm, back; Start closes the menu"}}),
            heading("The file chooser"),
            paragraph("It opens where you were last; the first time, in Pagrel's own folder with this "
                      "guide. Circle opens a folder or a file, Triangle goes to the parent folder, and the "
                      "rest of the memory stick is there."),
            heading("Controls and Options"),
            paragraph("Controls: Circle on a role, then press its new button. Options: Circle toggles or "
                      "picks, Left and Right change numbers; \"Invert XO\" swaps Circle and Cross."),
        }});

    // Two key blocks in a row, buttons then menus: each gets its own column width, and an empty
    // line parts them in the text form. With no headings, this chapter has no entries below it in
    // the outline.
    book.push_back(Page{
        "The toolbar",
        {
            paragraph("Select shows the toolbar over the document, and hides it again."),
            keys({{"Left, Right", "choose a menu: bookmarks, pages, zoom, rotation"},
                  {"Up, Down", "choose an item (menus of more than five items page with L and R)"},
                  {"Circle", "carry it out"},
                  {"Triangle", "delete the selected bookmark"}}),
            keys({{"Bookmarks", "Add bookmark keeps the place; each Page item jumps back there"},
                  {"Pages", "First page, Last page, Previous 10 pages, Next 10 pages, Go to page, Contents"},
                  {"Zoom", "Fit height, Fit width, Zoom out, Zoom in, Fit text width, Reflow text"},
                  {"Rotation", "Rotate 90 degrees clockwise or counterclockwise"}}),
            paragraph("Pagrel also remembers by itself where you left each document."),
        }});

    // Nearly full: if each role fits one line, the headings and rows bring y to 198 and the three
    // paragraphs' gaps to 210. Four paragraph lines then end at 264, while a fifth would reach
    // 277.5 and stop the build.
    book.push_back(Page{
        "Moving through a PDF",
        {
            heading("Contents"),
            paragraph("In the pages menu, for a PDF with an outline, such as this guide. It lists the "
                      "document's headings with their pages, starting at the one you are in:"),
            keys({{"Up, Down", "choose a heading"},
                  {"L, R triggers", "move by a screen of rows"},
                  {"Circle", "go there"},
                  {"Cross", "close the list"}}),
            heading("Go to page"),
            paragraph("In the pages menu. It shows the current page's number with one digit selected:"),
            keys({{"Up, Down", "change the digit"},
                  {"Left, Right", "move between digits"},
                  {"Circle", "go to that page"},
                  {"Cross", "cancel"}}),
            paragraph("In a text document the item is Go to position and picks a percentage of the text."),
        }});

    book.push_back(Page{
        "Fitting the text to the screen",
        {
            heading("Fit text width"),
            paragraph("In the zoom menu. The page's text, without its white margins, fills the width of "
                      "the screen, on every page you turn to, until you pick another zoom. Pagrel keeps "
                      "it with the place of the document."),
            heading("Reflow text"),
            paragraph("In the zoom menu. The page's text is laid out again in the text font and size, "
                      "like a text document, so that nothing needs panning:"),
            keys({{"Up, Down", "move through the text, on into the next page"},
                  {"Triangle, Square", "next and previous page"},
                  {"L, R triggers", "smaller and larger text"}}),
            paragraph("The same item, now called Page view, returns to the page."),
        }});

    // The quoted file name is only wording; the tool writes the text form to the path in its last
    // argument, so the two have to be kept the same by hand.
    book.push_back(Page{
        "Text documents",
        {
            paragraph("Plain text, HTML, FictionBook and Palm DOC books open as text, laid out in "
                      "Pagrel's own text engine. EPUB books, comic books (CBZ), XPS and pictures open "
                      "in the page view, as a PDF does; zooming an EPUB changes the size of its text."),
            keys({{"Up, Down", "screen up, down"},
                  {"Left, Right", "ten screens back, on"},
                  {"L, R triggers", "smaller and larger text"},
                  {"Toolbar", "bookmarks, pages, Go to position, rotation"}}),
            paragraph("The Options page sets the font (built in, or a TrueType file), its size, the "
                      "colours, the lines gap, the borders, justification and the text encoding."),
            paragraph("\"Pagrel guide.txt\", next to this guide, is this guide as plain text."),
        }});

    book.push_back(Page{
        "Where the files are",
        {
            paragraph("Pagrel keeps its files in its own folder, beside the program: ms0:/PSP/GAME/PAGREL "
                      "on the handheld, build/stick/PSP/GAME/PAGREL on the desktop, where the memory "
                      "stick is the whole file system (or the folder PAGREL_MS0 names)."),
            keys({{"user.xml", "the options and the buttons"},
                  {"bookmark.xml", "the bookmarks and where each document was left"},
                  {"log.txt", "what happened at the last start"}}),
            paragraph("Your documents can be anywhere on the memory stick: in the file chooser, Triangle "
                      "(Parent folder) leads out of this folder. Options, Clear bookmarks forgets every "
                      "bookmark and place."),
        }});

    return book;
}

}  // namespace

// The list is built once and lives until the program ends, so callers may keep references into it.
// Being const, it gives the PDF and the text form the same pages under the same indices.
const std::vector<Page>& pages() {
    static const std::vector<Page> book = build();
    return book;
}

}  // namespace guide
