// A small modal number picker over a document view: a pill with a title and the digits of a
// number, one of them selected. Up and Down change the selected digit, Left and Right move
// between digits, confirm takes the number (brought into its range), back cancels.
#ifndef PAGREL_DOCUMENTS_PGNUMBERPICKER_H
#define PAGREL_DOCUMENTS_PGNUMBERPICKER_H

#include <string>

#include "pglayer.h"

class PGNumberPicker : public PGLayer {
public:
    // Shows `value` with as many digits as `maximum` has, the last one selected; `suffix` is
    // drawn after the digits (for instance "%").
    static PGNumberPicker* create(const std::string& title, int value, int minimum, int maximum,
                                  const std::string& suffix);

    // PG_CMD_CLOSE_TOP_LAYER once the picker is done; `confirmed` then tells how.
    int update(unsigned int buttons) override;
    void render() override;

    bool confirmed() const { return accepted; }
    // The number as the digits show it, brought into minimum..maximum.
    int getValue() const;
    const char* getDigits() const { return digits; }
    int getSelectedDigit() const { return selected; }

protected:
    PGNumberPicker();
    ~PGNumberPicker() override;

private:
    enum { kMaxDigits = 10 };
    std::string title;
    std::string suffix;
    char digits[kMaxDigits + 1];
    int count;
    int selected;
    int minimum, maximum;
    bool accepted;
};

#endif
