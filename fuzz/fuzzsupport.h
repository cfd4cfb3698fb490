// What the fuzz targets share: a base folder of their own on the headless screen, input bytes
// as files, and checks that end the run with a message libFuzzer (or the corpus replay) reports.
#ifndef PAGREL_FUZZ_FUZZSUPPORT_H
#define PAGREL_FUZZ_FUZZSUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

[[noreturn]] void fuzzFailed(const char* file, int line, const char* what);

// A property of the code under test; unlike assert it is never compiled out.
#define FUZZ_CHECK(condition)                                          \
    do {                                                               \
        if (!(condition)) fuzzFailed(__FILE__, __LINE__, #condition);  \
    } while (0)

// The program's base folder for this process: a fresh temporary folder, set up once through
// FZScreen::open on the headless screen, with the default preferences; removed at exit.
const std::string& fuzzBaseFolder();

// Writes the bytes to `name` in the base folder and returns its full path.
std::string fuzzFile(const char* name, const uint8_t* data, size_t size);

// Takes the first bytes of the input as small numbers for the target's choices.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}
    // The next byte, or 0 when the input is used up.
    unsigned byte() { return size ? (--size, *data++) : 0; }
    // The next `count` bytes (fewer at the end) as a string.
    std::string bytes(size_t count);
    // The next four bytes as a 32-bit number in the machine's order, zeros past the end.
    int number();
    const uint8_t* rest() const { return data; }
    size_t left() const { return size; }

private:
    const uint8_t* data;
    size_t size;
};

#endif
