// A question before a deed that cannot be undone, over whatever lies beneath: the confirm button
// does it, the back button leaves everything as it was. Its owner holds it while it is open and
// hands it the frames, as the document view does its number picker.
#ifndef PAGREL_UI_PGQUESTION_H
#define PAGREL_UI_PGQUESTION_H

#include <string>

#include "pglayer.h"

class PGQuestion : public PGLayer {
public:
    // `text` is the question ("Delete this bookmark?"), one line or a few.
    static PGQuestion* create(const std::string& text);

    // PG_CMD_CLOSE_TOP_LAYER once answered; `confirmed` then tells how.
    int update(unsigned int buttons) override;
    void render() override;

    bool confirmed() const { return accepted; }
    const std::string& getText() const { return text; }

protected:
    explicit PGQuestion(const std::string& text);
    ~PGQuestion() override;

private:
    std::string text;
    // The question and an empty line, where the answers are drawn.
    std::string shown;
    bool accepted;
};

#endif
