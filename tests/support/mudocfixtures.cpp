/*
 * Makes pictures and whole documents in memory: PNG and JPEG files, EPUB, CBZ and XPS packages,
 * and tar archives. Pictures begin as a tightly packed buffer of three bytes a pixel, which MuPDF,
 * libjpeg or libpng encodes; a few functions then edit the encoded bytes, or write the chunks by
 * hand, to declare a size the data does not have. The package makers gather a list of ZipEntry and
 * pass it to zipOf. Noise and filler words come from a seeded generator, so the same arguments
 * give the same pixels and words.
 */
#include "mudocfixtures.h"

#include <stdio.h>

#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <mupdf/fitz.h>
#include <png.h>
#include <zlib.h>

#include "zipwriter.h"

namespace {

// Rows of RGB pixels: the colour, with the top tenth black; or, for a seed other than 0, noise.
std::vector<unsigned char> rgbRows(int width, int height, unsigned rgb, unsigned seed = 0) {
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 3);
    // With a seed, `rgb` is not used and there is no black band. A seed of 0 means flat colour,
    // which is why the noisy picture makers turn 0 into 1.
    if (seed) {
        unsigned state = seed;
        for (unsigned char& c : px) {
            state = state * 1103515245u + 12345u;
            // Takes the top byte of the state, since the low bits of such a generator repeat after
            // a short period.
            c = static_cast<unsigned char>(state >> 24);
        }
        return px;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The division rounds down, so a picture less than 10 pixels high has no black band.
            unsigned c = y < height / 10 ? 0 : rgb;
            unsigned char* p = &px[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = (c >> 16) & 0xff;
            p[1] = (c >> 8) & 0xff;
            p[2] = c & 0xff;
        }
    }
    return px;
}

}  // namespace

// Encodes through a MuPDF context of its own and gives an empty string when MuPDF raises an error.
// `px` must hold width * height * 3 bytes.
std::string pngOfRgb(int width, int height, std::vector<unsigned char>& px) {
    std::string out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_pixmap* pix = nullptr;
    fz_buffer* buf = nullptr;
    // fz_try is built on setjmp, so variables set inside it and read after a jump must be marked
    // with fz_var, or the clean-up could see stale values.
    fz_var(pix);
    fz_var(buf);
    fz_try(ctx) {
        // The pixmap borrows the samples and does not copy or free them, so `px` must outlive it.
        // There are no spot colours and no alpha, and a row is width * 3 bytes.
        pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 0, width * 3, px.data());
        buf = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        unsigned char* data = nullptr;
        size_t len = fz_buffer_storage(ctx, buf, &data);
        // The bytes are copied here because `data` belongs to the buffer, which is dropped below.
        out.assign(reinterpret_cast<char*>(data), len);
    }
    // Runs after success and failure alike; dropping a null pointer does nothing, so a failure
    // halfway is covered.
    fz_always(ctx) {
        fz_drop_buffer(ctx, buf);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        out.clear();
    }
    fz_drop_context(ctx);
    return out;
}

std::vector<unsigned char> twoHalves(int width, int height, unsigned left, unsigned right) {
    std::vector<unsigned char> px = rgbRows(width, height, left);
    // Starts below the black band that rgbRows drew, so the band stays whole across both halves.
    // With an odd width the right side has the extra column: 2 and 3 for a width of 5.
    for (int y = height / 10; y < height; ++y) {
        for (int x = width / 2; x < width; ++x) {
            unsigned char* p = &px[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = (right >> 16) & 0xff;
            p[1] = (right >> 8) & 0xff;
            p[2] = right & 0xff;
        }
    }
    return px;
}

namespace {

// Compresses with libjpeg at quality 90. The standard error manager ends the process on a fatal
// error, so no failure is returned to the caller.
std::string jpegOfRows(int width, int height, std::vector<unsigned char>& px, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // libjpeg allocates the output itself when it starts from a null pointer, and leaves it to the
    // caller to free.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first. Quality and progression
    // change the defaults and so come after them, but before compression starts.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // The library advances next_scanline itself as rows are written.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &px[static_cast<size_t>(c.next_scanline) * width * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last bytes and sets `mem` and `size`, so the copy must come after it.
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

}  // namespace

namespace {

// Appends one PNG chunk: length, type, data, checksum, with both numbers big-endian. The length
// counts the data alone, while the checksum covers the type as well. `type` must have four
// characters.
void chunk(std::string& out, const char* type, const std::string& data) {
    unsigned n = static_cast<unsigned>(data.size());
    for (int i = 3; i >= 0; --i) out += char((n >> (8 * i)) & 0xff);
    std::string typed = std::string(type, 4) + data;
    out += typed;
    unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    for (int i = 3; i >= 0; --i) out += char((crc >> (8 * i)) & 0xff);
}

// Called by libpng for each piece of output; the io pointer is the string given to
// png_set_write_fn.
void writeToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng falls back on flushing a FILE when it is given no flush function, and the io pointer here
// is a string.
void flushNothing(png_structp) {}

}  // namespace

std::string jpegOfRgb(int width, int height, std::vector<unsigned char>& rgb, bool progressive) {
    return jpegOfRows(width, height, rgb, progressive);
}

// Inserts an Exif segment into an encoded JPEG and leaves its pixels as they are. The input must
// begin with the two-byte start of image marker.
std::string withExifOrientation(const std::string& jpeg, int orientation) {
    // A TIFF header (big-endian) with one directory entry: tag 0x0112, SHORT, one value.
    std::string tiff = std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    // The value is a big-endian SHORT at the left of a four-byte field. The six zeros after it are
    // the field's other two bytes and a four-byte offset saying that no directory follows.
    tiff += char(0);
    tiff += char(orientation);
    tiff += std::string(6, '\0');
    std::string data = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xff\xe1";
    // A JPEG segment's length includes its own two bytes: the data is 6 + 26 = 32 bytes, so 34 is
    // written.
    segment += char(((data.size() + 2) >> 8) & 0xff);
    segment += char((data.size() + 2) & 0xff);
    segment += data;
    // After the start of image and the JFIF segment when there is one.
    size_t at = 2;
    // The JFIF length is at offset 4 and counts itself, so the segment ends at 4 plus that length:
    // a length of 16 puts the insertion at 20.
    if (jpeg.size() > 6 && static_cast<unsigned char>(jpeg[2]) == 0xff && static_cast<unsigned char>(jpeg[3]) == 0xe0)
        at = 4 + (size_t(static_cast<unsigned char>(jpeg[4])) << 8 | static_cast<unsigned char>(jpeg[5]));
    return jpeg.substr(0, at) + segment + jpeg.substr(at);
}

// Writes with libpng directly, as the interlacing has to be chosen in the header. `rgb` must hold
// width * height * 3 bytes.
std::string interlacedPngOfRgb(int width, int height, std::vector<unsigned char>& rgb) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the structures are then freed and an empty
    // string is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, writeToString, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Adam7 takes seven passes. Every pass is given all the rows, and libpng picks out the pixels
    // that belong to it.
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Makes a PNG whose header gives the full size while its data holds a single row, so a huge
// picture can be declared in a small file. Checksums and compression are valid; only the rows
// after the first are absent.
std::string pngDeclaring(int width, int height) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    for (unsigned v : {unsigned(width), unsigned(height)})
        for (int i = 3; i >= 0; --i) header += char((v >> (8 * i)) & 0xff);
    // The length is given because the literal has zero bytes, at which a plain conversion would
    // stop.
    header += std::string("\x08\x02\0\0\0", 5);  // 8 bits, RGB, no interlace
    chunk(out, "IHDR", header);
    // One row of zeros, compressed.
    std::string row(1 + size_t(width) * 3, '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(row.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(row.data()),
             static_cast<uLong>(row.size()));
    // compress sets `packedSize` to the length used; without the cut, the spare bytes would go
    // into the chunk.
    packed.resize(packedSize);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

// Encodes a real 64 x 64 picture and then rewrites the size in its frame header, so the scan holds
// far less than a large declared size calls for. Each side has two bytes, which limits it to
// 65535. Noise is used because it compresses badly and leaves a scan of some length to cut.
std::string jpegDeclaring(int width, int height, size_t scanBytes) {
    std::vector<unsigned char> px = rgbRows(64, 64, 0, 3);
    std::string jpeg = jpegOfRows(64, 64, px);
    // Walks the segments to the frame header, whose size it changes, and to the scan.
    size_t at = 2;
    // `at` stands on the 0xff of a marker, and the two length bytes after the marker count
    // themselves, so the next segment is 2 + length further on.
    while (at + 4 <= jpeg.size()) {
        unsigned char marker = static_cast<unsigned char>(jpeg[at + 1]);
        size_t length = size_t(static_cast<unsigned char>(jpeg[at + 2])) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
        // 0xc0 is a baseline frame and 0xc2 a progressive one. After the length comes one byte of
        // precision, then the height before the width: 3000 is stored as 0x0b, 0xb8.
        if (marker == 0xc0 || marker == 0xc2) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xff);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xff);
        }
        // The scan header is followed by entropy-coded data, which has no length to step over, so
        // the walk ends here.
        if (marker == 0xda) {
            size_t scan = at + 2 + length;
            // Keeps `scanBytes` of the scan and closes the file with an end of image marker. When
            // the scan is shorter than that, the marker already there is dropped first, so it does
            // not appear twice.
            return jpeg.substr(0, scan + scanBytes < jpeg.size() ? scan + scanBytes : jpeg.size() - 2) + "\xff\xd9";
        }
        at += 2 + length;
    }
    return jpeg;
}

std::string pngPicture(int width, int height, unsigned rgb) {
    std::vector<unsigned char> px = rgbRows(width, height, rgb);
    return pngOfRgb(width, height, px);
}

std::string jpegPicture(int width, int height, unsigned rgb) {
    std::vector<unsigned char> px = rgbRows(width, height, rgb);
    return jpegOfRows(width, height, px);
}

std::string noisyPngPicture(int width, int height, unsigned seed) {
    std::vector<unsigned char> px = rgbRows(width, height, 0, seed ? seed : 1);
    return pngOfRgb(width, height, px);
}

std::string noisyJpegPicture(int width, int height, unsigned seed) {
    std::vector<unsigned char> px = rgbRows(width, height, 0, seed ? seed : 1);
    return jpegOfRows(width, height, px);
}

// Both numbers are in the text, so a paragraph can be told from the others by its words. The colon
// ends the number: "paragraph 1:" does not match paragraph 10.
std::string numberedParagraphs(int chapter, int count) {
    std::string body;
    for (int p = 1; p <= count; ++p) {
        body += "<p>Chapter " + std::to_string(chapter) + " paragraph " + std::to_string(p) +
                ": the quick brown fox jumps over the lazy dog, and then it runs back again across the field.</p>\n";
    }
    return body;
}

// Lays out an EPUB 2 book: container, package file, NCX contents, the caller's files, then the
// chapters. Titles, bodies and `head` go into the XML unescaped, so an ampersand must come as an
// entity.
std::vector<ZipEntry> epubEntries(const std::vector<EpubChapter>& chapters, const std::vector<ZipEntry>& files,
                                  const std::string& head) {
    std::vector<ZipEntry> entries;
    // The EPUB container format wants this entry first in the archive, so nothing may be pushed
    // ahead of it.
    entries.push_back({"mimetype", "application/epub+zip"});
    entries.push_back({"META-INF/container.xml",
                       "<?xml version=\"1.0\"?>\n"
                       "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                       "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                       "</rootfiles></container>\n",
                       true});
    // One pass over the chapters fills all three lists and the texts, so that ids and file names
    // agree: chapter 2 is item "c2" in the manifest, the spine and "chapter2.xhtml". The package
    // and contents files can be written only after it.
    std::string manifest, spine, navPoints;
    std::vector<ZipEntry> texts;
    for (size_t i = 0; i < chapters.size(); ++i) {
        std::string n = std::to_string(i + 1);
        manifest += "<item id=\"c" + n + "\" href=\"chapter" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        navPoints += "<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>" + chapters[i].title +
                     "</text></navLabel><content src=\"chapter" + n + ".xhtml\"/></navPoint>";
        texts.push_back({"OEBPS/chapter" + n + ".xhtml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<head><title>" + chapters[i].title + "</title>" + head + "</head><body><h1>" +
                             chapters[i].title +
                             "</h1>\n" + chapters[i].bodyXhtml + "</body></html>\n",
                         true});
    }
    entries.push_back({"OEBPS/content.opf",
                       "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
                       "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<dc:title>Fixture Book</dc:title><dc:identifier id=\"id\">fixture</dc:identifier></metadata>"
                       "<manifest><item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>" +
                           manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>\n",
                       true});
    entries.push_back({"OEBPS/toc.ncx",
                       "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                       "<head/><docTitle><text>Fixture Book</text></docTitle><navMap>" +
                           navPoints + "</navMap></ncx>\n",
                       true});
    // The names are relative to the package file's folder, as the chapters' links are: "style.css"
    // is stored as "OEBPS/style.css".
    for (const ZipEntry& f : files) {
        ZipEntry e = f;
        e.name = "OEBPS/" + f.name;
        entries.push_back(e);
    }
    entries.insert(entries.end(), texts.begin(), texts.end());
    return entries;
}

std::string epubOf(const std::vector<EpubChapter>& chapters, const std::vector<ZipEntry>& files,
                   const std::string& head) {
    return zipOf(epubEntries(chapters, files, head));
}

// Makes a book that is costly to style: two rules a class, four embedded fonts, and a class on
// each chapter, paragraph and run of words. `classes` must be at least 1, as it is used as a
// divisor.
std::string cssHeavyEpub(int chapters, int paragraphs, int classes) {
    static const char* const kFonts[] = {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSans.ttf",
                                         "DejaVuSans-Bold.ttf"};
    static const char* const kWords[] = {"the",     "of",   "and",      "a",       "to",        "in",
                                         "is",      "that", "it",       "was",     "for",       "on",
                                         "are",     "with", "as",       "his",     "they",      "be",
                                         "package", "network", "administrator", "remembered", "understanding"};
    unsigned state = 7;
    // Gives a number from 0 to below - 1, leaving out the weak low bits. The state is shared by
    // all draws, so adding or moving one changes all the text after it.
    auto next = [&state](unsigned below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    std::string css;
    std::vector<ZipEntry> files;
    for (int f = 0; f < 4; ++f) {
        css += "@font-face { font-family: \"F" + std::to_string(f) + "\"; src: url(fonts/" + kFonts[f] + "); }\n";
        // The fonts are read from the system's DejaVu folder; one that cannot be opened gives an
        // entry with no data and raises no error.
        std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + kFonts[f], std::ios::binary);
        files.push_back({std::string("fonts/") + kFonts[f],
                         std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), true});
    }
    for (int c = 1; c <= classes; ++c) {
        std::string n = std::to_string(c);
        // The remainders vary each property with its own period. Class 5 gets font F1, 85%, a
        // margin of 5pt, an indent of 2em, a line height of 1.5 and justified text.
        css += ".c" + n + " { font-family: \"F" + std::to_string(c % 4) + "\"; font-size: " + std::to_string(80 + c % 50) +
               "%; margin-top: " + std::to_string(c % 7) + "pt; text-indent: " + std::to_string(c % 3) +
               "em; line-height: 1." + std::to_string(c % 9) + "; text-align: " + (c % 2 ? "justify" : "left") + " }\n";
        // A descendant rule makes the match depend on the chapter's class too. With 100 classes,
        // class 5 pairs with span class 36. The colour runs from 100000 to 899999, so it always
        // has six digits that are valid in hex.
        css += "div.c" + n + " p span.c" + std::to_string((c * 7) % classes + 1) + " { color: #" +
               std::to_string(100000 + c % 800000) + " }\n";
    }
    // A term in small capitals, in a font MuPDF has built in, as converters mark them.
    css += ".sc { font-variant: small-caps; font-family: \"liberation sans\", helvetica, sans-serif }\n";
    files.push_back({"style.css", css, true});
    std::vector<EpubChapter> book;
    for (int ch = 0; ch < chapters; ++ch) {
        std::string body = "<div class=\"c" + std::to_string(1 + next(unsigned(classes))) + "\">";
        for (int p = 0; p < paragraphs; ++p) {
            body += "<p class=\"c" + std::to_string(1 + next(unsigned(classes))) + "\">";
            if (p % 8 == 0) body += "<span class=\"sc\">Note</span> ";
            for (int sp = 0; sp < 8; ++sp) {
                body += "<span class=\"c" + std::to_string(1 + next(unsigned(classes))) + "\">";
                // Each run has 3 to 8 words. The count is drawn once, in the loop's first part,
                // and not again at each test.
                for (unsigned w = 0, words = 3 + next(6); w < words; ++w) body += std::string(w ? " " : "") + kWords[next(23)];
                body += "</span> ";
            }
            body += "</p>\n";
        }
        book.push_back({"Chapter " + std::to_string(ch + 1), body + "</div>"});
    }
    return epubOf(book, files, "<link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\"/>");
}

std::string tarOf(const std::vector<ZipEntry>& entries, bool ustar) {
    std::string out;
    for (const ZipEntry& e : entries) {
        std::string h(512, '\0');
        // Replaces as many bytes as it puts in, at most 99, so the header stays 512 bytes and the
        // later fields keep their offsets. Longer names are cut, and a zero byte always follows.
        h.replace(0, e.name.size() < 100 ? e.name.size() : 99, e.name, 0, 99);
        // Writes zero-padded octal digits and leaves the field's last byte as the zero it was
        // filled with. A size of 700 in the 12-byte field becomes "00000001274".
        auto octal = [&h](size_t at, size_t width, unsigned long long v) {
            char field[24];
            snprintf(field, sizeof field, "%0*llo", int(width - 1), v);
            h.replace(at, width - 1, field, width - 1);
        };
        octal(100, 8, 0644);
        octal(108, 8, 0);
        octal(116, 8, 0);
        octal(124, 12, e.data.size());
        octal(136, 12, 0);
        h[156] = '0';
        if (ustar) {
            // The magic includes its zero byte, hence the explicit length; the version "00"
            // follows it without one.
            h.replace(257, 6, "ustar\0", 6);
            h.replace(263, 2, "00");
        }
        // The checksum is taken with its own field read as eight spaces, so this must come after
        // all the other fields are set and before the sum.
        h.replace(148, 8, "        ");
        unsigned sum = 0;
        // The bytes are summed as unsigned, so name bytes above 127 add to the sum and do not
        // lower it.
        for (unsigned char c : h) sum += c;
        char check[8];
        snprintf(check, sizeof check, "%06o", sum);
        // Six octal digits and a zero byte, then a space. The largest possible sum, 512 * 255 =
        // 130560, is 377000 in octal and fits.
        h.replace(148, 7, check, 7);
        h[155] = ' ';
        // Data is padded to whole blocks of 512: 700 bytes get 324 more. The outer remainder keeps
        // a file of exactly 512 bytes from getting an extra block.
        out += h + e.data + std::string((512 - e.data.size() % 512) % 512, '\0');
    }
    // Two blocks of zeros mark the end of a tar archive.
    return out + std::string(1024, '\0');
}

std::string cbzOf(int pages, const std::vector<unsigned>& colours, int width, int height) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < pages; ++i) {
        char name[32];
        // Three padded digits keep page 10 after page 2 when a reader sorts the entries by name.
        snprintf(name, sizeof name, "page%03d.png", i + 1);
        // The colours are used in turn and start over when there are more pages than colours, so
        // the list must not be empty.
        entries.push_back({name, pngPicture(width, height, colours[i % colours.size()])});
    }
    return zipOf(entries);
}

// An XPS reader goes from the relationships to the document sequence, from there to the fixed
// document and on to its pages, so each part must name the next one exactly. References begin with
// a slash, while the entry names in the archive do not.
std::string xpsOf(int pages) {
    std::vector<ZipEntry> entries;
    entries.push_back({"[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
                       "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
                       "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/></Types>"});
    entries.push_back({"_rels/.rels",
                       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
                       "Target=\"/FixedDocumentSequence.fdseq\" Id=\"R0\"/></Relationships>"});
    entries.push_back({"FixedDocumentSequence.fdseq",
                       "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                       "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>"});
    // Gathers the page references in reading order while the page parts are written; the document
    // part that holds them can be made only after the loop.
    std::string refs;
    for (int i = 1; i <= pages; ++i) {
        std::string n = std::to_string(i);
        refs += "<PageContent Source=\"/Documents/1/Pages/" + n + ".fpage\"/>";
        // A blue square in the top left quarter of a 400 x 300 page.
        entries.push_back({"Documents/1/Pages/" + n + ".fpage",
                           "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"400\" Height=\"300\">"
                           "<Path Fill=\"#FF0000FF\" Data=\"M 0,0 L 200,0 L 200,150 L 0,150 Z\"/></FixedPage>"});
    }
    entries.push_back({"Documents/1/FixedDocument.fdoc",
                       "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">" + refs + "</FixedDocument>"});
    return zipOf(entries);
}
