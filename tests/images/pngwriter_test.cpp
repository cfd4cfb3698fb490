// The desktop side's PNG writer: what it writes reads back the same, into a file or into
// memory alike, and a write that does not reach the disk is a failure.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "pngwriter.h"
#include "tempfolder.h"

namespace {

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        unsigned char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(f);
    }
    return bytes;
}

// Rows 7 bytes apart of which the writer takes the first 2 pixels' worth (6 bytes of RGB).
const unsigned char kRows[] = {
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xee,  //
    0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0, 0xee,  //
    0xd0, 0xe0, 0xf0, 0x01, 0x02, 0x03, 0xee,
};

PngPixels picture() {
    PngPixels p;
    p.width = 2;
    p.height = 3;
    p.colorType = PNG_COLOR_TYPE_RGB;
    p.rows = kRows;
    p.stride = 7;
    return p;
}

}  // namespace

TEST(PngWriter, AFileReadsBackAsWrittenAndHoldsTheBytesOfTheMemoryForm) {
    TempFolder folder;
    std::string path = folder.at("p.png");
    ASSERT_TRUE(writePngFile(path.c_str(), picture()));
    std::vector<unsigned char> inMemory;
    ASSERT_TRUE(writePngBytes(picture(), inMemory));
    EXPECT_EQ(fileBytes(path), inMemory);

    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, inMemory.data(), inMemory.size()));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 3u);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(0, memcmp(&pixels[y * 6], &kRows[y * 7], 6)) << "row " << y;
    }
}

TEST(PngWriter, WritesThatCannotBeDoneFail) {
    EXPECT_FALSE(writePngFile("/nonexistent-folder/p.png", picture())) << "no folder to make it in";
    EXPECT_FALSE(writePngFile("/dev/full", picture())) << "a medium that takes no bytes";
    PngPixels refused = picture();
    refused.bitDepth = 3;  // no such depth: libpng refuses the header
    std::vector<unsigned char> out = {1, 2, 3};
    EXPECT_FALSE(writePngBytes(refused, out));
}
