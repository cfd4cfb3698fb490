// The program's log file, log.txt in the base folder.
#ifndef PAGREL_FZ_LOGTOFILE_H
#define PAGREL_FZ_LOGTOFILE_H

// Appends `text` and a carriage return and line feed; the file is closed again at once so
// that the line is on the medium even if the program dies afterwards.
void logtofile(char* text);
void logtofile(const char* text);

#include <stdio.h>

// log.txt opened for appending, emptied first when `anew`; null unless it is a regular file,
// since opening a FIFO of that name for writing would wait for a reader for ever.
FILE* openLog(bool anew);

#endif
