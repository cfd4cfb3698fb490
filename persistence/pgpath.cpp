/*
 * Copies a path, dropping each slash that follows one already copied.
 */
#include "pgpath.h"

std::string collapseSlashes(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}
