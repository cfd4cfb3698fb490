// The Palm DOC reader: recognising a container, decoding its records, and the PalmDOC
// decompression on its own.
#include <stdlib.h>

#include "fuzzsupport.h"
#include "palm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzFile("book.pdb", data, size);
    int isPalm = palmdoc_is_palmdoc(path.c_str());
    int length = -1;
    int isHtml = -1;
    char* text = palmdoc_decode(path.c_str(), &length, &isHtml);
    if (text) {
        FUZZ_CHECK(isPalm == 1);
        FUZZ_CHECK(length >= 0);
        FUZZ_CHECK(isHtml == 0 || isHtml == 1);
        FUZZ_CHECK(text[length] == 0);
        free(text);
    }

    // The whole input as one compressed record.
    unsigned char out[kPalmRecordBytes];
    bool intact = true;
    int inLength = size > 65536 ? 65536 : static_cast<int>(size);
    int n = palmdoc_decompress(data, inLength, out, kPalmRecordBytes, intact);
    FUZZ_CHECK(n >= 0 && n <= kPalmRecordBytes);
    // Into a buffer too small for it: the count never passes the room given.
    intact = true;
    n = palmdoc_decompress(data, inLength, out, 16, intact);
    FUZZ_CHECK(n >= 0 && n <= 16);
    return 0;
}
