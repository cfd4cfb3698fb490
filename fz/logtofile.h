// The program's log file, log.txt in the base folder.
#ifndef PAGREL_FZ_LOGTOFILE_H
#define PAGREL_FZ_LOGTOFILE_H

// Appends `text` and a carriage return and line feed; the file is closed again at once so
// that the line is on the medium even if the program dies afterwards.
void logtofile(char* text);
void logtofile(const char* text);

// Makes log.txt anew with `firstLine` (and a carriage return and line feed) in it. A folder or
// FIFO of that name stays, and nothing is logged.
void beginLog(const char* firstLine);

#endif
