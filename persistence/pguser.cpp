#include "pguser.h"

#include <new>

#include <pspdebug.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tinyxml.h>

#include "fzscreen.h"
#include "pgfilereplace.h"
#include "pgkeptfile.h"

PGUser::Options PGUser::options;
PGUser::Controls PGUser::controls;

namespace {

// Far beyond the largest file the program writes: four strings of at most 1,024 bytes, each
// byte escaped to at most six, and 2 KB of lines (about 27 KB). A larger file is another
// tool's, refused unread.
const size_t kMaxFileBytes = 64 * 1024;

// Keys are compared over at most this many characters.
const size_t kKeyCompareLength = 128;

// Exactly one of the three fields is set.
struct OptionKey {
    const char* key;
    bool PGUser::Options::*flag;
    int PGUser::Options::*number;
    std::string PGUser::Options::*text;
};

// The typed parameter ties a key to a field of its kind: passing an int field to flagKey does not
// compile.
OptionKey flagKey(const char* key, bool PGUser::Options::*f) { return {key, f, nullptr, nullptr}; }
OptionKey numberKey(const char* key, int PGUser::Options::*n) { return {key, nullptr, n, nullptr}; }
OptionKey textKey(const char* key, std::string PGUser::Options::*t) { return {key, nullptr, nullptr, t}; }

// In the order the file lists them, which is not the order of the record.
const OptionKey kOptions[] = {
    flagKey("pdfFastScroll", &PGUser::Options::pdfFastScroll),
    numberKey("txtRotation", &PGUser::Options::txtRotation),
    textKey("txtFont", &PGUser::Options::txtFont),
    textKey("txtTextCodepage", &PGUser::Options::txtTextCodepage),
    textKey("txtFontCodepage", &PGUser::Options::txtFontCodepage),
    numberKey("txtSize", &PGUser::Options::txtSize),
    numberKey("linesGap", &PGUser::Options::linesGap),
    numberKey("borders", &PGUser::Options::borders),
    flagKey("bInvertXO", &PGUser::Options::bInvertXO),
    flagKey("bAutoSave", &PGUser::Options::bAutoSave),
    numberKey("txtFGColor", &PGUser::Options::txtFGColor),
    numberKey("txtBGColor", &PGUser::Options::txtBGColor),
    flagKey("txtJustify", &PGUser::Options::txtJustify),
    numberKey("pspSpeed", &PGUser::Options::pspSpeed),
    flagKey("displayLabels", &PGUser::Options::displayLabels),
    flagKey("pdfInvertColors", &PGUser::Options::pdfInvertColors),
    numberKey("pdfBGColor", &PGUser::Options::pdfBGColor),
    textKey("lastFolder", &PGUser::Options::lastFolder),
    textKey("txtHyphenation", &PGUser::Options::txtHyphenation),
    numberKey("pdfOpeningZoom", &PGUser::Options::pdfOpeningZoom),
    flagKey("pdfContinuous", &PGUser::Options::pdfContinuous),
    textKey("lastFontFolder", &PGUser::Options::lastFontFolder),
    flagKey("comicsRightToLeft", &PGUser::Options::comicsRightToLeft),
};

// What the file holds as this run knows it: what it last wrote, or what load read (in the form
// save would give it); empty when it does not know.
std::string knownContent;

// False when the file found at load may not be replaced (a folder or FIFO of that name, an
// unreadable file, or one whose copy could not be kept): saves then fail as on a full medium.
bool saveAllowed = true;

// The last save failed for want of memory, not of the medium.
bool lastSaveRanOutOfMemory = false;

void formPath(char* path, size_t size) { snprintf(path, size, "%s/%s", FZScreen::basePath(), "user.xml"); }

// Paths may hold any byte; written raw, an '&', '<' or '"' would make a file that no longer
// parses, and the next start would fall back to every default. Control characters go as
// character references: a raw carriage return comes back as a line feed.
std::string escapeAttribute(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Through the cast, bytes from 0x80 up stay above 0x20; as signed chars they would be
            // negative and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                // A carriage return becomes "&#x0D;", six characters and a terminator, so eight
                // bytes are enough.
                char ref[8];
                snprintf(ref, sizeof(ref), "&#x%02X;", static_cast<unsigned char>(c));
                out += ref;
            } else {
                out += c;
            }
            break;
        }
    }
    return out;
}

// The format must take a string and then an int. A line is cut at 255 characters, so this serves
// the short table keys; text values are appended directly in fileContent.
void appendFormat(std::string& out, const char* format, const char* key, int value) {
    char line[256];
    snprintf(line, sizeof(line), format, key, value);
    out += line;
}

std::string fileContent() {
    std::string out;
    out += "<?xml version=\"1.0\" standalone=\"no\" ?>\n";
    out += "<user>\n";
    out += "\t<controls>\n";
    for (const PGUser::Binding& b : PGUser::kBindings)
        appendFormat(out, "\t\t<bind action=\"%s\" button=\"%d\" />\n", b.action, PGUser::controls.*b.field);
    out += "\t</controls>\n";
    out += "\t<options>\n";
    for (const OptionKey& o : kOptions) {
        if (o.text) {
            out += "\t\t<set option=\"";
            out += o.key;
            out += "\" value=\"";
            out += escapeAttribute(PGUser::options.*o.text);
            out += "\" />\n";
        } else {
            int value = o.flag ? (PGUser::options.*o.flag ? 1 : 0) : PGUser::options.*o.number;
            appendFormat(out, "\t\t<set option=\"%s\" value=\"%d\" />\n", o.key, value);
        }
    }
    out += "\t</options>\n";
    out += "</user>\n";
    return out;
}

const size_t kBindingCount = sizeof(PGUser::kBindings) / sizeof(PGUser::kBindings[0]);

// A binding the file does not give keeps its default button, unless a binding the file gives
// took that button: then it is left unbound.
void unbindWhatTheFileTook(const bool given[]) {
    for (size_t i = 0; i < kBindingCount; ++i) {
        const PGUser::Binding& b = PGUser::kBindings[i];
        if (given[i] || PGUser::controls.*b.field == 0) continue;
        for (size_t j = 0; j < kBindingCount; ++j) {
            if (given[j] && PGUser::controls.*PGUser::kBindings[j].field == PGUser::controls.*b.field) {
                PGUser::controls.*b.field = 0;
                break;
            }
        }
    }
}

void readBindings(TiXmlElement* controls) {
    bool given[kBindingCount] = {};
    for (TiXmlElement* e = controls->FirstChildElement("bind"); e; e = e->NextSiblingElement("bind")) {
        const char* action = e->Attribute("action");
        const char* button = e->Attribute("button");
        if (!action || !button) {
            pspDebugScreenPrintf("invalid user.xml in line %d\n", e->Row());
            break;
        }
        int value = atoi(button);
        for (size_t i = 0; i < kBindingCount; ++i) {
            if (strncmp(action, PGUser::kBindings[i].action, kKeyCompareLength) == 0) {
                PGUser::controls.*PGUser::kBindings[i].field = value;
                given[i] = true;
                break;
            }
        }
    }
    unbindWhatTheFileTook(given);
}

void readOptions(TiXmlElement* options) {
    for (TiXmlElement* e = options->FirstChildElement("set"); e; e = e->NextSiblingElement("set")) {
        const char* key = e->Attribute("option");
        const char* value = e->Attribute("value");
        if (!key || !value) {
            pspDebugScreenPrintf("invalid user.xml in line %d\n", e->Row());
            return;
        }
        for (const OptionKey& o : kOptions) {
            if (strncmp(key, o.key, kKeyCompareLength) != 0) continue;
            // With text and number ruled out, the row must be a flag. For a flag, "0" and text
            // that is no number both read as false.
            if (o.text)
                PGUser::options.*o.text = value;
            else if (o.number)
                PGUser::options.*o.number = atoi(value);
            else
                PGUser::options.*o.flag = atoi(value) != 0;
            break;
        }
    }
}

// Whether `value` was outside min..max; it is then the nearest end.
bool keepWithin(int& value, int min, int max) {
    if (value < min) {
        value = min;
        return true;
    }
    if (value > max) {
        value = max;
        return true;
    }
    return false;
}

// A folder of the memory stick: a host folder such as /etc is not, nor one that climbs out with
// "..". A program placed in a host folder (as tests place it) may also keep host folders.
bool isOnTheStick(const std::string& folder) {
    const char* base = FZScreen::basePath();
    bool inside = folder == "ms0:" || folder.compare(0, 5, "ms0:/") == 0 ||
                  (base[0] == '/' && !folder.empty() && folder[0] == '/');
    if (!inside) return false;
    for (size_t at = folder.find(".."); at != std::string::npos; at = folder.find("..", at + 1)) {
        bool starts = at == 0 || folder[at - 1] == '/';
        bool ends = at + 2 == folder.size() || folder[at + 2] == '/';
        if (starts && ends) return false;
    }
    return true;
}

// Colours are 24-bit in the file; the colour chooser hands them over with an alpha byte.
bool reduceToColour(int& colour) {
    // 0xff505050 becomes 0x505050 and returns true, which makes load save the file; 0x505050 is
    // left alone and returns false.
    if ((colour & 0xff000000) == 0) return false;
    colour &= 0x00ffffff;
    return true;
}

// What a file written before these options existed meant by leaving them out: the new defaults
// are for new files only.
void setOptionsOfOlderFiles() {
    PGUser::options.pdfOpeningZoom = PGUser::kOpenActualSize;
    PGUser::options.pdfContinuous = false;
    // Left empty: made from the font and lastFolder once they are read.
    PGUser::options.lastFontFolder.clear();
}

// Where the font chooser of a file without lastFontFolder opens: the font file's folder, or the
// documents' one for the built-in font.
std::string folderOfTheFont() {
    const PGUser::Options& o = PGUser::options;
    std::string::size_type slash = o.txtFont.rfind('/');
    if (o.txtFont == PGUser::kBuiltinFont || slash == std::string::npos) return o.lastFolder;
    return o.txtFont.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// The defaults must come first, since load returns early on a file it cannot use and otherwise
// sets just the fields it finds.
void PGUser::init() {
    setDefaultControls();
    setDefaultOptions();
    load();
}

void PGUser::setDefaultControls() {
    for (const Binding& b : kBindings) controls.*b.field = b.defaultButton;
}

void PGUser::setDefaultOptions() {
    options.pdfFastScroll = false;
    options.txtRotation = 0;
    options.txtFont = kBuiltinFont;
    // Detection alone for a new user.xml; an older file's codepage is tried first, as before.
    options.txtTextCodepage = "Auto";
    options.txtFontCodepage = "CP1251";
    options.bAutoSave = false;
    options.bInvertXO = true;
    options.txtSize = 11;
    options.txtFGColor = 0xffffff;
    options.txtBGColor = 0;
    options.txtJustify = true;
    options.pspSpeed = FZScreen::kSpeedDefault;
    options.displayLabels = true;
    options.pdfInvertColors = false;
    options.pdfBGColor = 0x505050;
    options.linesGap = 0;
    options.borders = 10;
    options.lastFolder = FZScreen::basePath();
    options.txtHyphenation = "auto";
    options.pdfOpeningZoom = kOpenFitTextWidth;
    options.pdfContinuous = true;
    options.lastFontFolder = FZScreen::basePath();
    options.comicsRightToLeft = false;
}

void PGUser::load() {
    char path[1024];
    formPath(path, sizeof(path));
    saveAllowed = true;
    knownContent.clear();
    {
        TiXmlDocument doc;
        std::string why;
        KeptFile state = readKeptXml(path, kMaxFileBytes, doc, why);
        // A first start: nothing to say, the defaults are what the user has (and what a file
        // would need to hold before one is worth writing).
        if (state == KeptFile::missing) {
            knownContent = fileContent();
            return;
        }
        // A declaration or comments alone parse without error but give nothing to read.
        TiXmlElement* root = state == KeptFile::parsed ? doc.RootElement() : nullptr;
        if (!root) {
            pspDebugScreenPrintf("invalid %s, cannot load preferences: %s\n", path,
                                 state == KeptFile::parsed ? "no element" : why.c_str());
            // Not ours to replace, or kept aside first for whoever can mend it: the next save
            // makes a new one.
            if (state == KeptFile::unusable || !keepAsBad(path)) saveAllowed = false;
            return;
        }
        TiXmlElement* controlsNode = root->FirstChildElement("controls");
        if (controlsNode)
            readBindings(controlsNode);
        else
            pspDebugScreenPrintf("no controls found in user.xml\n");
        TiXmlElement* optionsNode = root->FirstChildElement("options");
        setOptionsOfOlderFiles();
        if (optionsNode)
            readOptions(optionsNode);
        else
            pspDebugScreenPrintf("no options found in user.xml\n");
    }

    bool repaired = false;
    if (options.txtRotation != 0 && options.txtRotation != 90 && options.txtRotation != 180 &&
        options.txtRotation != 270) {
        options.txtRotation = 0;
        repaired = true;
    }
    repaired |= reduceToColour(options.txtFGColor);
    repaired |= reduceToColour(options.txtBGColor);
    repaired |= reduceToColour(options.pdfBGColor);
    if ((unsigned)options.pspSpeed >= FZScreen::kSpeedLevels) {
        options.pspSpeed = FZScreen::kSpeedDefault;
        repaired = true;
    }
    repaired |= keepWithin(options.txtSize, kMinTxtSize, kMaxTxtSize);
    repaired |= keepWithin(options.linesGap, kMinLinesGap, kMaxLinesGap);
    repaired |= keepWithin(options.borders, kMinBorders, kMaxBorders);
    repaired |= keepWithin(options.pdfOpeningZoom, 0, kOpeningZooms - 1);
    if (!isOnTheStick(options.lastFolder)) {
        options.lastFolder = FZScreen::basePath();
        repaired = true;
    }
    if (options.lastFontFolder.empty() || !isOnTheStick(options.lastFontFolder)) {
        // Absent is no fault, but one the stick cannot have is.
        repaired |= !options.lastFontFolder.empty();
        options.lastFontFolder = folderOfTheFont();
        if (!isOnTheStick(options.lastFontFolder)) options.lastFontFolder = options.lastFolder;
    }
    if (repaired)
        save();
    else
        knownContent = fileContent();
}

bool PGUser::save() {
    char path[1024];
    formPath(path, sizeof(path));
    lastSaveRanOutOfMemory = false;
    bool written = false;
    // Called from destructors too: memory running out is a save that failed, never a throw.
    try {
        std::string content = fileContent();
        written = saveAllowed && replaceFileWhole(path, content);
        if (written) knownContent.swap(content);
    } catch (const std::bad_alloc&) {
        lastSaveRanOutOfMemory = true;
    }
    if (!written) {
        knownContent.clear();
        pspDebugScreenPrintf("cannot save prefs to %s%s\n", path, lastSaveRanOutOfMemory ? ": not enough memory" : "");
    }
    return written;
}

bool PGUser::saveIfChanged() {
    try {
        if (!knownContent.empty() && knownContent == fileContent()) return true;
    } catch (const std::bad_alloc&) {
        lastSaveRanOutOfMemory = true;
        return false;
    }
    return save();
}

const char* PGUser::cannotSaveText() {
    return lastSaveRanOutOfMemory ? kNoMemoryToSaveText : kCannotSaveText;
}

bool PGUser::isBound(int binding) { return binding >= 1 && binding < FZScreen::kButtonCount; }

// The check comes before the indexing, so a binding of -3 or 99 from the file yields 0 instead of
// reading outside reps, which needs kButtonCount entries.
int PGUser::boundReps(int binding, const int* reps) { return isBound(binding) ? reps[binding] : 0; }
