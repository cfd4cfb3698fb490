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

// Like inFreshProcess, but returns the child's exit status (128 + the signal if one ended it)
// instead of expecting 0; a scenario that finishes exits with 1 if it saw a failure, else 0.
int statusOfFreshProcess(const std::function<void()>& scenario);

// In a forked child: goes on as the user "nobody" (uid and gid 65534), for whom the base folder
// is read-only. False when that cannot be done (the tests do not run as root).
bool becomeAnotherUser();

// Makes every later write that would grow a file past `bytes` fail (as a full medium or a
// write cut short would), until the returned limit is put back with restoreFileSizeLimit.
long limitFileSize(long bytes);
void restoreFileSizeLimit(long previous);

#endif
