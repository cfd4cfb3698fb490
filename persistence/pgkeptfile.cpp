#include "pgkeptfile.h"

#include <errno.h>
#include <fcntl.h>
#include <pspdebug.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include "pgfilereplace.h"

namespace {

// Far beyond any store the program writes (a bookmark takes about 200 bytes); a larger file is
// not one of ours and is left alone rather than read into memory.
const off_t kMaxKeptFileBytes = 32 * 1024 * 1024;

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

}  // namespace

KeptFile readKeptFile(const char* path, std::string& content, std::string& why) {
    content.clear();
    why.clear();
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return KeptFile::missing;
        why = strerror(errno);
        return KeptFile::unusable;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        close(fd);
        return KeptFile::unusable;
    }
    if (st.st_size > kMaxKeptFileBytes) {
        why = "file too large";
        close(fd);
        return KeptFile::unusable;
    }
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = strerror(errno);
            close(fd);
            content.clear();
            return KeptFile::unusable;
        }
        content.append(buffer, static_cast<size_t>(n));
        if (static_cast<off_t>(content.size()) > kMaxKeptFileBytes) {
            why = "file too large";
            close(fd);
            content.clear();
            return KeptFile::unusable;
        }
    }
    close(fd);
    return KeptFile::read;
}

bool parseKeptXml(const std::string& content, TiXmlDocument& doc, std::string& error) {
    size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Line ends become single line feeds, as TinyXML's own file loading makes them, so that
    // line numbers in messages count the lines an editor shows.
    std::string text;
    text.reserve(content.size() - start);
    for (size_t i = start; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\r') {
            text += '\n';
            if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else if (c == 0) {
            // TinyXML reads a C string: a zero byte would end the document early, silently.
            text += ' ';
        } else {
            text += c;
        }
    }
    if (nestsTooDeep(text)) {
        error = "elements nested too deeply";
        return false;
    }
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (!doc.Error()) {
        makeDeclarationsPrintable(&doc);
        return true;
    }
    error = doc.ErrorDesc() ? doc.ErrorDesc() : "";
    return false;
}

bool keepBadCopy(const char* path, const std::string& content) {
    // An empty file holds nothing to keep, and must not replace an older copy that does.
    if (content.empty()) return true;
    std::string copy = std::string(path) + ".bad";
    bool kept = replaceFileWhole(copy.c_str(), [&content](FILE* f) {
        return fwrite(content.data(), 1, content.size(), f) == content.size();
    });
    if (kept)
        pspDebugScreenPrintf("kept the unreadable %s as %s\n", path, copy.c_str());
    else
        pspDebugScreenPrintf("cannot keep the unreadable %s as %s\n", path, copy.c_str());
    return kept;
}
