// A base folder of its own for each test process, and small file helpers.
#ifndef PAGREL_TESTS_PERSISTENCETESTFOLDER_H
#define PAGREL_TESTS_PERSISTENCETESTFOLDER_H

#include <functional>
#include <string>

// The base folder the program sees (set through FZScreen::open on first call); empty of
// the files the tests make after clearBaseFolder(); removed when the test process exits.
const std::string& baseFolder();
void clearBaseFolder();
std::string basePathOf(const char* name);

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// Runs `scenario` in a forked child, which starts with the parent's memory but keeps its own
// changes: the way to give each scenario a store that is loaded anew, as at a fresh start.
// Failures inside the child are printed by the child and fail the calling test.
void inFreshProcess(const std::function<void()>& scenario);

// Makes every later write that would grow a file past `bytes` fail (as a full medium or a
// write cut short would), until the returned limit is put back with restoreFileSizeLimit.
long limitFileSize(long bytes);
void restoreFileSizeLimit(long previous);

#endif
