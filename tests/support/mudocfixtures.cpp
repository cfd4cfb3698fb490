#include "mudocfixtures.h"

#include <stdio.h>

#include <jpeglib.h>
#include <mupdf/fitz.h>

#include "zipwriter.h"

namespace {

// Rows of RGB pixels: the colour, with the top tenth black; or, for a seed other than 0, noise.
std::vector<unsigned char> rgbRows(int width, int height, unsigned rgb, unsigned seed = 0) {
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 3);
    if (seed) {
        unsigned state = seed;
        for (unsigned char& c : px) {
            state = state * 1103515245u + 12345u;
            c = static_cast<unsigned char>(state >> 24);
        }
        return px;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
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

std::string pngOfRgb(int width, int height, std::vector<unsigned char>& px) {
    std::string out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_pixmap* pix = nullptr;
    fz_buffer* buf = nullptr;
    fz_var(pix);
    fz_var(buf);
    fz_try(ctx) {
        pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 0, width * 3, px.data());
        buf = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        unsigned char* data = nullptr;
        size_t len = fz_buffer_storage(ctx, buf, &data);
        out.assign(reinterpret_cast<char*>(data), len);
    }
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

namespace {

std::string jpegOfRows(int width, int height, std::vector<unsigned char>& px) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &px[static_cast<size_t>(c.next_scanline) * width * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

}  // namespace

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

std::string numberedParagraphs(int chapter, int count) {
    std::string body;
    for (int p = 1; p <= count; ++p) {
        body += "<p>Chapter " + std::to_string(chapter) + " paragraph " + std::to_string(p) +
                ": the quick brown fox jumps over the lazy dog, and then it runs back again across the field.</p>\n";
    }
    return body;
}

std::vector<ZipEntry> epubEntries(const std::vector<EpubChapter>& chapters, const std::vector<ZipEntry>& files,
                                  const std::string& head) {
    std::vector<ZipEntry> entries;
    entries.push_back({"mimetype", "application/epub+zip"});
    entries.push_back({"META-INF/container.xml",
                       "<?xml version=\"1.0\"?>\n"
                       "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                       "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                       "</rootfiles></container>\n",
                       true});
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

std::string tarOf(const std::vector<ZipEntry>& entries, bool ustar) {
    std::string out;
    for (const ZipEntry& e : entries) {
        std::string h(512, '\0');
        h.replace(0, e.name.size() < 100 ? e.name.size() : 99, e.name, 0, 99);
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
            h.replace(257, 6, "ustar\0", 6);
            h.replace(263, 2, "00");
        }
        h.replace(148, 8, "        ");
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        char check[8];
        snprintf(check, sizeof check, "%06o", sum);
        h.replace(148, 7, check, 7);
        h[155] = ' ';
        out += h + e.data + std::string((512 - e.data.size() % 512) % 512, '\0');
    }
    return out + std::string(1024, '\0');
}

std::string cbzOf(int pages, const std::vector<unsigned>& colours, int width, int height) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < pages; ++i) {
        char name[32];
        snprintf(name, sizeof name, "page%03d.png", i + 1);
        entries.push_back({name, pngPicture(width, height, colours[i % colours.size()])});
    }
    return zipOf(entries);
}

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
