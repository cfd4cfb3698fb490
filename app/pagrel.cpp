// The entry point: start-up, the frame loop and the commands layers send to it.
#include <pspdebug.h>
#include <pspkernel.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "fzscreen.h"
#include "logtofile.h"
#include "pgcolorchooser.h"
#include "pgcommands.h"
#include "pgdocument.h"
#include "pgdocumentfactory.h"
#include "pgexitsave.h"
#include "pgfilechooser.h"
#include "pgfilereplace.h"
#include "pgkeyboard.h"
#include "pgkeyboardhistory.h"
#include "pgutf8.h"
#include "pglayerstack.h"
#include "pglogo.h"
#include "pgmainmenu.h"
#include "pgpopup.h"
#include "pguser.h"
#include "pgversion.h"

PSP_MODULE_INFO("Pagrel", 0, PAGREL_VERSION_MAJOR, PAGREL_VERSION_MINOR);
// Several times the deepest the tests reach (about 30 KiB on MIPS, 43 KiB on x86-64), for what
// real documents nest; the stand-in runs the main thread on exactly this.
PSP_MAIN_THREAD_STACK_SIZE_KB(256);

namespace {

// Owns every layer. A layer a command concerns is looked up in it when the command comes, so no
// pointer outlives the layer it names. Never destroyed: the system ends the program with its
// layers in place after an exit request, and a document released then would store its last
// view again, past the time the system allows.
PGLayerStack& layers = *new PGLayerStack();
bool redraw = true;
int reloadCountdown = 0;

void startLog() {
    beginLog("Begin of log:");
}

// Four bytes decide: a Windows bitmap font starts with "MZ", a TrueType font with 0 1 0 0.
bool looksLikeFontFile(const std::string& path) {
    // The zeros stay in place if the file cannot be opened or is shorter than four bytes, and four
    // zeros fail both tests below.
    unsigned char head[4] = {0, 0, 0, 0};
    FILE* f = fopen(path.c_str(), "rb");
    if (f) {
        size_t got = fread(head, 1, 4, f);
        (void)got;
        fclose(f);
    }
    if (head[0] != 0) return head[0] == 'M' && head[1] == 'Z';
    return head[1] == 1 && head[2] == 0 && head[3] == 0;
}

// The main menu lists the values the choosers change; it is below them when they finish.
void rebuildMainMenu() {
    if (PGMainMenu* menu = layers.topmost<PGMainMenu>()) menu->rebuildMenu();
}

void storeColor(int command) {
    PGColorChooser* chooser = layers.topmost<PGColorChooser>();
    if (!chooser) return;
    int color = chooser->getColor();
    if (command == PG_CMD_SET_TXT_FG_COLOR) PGUser::options.txtFGColor = color;
    if (command == PG_CMD_SET_TXT_BG_COLOR) PGUser::options.txtBGColor = color;
    if (command == PG_CMD_SET_PDF_BG_COLOR) PGUser::options.pdfBGColor = color;
    bool saved = PGUser::save();
    rebuildMainMenu();
    layers.pop();
    if (!saved) layers.push(PGPopup::create(PGPopup::kError, PGUser::cannotSaveText()));
}

// Pairs the option's present colour, where the chooser starts, with the command that storeColor
// later maps back to the same option.
void invokeColorChooser(int command) {
    int color = 0, code = 0;
    if (command == PG_CMD_INVOKE_TXT_FG_COLOR) {
        color = PGUser::options.txtFGColor;
        code = PG_CMD_SET_TXT_FG_COLOR;
    } else if (command == PG_CMD_INVOKE_TXT_BG_COLOR) {
        color = PGUser::options.txtBGColor;
        code = PG_CMD_SET_TXT_BG_COLOR;
    } else {
        color = PGUser::options.pdfBGColor;
        code = PG_CMD_SET_PDF_BG_COLOR;
    }
    layers.push(PGColorChooser::create(color, code));
}

void setFont() {
    PGFileChooser* chooser = layers.topmost<PGFileChooser>();
    if (!chooser) return;
    std::string path;
    chooser->getFullPath(path);
    if (!looksLikeFontFile(path)) {
        layers.push(PGPopup::create(PGPopup::kError, "The selected file is not a valid TrueType font."));
        return;
    }
    layers.pop();
    PGUser::options.txtFont = path;
    bool saved = PGUser::save();
    rebuildMainMenu();
    if (!saved) layers.push(PGPopup::create(PGPopup::kError, PGUser::cannotSaveText()));
}

// The keyboard for a search of the document under it, offering the run's searches again.
void invokeFind() {
    PGKeyboard::Setup setup;
    setup.title = "Find";
    setup.acceptCommand = PG_CMD_FIND;
    setup.cancelCommand = PG_CMD_CLOSE_TOP_LAYER;
    setup.history = &PGKeyboardHistory::searches();
    setup.masked = false;
    // Without the memory for its glyphs there is no keyboard, and the document stays as it is.
    if (PGKeyboard* keyboard = PGKeyboard::create(setup)) layers.push(keyboard);
}

// The file whose password the keyboard asks for.
std::string passwordPath;

// A file's name as the interface font shows it in the keyboard's title: Latin-1, others "?",
// cut to fit.
std::string nameShown(const std::string& path) {
    size_t slash = path.rfind('/');
    const char* s = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    std::string name;
    const size_t kMost = 34;
    while (*s && name.size() < kMost) {
        unsigned c = pgUtf8Next(s);
        name += c < 32 ? ' ' : c < 256 ? char(c) : '?';
    }
    if (*s) name += "...";
    return name;
}

// The keyboard over the error screen, for the password of the PDF at `path`; back leaves the
// error screen as it is.
void askPassword(const std::string& path, bool wrong) {
    passwordPath = path;
    PGKeyboard::Setup setup;
    setup.title = std::string(wrong ? "Wrong password for " : "Password for ") + nameShown(path);
    setup.acceptCommand = PG_CMD_PASSWORD;
    setup.cancelCommand = PG_CMD_PASSWORD_CANCELLED;
    setup.history = nullptr;  // a password is offered to no one again
    setup.masked = true;
    if (PGKeyboard* keyboard = PGKeyboard::create(setup)) layers.push(keyboard);
}

void find() {
    PGKeyboard* keyboard = layers.topmost<PGKeyboard>();
    if (!keyboard) return;
    char text[kKeyboardMaxBytes + 1];
    pgKeyboardCopyText(keyboard->getText(), text);
    layers.pop();
    if (PGDocument* document = layers.topmost<PGDocument>()) document->find(text);
}

// Every layer gives way to the error screen, which says `text`; the log keeps the words.
void showErrorScreen(const char* text) {
    layers.clear();
    char line[160];
    snprintf(line, sizeof line, "Error screen: %s", text);
    logtofile(line);
    PGLogo* error = PGLogo::create();
    error->setError(true);
    error->setErrorText(text);
    layers.push(error);
    redraw = true;
}

// Every layer goes, the loading screen shows for one frame, and the document is opened at full
// speed; a document that cannot be opened leaves the error screen.
void openDocument(std::string path, const char* password = nullptr) {
    layers.clear();

    PGLogo* loading = PGLogo::create();
    loading->setLoading(true);
    FZScreen::startDirectList();
    loading->render();
    FZScreen::endAndDisplayList();
    FZScreen::waitVblankStart();
    FZScreen::swapBuffers();
    FZScreen::checkEvents();
    loading->release();

    FZScreen::setSpeed(FZScreen::kSpeedStandard);
    PGDocument* document = PGDocumentFactory::create(path, password);
    FZScreen::setSpeed(PGUser::options.pspSpeed);
    if (document) {
        layers.push(document);
    } else {
        showErrorScreen(PGDocumentFactory::openFailure());
        if (PGDocumentFactory::needsPassword()) askPassword(path, password != nullptr);
    }
    redraw = true;
}

// The password typed opens the file, or asks again; it is kept nowhere, logged nowhere, and
// its copy here is cleared once the file is open.
void openWithPassword() {
    PGKeyboard* keyboard = layers.topmost<PGKeyboard>();
    if (!keyboard) return;
    char password[kKeyboardMaxBytes + 1];
    pgKeyboardCopyText(keyboard->getText(), password);
    layers.pop();
    openDocument(passwordPath, password);
    for (volatile char* p = password; p < password + sizeof password; ++p) *p = 0;
}

// Returns false when the program must end.
bool carryOut(int command) {
    switch (command) {
    case PG_CMD_CLOSE_TOP_LAYER:
        layers.pop();
        break;
    case PG_CMD_REDRAW:
        redraw = true;
        break;
    case PG_CMD_EXIT:
        saveBeforeExit(layers.topmost<PGDocument>());
        layers.clear();
        FZScreen::close();
        FZScreen::exit();
        return false;
    case PG_CMD_RELOAD:
        reloadCountdown = 59;
        break;
    case PG_CMD_OUT_OF_MEMORY:
        showErrorScreen(PGDocument::kNotEnoughMemory);
        break;
    case PG_CMD_OPEN_FILE: {
        PGFileChooser* chooser = layers.topmost<PGFileChooser>();
        if (!chooser) break;
        std::string path;
        chooser->getFullPath(path);
        openDocument(path);
        break;
    }
    case PG_CMD_OPEN_DOCUMENT: {
        PGMainMenu* menu = layers.topmost<PGMainMenu>();
        if (!menu) break;
        std::string path = menu->getChosenDocument();
        // The document the menu was opened over is shown again as it is, its jumps with it.
        std::string open;
        if (PGDocument* document = layers.topmost<PGDocument>()) document->getFileName(open);
        if (!open.empty() && open == path) {
            layers.pop();
            redraw = true;
        } else {
            openDocument(path);
        }
        break;
    }
    case PG_CMD_MAIN_MENU_POPUP:
        if (PGMainMenu* menu = layers.topmost<PGMainMenu>())
            layers.push(PGPopup::create(menu->getPopupMode(), menu->getPopupText()));
        break;
    case PG_CMD_INVOKE_MAIN_MENU:
        // Stored first, so that the menu's Continue and Recent documents show where the reader is.
        if (PGDocument* document = layers.topmost<PGDocument>()) document->saveLastView();
        layers.push(PGMainMenu::create());
        break;
    case PG_CMD_INVOKE_OPEN_FILE: {
        logtofile("PG_CMD_INVOKE_OPEN_FILE");
        std::string title = "Select document to open";
        layers.push(PGFileChooser::create(title, PG_CMD_OPEN_FILE));
        break;
    }
    case PG_CMD_INVOKE_SELECT_FONT: {
        std::string title = "Select font file to open";
        // The fonts' own folder: picking a font leaves "Open file" where the documents are.
        layers.push(PGFileChooser::create(title, PG_CMD_SET_FONT, &PGUser::Options::lastFontFolder));
        break;
    }
    case PG_CMD_INVOKE_TXT_FG_COLOR:
    case PG_CMD_INVOKE_TXT_BG_COLOR:
    case PG_CMD_INVOKE_PDF_BG_COLOR:
        invokeColorChooser(command);
        break;
    case PG_CMD_SET_TXT_FG_COLOR:
    case PG_CMD_SET_TXT_BG_COLOR:
    case PG_CMD_SET_PDF_BG_COLOR:
        storeColor(command);
        break;
    case PG_CMD_SET_FONT:
        setFont();
        break;
    case PG_CMD_INVOKE_FIND:
        invokeFind();
        break;
    case PG_CMD_FIND:
        find();
        redraw = true;
        break;
    case PG_CMD_PASSWORD:
        openWithPassword();
        break;
    case PG_CMD_PASSWORD_CANCELLED:
        layers.pop();
        redraw = true;
        break;
    default:
        break;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The log's place is known from the first line on.
    FZScreen::setBaseFolder(argc > 0 ? argv[0] : nullptr);
    startLog();
    logtofile("setupCallbacks   ");
    FZScreen::setupCallbacks();
    logtofile("FZScreen::open(argc, argv);");
    FZScreen::open(argc, argv);
    logtofile("FZScreen::setupCtrl();");
    FZScreen::setupCtrl();
    logtofile("PGUser::init();");
    PGUser::init();
    logtofile("FZScreen::setSpeed(PGUser::options.pspSpeed);");
    pspDebugScreenInit();
    logtofile("PGLayer::load();");
    if (!PGLayer::load()) {
        pspDebugScreenPrintf("cannot make the built-in fonts and images: out of memory\n");
        FZScreen::close();
        FZScreen::exit();
        return 1;
    }
    layers.push(PGLogo::create());
    layers.push(PGMainMenu::create());
    logtofile("FZScreen::dcacheWritebackAll();");
    FZScreen::dcacheWritebackAll();
    FZScreen::setSpeed(PGUser::options.pspSpeed);
    redraw = true;
    reloadCountdown = 0;

    for (;;) {
        if (redraw) {
            FZScreen::startDirectList();
            layers.render();
            FZScreen::endAndDisplayList();
            FZScreen::waitVblankStart();
            FZScreen::swapBuffers();
        }
        FZScreen::checkEvents();
        pspDebugScreenSetXY(0, 0);
        int buttons = FZScreen::readCtrl();
        if (FZScreen::exitRequested()) {
            // The sample the request came with goes to no layer.
            saveBeforeExit(layers.topmost<PGDocument>());
            FZScreen::close();
            FZScreen::exit();
            return 0;
        }
        redraw = buttons != 0;
        if (reloadCountdown > 0) {
            PGDocument* document = layers.topmost<PGDocument>();
            if (--reloadCountdown == 0 && document) {
                std::string path;
                document->getFileName(path);
                // The same document to the reader: its jumps are still there to go back through.
                PGDocument::History history = document->history();
                openDocument(path);
                if (PGDocument* reopened = layers.topmost<PGDocument>()) reopened->setHistory(history);
            }
        } else if (!carryOut(layers.top()->update(static_cast<unsigned int>(buttons)))) {
            return 0;
        }
        if (!redraw) FZScreen::waitVblankStart();
    }
}
