// PNG decoding from a block of memory, as the built-in images are decoded, and the texture
// made from the result.
#include "fuzzsupport.h"
#include "fzimage.h"
#include "fzinstreammem.h"
#include "fztexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    fuzzBaseFolder();
    // The stream reads the fuzzer's own block, which ends exactly where the input ends.
    FZInputStreamMem* in = FZInputStreamMem::create(const_cast<char*>(reinterpret_cast<const char*>(data)),
                                                    static_cast<int>(size));
    FZImage* image = FZImage::createFromPNG(in);
    in->release();
    if (!image) return 0;
    unsigned w = 0, h = 0;
    image->getDimensions(w, h);
    FUZZ_CHECK(w >= 1 && w <= 512 && h >= 1 && h <= 512);
    FUZZ_CHECK(image->getData() != nullptr);
    FZTexture* texture = FZTexture::createFromImage(image, false);
    if (texture) texture->release();
    image->release();
    return 0;
}
