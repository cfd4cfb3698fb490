// PNG decoding from a file stream.
#include "fuzzsupport.h"
#include "fzimage.h"
#include "fzinstreamstd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzFile("image.png", data, size);
    FZInputStreamStd* in = FZInputStreamStd::create(path.c_str());
    // The file was just written, so a failed open is an error of the run, not of the input.
    FUZZ_CHECK(in != nullptr);
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    // Rejected input ends here; the stream is already released on both paths.
    if (!image) return 0;
    unsigned w = 0, h = 0;
    image->getDimensions(w, h);
    FUZZ_CHECK(w >= 1 && w <= 512 && h >= 1 && h <= 512);
    image->release();
    return 0;
}
