// The private working folder of a run and its "ms0:" link, removed on every way out.
#include <unistd.h>

#include <mutex>
#include <string>

#include "hostinternal.h"

namespace {
std::mutex lock;
std::string* folder = new std::string();
std::string* linkPath = new std::string();
}  // namespace

namespace host {

void beginSession(const std::string& f, const std::string& l) {
    std::lock_guard<std::mutex> guard(lock);
    *folder = f;
    *linkPath = l;
}

void endSession() {
    std::lock_guard<std::mutex> guard(lock);
    if (!linkPath->empty()) unlink(linkPath->c_str());
    if (!folder->empty()) rmdir(folder->c_str());
    linkPath->clear();
    folder->clear();
}

}  // namespace host
