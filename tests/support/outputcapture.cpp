/*
 * Points descriptor 1 or 2 at a temporary file, so output from stdio, iostreams and direct writes
 * to the descriptor is caught alike. begin and end share one static record per stream. The two
 * must alternate: a second begin, or an end without a begin, aborts the process.
 */
#include "outputcapture.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace {

struct Capture {
    int saved = -1;  // the stream's own descriptor while captured
    std::string path;
};

Capture& captureOf(int fd) {
    static Capture out, err;
    return fd == 1 ? out : err;
}

void flushStreams() {
    fflush(stdout);
    fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
}

void begin(int fd) {
    Capture& c = captureOf(fd);
    if (c.saved >= 0) abort();  // a capture of this stream is already running
    flushStreams();
    std::string pattern = (std::filesystem::temp_directory_path() / "pagrel-capture-XXXXXX").string();
    int file = mkstemp(&pattern[0]);
    if (file < 0) abort();
    c.path = pattern;
    c.saved = dup(fd);
    dup2(file, fd);
    close(file);
}

std::string end(int fd) {
    Capture& c = captureOf(fd);
    if (c.saved < 0) abort();  // nothing was being captured
    flushStreams();
    // This also closes the last descriptor held here on the temporary file, which is why the text
    // is read back through the stored path before the unlink.
    dup2(c.saved, fd);
    close(c.saved);
    c.saved = -1;
    std::string text;
    if (FILE* f = fopen(c.path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
        fclose(f);
    }
    unlink(c.path.c_str());
    return text;
}

}  // namespace

void captureStdout() {
    begin(1);
}

std::string capturedStdout() {
    return end(1);
}

void captureStderr() {
    begin(2);
}

std::string capturedStderr() {
    return end(2);
}
