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

bool parseKeptXml(const std::string& content, TiXmlDocument& doc) {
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
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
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
