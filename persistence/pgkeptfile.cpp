#include "pgkeptfile.h"

#include <pspdebug.h>
#include <string.h>
#include <tinyxml.h>

#include <new>

#include "fzfile.h"
#include "pgfilereplace.h"

namespace {

// TinyXML parses, prints and frees a tree by recursion, one level of the stack per level of
// elements: a small file of nothing but nested tags would overflow the stack and stop the
// program at every start. The files the program writes nest four deep.
const int kMaxNesting = 64;

// Just past the first `end` at or after p, or the end of the text.
size_t past(const std::string& text, size_t p, const char* end) {
    size_t at = text.find(end, p);
    return at == std::string::npos ? text.size() : at + strlen(end);
}

// Whether elements nest deeper than kMaxNesting, counted the way a parser opens and closes
// them; comments, declarations and character data are passed over, quoted attribute values
// may hold any character.
bool nestsTooDeep(const std::string& text) {
    int depth = 0;
    size_t p = 0;
    while ((p = text.find('<', p)) != std::string::npos) {
        if (text.compare(p, 4, "<!--") == 0) {
            p = past(text, p + 4, "-->");
        } else if (text.compare(p, 9, "<![CDATA[") == 0) {
            p = past(text, p + 9, "]]>");
        } else if (text.compare(p, 2, "<?") == 0) {
            p = past(text, p + 2, "?>");
        } else if (text.compare(p, 2, "<!") == 0) {
            p = past(text, p + 2, ">");
        } else if (text.compare(p, 2, "</") == 0) {
            if (depth > 0) --depth;
            p = past(text, p + 2, ">");
        } else {
            char quote = 0;
            size_t q = p + 1;
            for (; q < text.size(); ++q) {
                char c = text[q];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            bool empty = q < text.size() && text[q - 1] == '/';
            if (!empty && ++depth > kMaxNesting) return true;
            p = q < text.size() ? q + 1 : q;
        }
    }
    return false;
}

// Without the characters that end a declaration's value or its parsing when written back as
// they are.
std::string printableValue(const char* value) {
    std::string out;
    for (const char* p = value ? value : ""; *p; ++p)
        if (!strchr("&<>\"?", *p)) out += *p;
    return out;
}

// TinyXML writes a declaration's values without escaping them: one read with an ampersand, a
// quote or an angle bracket in a value (anywhere in the file) would be written so that the file
// no longer parses, and the next start would find the store unusable. Such a declaration is
// kept without those characters. The depth is bounded by the nesting check before the parse.
void makeDeclarationsPrintable(TiXmlNode* node) {
    for (TiXmlNode* child = node->FirstChild(); child;) {
        TiXmlNode* next = child->NextSibling();
        if (TiXmlDeclaration* d = child->ToDeclaration()) {
            std::string version = printableValue(d->Version()), encoding = printableValue(d->Encoding()),
                        standalone = printableValue(d->Standalone());
            if (version != d->Version() || encoding != d->Encoding() || standalone != d->Standalone())
                node->ReplaceChild(child, TiXmlDeclaration(version, encoding, standalone));
        } else {
            makeDeclarationsPrintable(child);
        }
        child = next;
    }
}

// Reads a regular file of at most `maxBytes` whole into `content`, straight into its buffer.
KeptFile readWhole(const char* path, size_t maxBytes, std::string& content, std::string& why) {
    content.clear();
    FZFile f;
    if (!f.open(path, FZFile::kRead)) {
        if (FZFile::isMissing(f.error())) return KeptFile::missing;
        why = FZFile::describe(f.error());
        return KeptFile::unusable;
    }
    long long size = f.size();
    if (size < 0) {
        why = FZFile::describe(f.error());
        return KeptFile::unusable;
    }
    if (static_cast<unsigned long long>(size) > maxBytes) {
        why = "file too large";
        return KeptFile::unreadable;
    }
    // One byte more than the size, to see a file that grew since.
    content.resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    while (got < content.size()) {
        int n = f.read(&content[got], content.size() - got);
        if (n < 0) {
            why = FZFile::describe(f.error());
            content.clear();
            return KeptFile::unusable;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > static_cast<size_t>(size)) {
        why = "file too large";
        content.clear();
        return KeptFile::unreadable;
    }
    content.resize(got);
    return KeptFile::parsed;
}

KeptFile readAndParse(const char* path, size_t maxBytes, TiXmlDocument& doc, std::string& why) {
    std::string content;
    // A file that fits its bound may still not fit the heap beside a document.
    try {
        KeptFile state = readWhole(path, maxBytes, content, why);
        if (state != KeptFile::parsed) return state;
        return parseKeptXml(content, doc, why) ? KeptFile::parsed : KeptFile::unreadable;
    } catch (const std::bad_alloc&) {
        content.clear();
        content.shrink_to_fit();
        doc.Clear();
        why = "not enough memory";
        return KeptFile::unreadable;
    }
}

}  // namespace

KeptFile readKeptXml(const char* path, size_t maxBytes, TiXmlDocument& doc, std::string& why) {
    why.clear();
    KeptFile state = readAndParse(path, maxBytes, doc, why);
    if (state != KeptFile::missing) return state;
    // Only a whole content parses: the one that cannot be told from a cut one ends where the
    // whole content does.
    for (int i = 0; i < kTemporaryNames; ++i) {
        std::string temp = temporaryName(path, i), ignored;
        doc.Clear();
        if (readAndParse(temp.c_str(), maxBytes, doc, ignored) != KeptFile::parsed) continue;
        if (FZFile::rename(temp.c_str(), path)) FZFile::sync();
        pspDebugScreenPrintf("took %s from the save that was stopped (%s)\n", path, temp.c_str());
        return KeptFile::parsed;
    }
    doc.Clear();
    return KeptFile::missing;
}

bool parseKeptXml(std::string& content, TiXmlDocument& doc, std::string& error) {
    // Line ends become single line feeds, as TinyXML's own file loading makes them, so that
    // line numbers in messages count the lines an editor shows. Done in place: the file is not
    // held twice.
    size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t out = 0;
    for (size_t i = start; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\r') {
            c = '\n';
            if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else if (c == 0) {
            // TinyXML reads a C string: a zero byte would end the document early, silently.
            c = ' ';
        }
        content[out++] = c;
    }
    content.resize(out);
    if (nestsTooDeep(content)) {
        error = "elements nested too deeply";
        return false;
    }
    doc.Parse(content.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (!doc.Error()) {
        makeDeclarationsPrintable(&doc);
        return true;
    }
    error = doc.ErrorDesc() ? doc.ErrorDesc() : "";
    return false;
}

bool keepAsBad(const char* path) {
    if (FZFile::sizeOf(path) == 0) return true;
    std::string copy = std::string(path) + ".bad";
    // An older copy goes (a link of that name as well, never what it leads to); a folder of
    // that name stays, and then nothing is kept.
    FZFile::Kind old = FZFile::kindOf(copy.c_str());
    if (old == FZFile::kRegular || old == FZFile::kMissing) FZFile::remove(copy.c_str());
    bool kept = FZFile::rename(path, copy.c_str());
    if (kept) {
        FZFile::sync();
        pspDebugScreenPrintf("kept the unreadable %s as %s\n", path, copy.c_str());
    } else {
        pspDebugScreenPrintf("cannot keep the unreadable %s as %s\n", path, copy.c_str());
    }
    return kept;
}
