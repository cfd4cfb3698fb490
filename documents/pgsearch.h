// A search through an open document: the text typed, the document's parts (a PDF's pages, a
// text's stretches) gone through a slice at a time from the part being read on, wrapping at the
// end, the hits found so far, and the one shown. The view feeds each part to the matcher and
// adds what it finds; the view base drives it, a slice a frame, and shows the hits.
#ifndef PAGREL_DOCUMENTS_PGSEARCH_H
#define PAGREL_DOCUMENTS_PGSEARCH_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "pgkeyboardtext.h"
#include "searchmatch.h"

// One hit, as the view that found it can show it again.
struct PGSearchHit {
    // A line of text around the words found, UTF-8, the words at markFrom..markTo (bytes).
    static constexpr int kContextBytes = 80;

    int part;   // the view's part the hit was found in
    int first;  // the view's positions of the first and the last character found
    int last;
    // Where the list says it is: a page's number ("412") or a percentage ("41%").
    char where[12];
    char context[kContextBytes];
    unsigned char markFrom, markTo;
};

class PGSearch : private PGSearchSink {
public:
    // A word common enough to have more hits than this ends the search there.
    static constexpr size_t kMostHits = 5000;

    enum State { kSearching, kDone, kStopped };

    PGSearch();

    // A search for `utf8` over parts 0..parts-1, from `firstPart` on to the last, then from the
    // first back round to `firstPart`, which so comes twice: the second time for what lies
    // before where the reading was. False when the text holds nothing to look for.
    bool begin(const char* utf8, int parts, int firstPart);

    const char* text() const { return text_; }
    State state() const { return state_; }
    bool searching() const { return state_ == kSearching; }

    // The part to search next, and whether the search came round to it again (wrapped).
    int part() const { return part_; }
    bool wrapped() const { return wrapped_; }
    // Past the part searched: the next one, or the end.
    void next();
    void stop();
    // How many of the search's steps (parts, the first twice) are done, of how many.
    int stepsDone() const { return steps_; }
    int stepCount() const { return parts_ + 1; }

    // The view feeds a part's characters to the matcher, having set where the matches it
    // reports go.
    PGSearchMatcher& matcher() { return matcher_; }
    void setSink(PGSearchSink* sink) { sink_ = sink; }

    // Adds a hit the view found, when it is not the hit found already at the same place (the
    // start part's two visits) and there is room: at kMostHits the search ends.
    void add(const PGSearchHit& hit);
    size_t count() const { return hits_.size(); }
    const PGSearchHit& hit(size_t i) const { return hits_[i]; }

    // The hit on the screen, or -1 for none.
    int shown() const { return shown_; }
    void setShown(int index) { shown_ = index; }

    // Writes a window of characters as a hit's context: `chars` (n of them, blanks and line ends
    // already made single blanks) with the words found at from..to.
    static void setContext(PGSearchHit& hit, const uint32_t* chars, int n, int from, int to);

private:
    PGSearch(const PGSearch&) = delete;
    PGSearch& operator=(const PGSearch&) = delete;
    void found(int first, int last) override;

    char text_[kKeyboardMaxBytes + 1];
    PGSearchPattern pattern_;
    PGSearchMatcher matcher_;
    PGSearchSink* sink_;
    State state_;
    int parts_;
    int firstPart_;
    int part_;
    bool wrapped_;
    int steps_;
    std::vector<PGSearchHit> hits_;
    int shown_;
};

#endif
