/*
 * Appends a line to log.txt, dropping it when the file cannot be opened.
 */
#include "logtofile.h"

#include <stdio.h>
#include <string.h>

#include "fzscreen.h"

void logtofile(char* text) {
    char path[1024];
    snprintf(path, sizeof(path), "%s/%s", FZScreen::basePath(), "log.txt");
    FILE* f = fopen(path, "at");
    if (!f) return;
    fwrite(text, 1, strlen(text), f);
    fwrite("\r\n", 1, 2, f);
    fclose(f);
}

void logtofile(const char* text) {
    // Without the cast this overload would call itself forever.
    logtofile(const_cast<char*>(text));
}
