// The state of a search and its hits (see pgsearch.h).
#include "pgsearch.h"

#include <string.h>

#include "pgutf8.h"

namespace {

// The context keeps this many bytes of the text before the words found, so that the words
// show near the row's start however long the line around them is.
const int kBytesBefore = 24;

int utf8Length(uint32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

PGSearch::PGSearch()
    : matcher_(pattern_, *this),
      sink_(nullptr),
      state_(kDone),
      parts_(0),
      firstPart_(0),
      part_(-1),
      wrapped_(false),
      steps_(0),
      shown_(-1) {
    text_[0] = 0;
}

bool PGSearch::begin(const char* utf8, int parts, int firstPart) {
    pgKeyboardCopyText(utf8 ? utf8 : "", text_);
    hits_.clear();
    shown_ = -1;
    steps_ = 0;
    parts_ = parts > 0 ? parts : 0;
    firstPart_ = firstPart < 0 || firstPart >= parts_ ? 0 : firstPart;
    part_ = firstPart_;
    wrapped_ = false;
    bool any = pattern_.set(text_);
    matcher_.restart();
    if (!any || parts_ == 0) {
        state_ = kDone;
        part_ = -1;
        return any;
    }
    state_ = kSearching;
    return true;
}

void PGSearch::next() {
    if (state_ != kSearching) return;
    ++steps_;
    if (wrapped_ && part_ == firstPart_) {
        state_ = kDone;
        part_ = -1;
        return;
    }
    ++part_;
    if (part_ >= parts_) {
        // Round from the first part; the text begins afresh there.
        part_ = 0;
        wrapped_ = true;
        matcher_.reset();
    }
}

void PGSearch::stop() {
    if (state_ == kSearching) state_ = kStopped;
}

void PGSearch::found(int first, int last) {
    if (sink_) sink_->found(first, last);
}

void PGSearch::add(const PGSearchHit& hit) {
    // The start part's second visit may come upon what its first one found.
    for (size_t i = 0; i < hits_.size() && hits_[i].part == firstPart_; ++i)
        if (hits_[i].first == hit.first && hits_[i].part == hit.part) return;
    if (hits_.size() >= kMostHits) return;
    hits_.push_back(hit);
    if (hits_.size() >= kMostHits) {
        state_ = kDone;
        part_ = -1;
    }
}

void PGSearch::setContext(PGSearchHit& hit, const uint32_t* chars, int n, int from, int to) {
    if (from < 0) from = 0;
    if (to > n) to = n;
    int start = from, before = 0;
    while (start > 0 && before + utf8Length(chars[start - 1]) <= kBytesBefore) before += utf8Length(chars[--start]);
    // A row begins with a word, not with the tail of one cut off.
    if (start > 0) {
        int word = start;
        while (word < from && chars[word] != ' ') ++word;
        if (word < from) start = word + 1;
    }
    int bytes = 0;
    hit.markFrom = hit.markTo = 0;
    const int room = PGSearchHit::kContextBytes - 1;
    for (int i = start; i < n; ++i) {
        if (i == from) hit.markFrom = (unsigned char)bytes;
        if (bytes + utf8Length(chars[i]) > room) break;
        bytes += pgUtf8Encode(chars[i], hit.context + bytes);
        if (i >= from && i < to) hit.markTo = (unsigned char)bytes;
    }
    if (hit.markTo < hit.markFrom) hit.markTo = hit.markFrom;
    hit.context[bytes] = 0;
}
