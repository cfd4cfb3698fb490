// A small modal number picker over a document view: a pill with a title and the digits of a
// number, one of them selected. Up and Down change the selected digit, Left and Right move
// between digits, confirm takes the number when it is in its range and says so when it is not,
// back cancels. Under the digits, the label the view gives the number (a page's own label).
#ifndef PAGREL_DOCUMENTS_PGNUMBERPICKER_H
#define PAGREL_DOCUMENTS_PGNUMBERPICKER_H

#include <string>

#include "pglayer.h"

class PGDocument;

class PGNumberPicker : public PGLayer {
public:
    // Shows `value` with as many digits as `maximum` has, the last one selected; `suffix` is
    // drawn after the digits (for instance "%" or "of 12"). A number outside minimum..maximum
    // is refused on confirm with `refusal`, a format that takes the number ("No page %d").
    // `labels`, when given, names the number shown (PGDocument::getPageLabel).
    static PGNumberPicker* create(const std::string& title, int value, int minimum, int maximum,
                                  const std::string& suffix, const char* refusal, PGDocument* labels = nullptr);

    // PG_CMD_CLOSE_TOP_LAYER once the picker is done; `confirmed` then tells how.
    int update(unsigned int buttons) override;
    void render() override;

    bool confirmed() const { return accepted; }
    // The number as the digits show it, brought into minimum..maximum.
    int getValue() const;
    const char* getDigits() const { return digits; }
    int getSelectedDigit() const { return selected; }
    // What shows under the digits: the refusal of the number confirmed last, or the label of the
    // number shown; empty for neither.
    const char* getNote() const { return note; }
    const std::string& getSuffix() const { return suffix; }

protected:
    PGNumberPicker();
    ~PGNumberPicker() override;

private:
    // The number the digits show, in or out of range.
    long long shown() const;
    // The note for the number shown, after a digit changed.
    void noteLabel();

    enum { kMaxDigits = 10, kNoteBytes = 96 };
    std::string title;
    std::string suffix;
    std::string refusal;
    PGDocument* labels;
    char digits[kMaxDigits + 1];
    char note[kNoteBytes];
    int count;
    int selected;
    int minimum, maximum;
    bool accepted;
};

#endif
