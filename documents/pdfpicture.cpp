// Capturing, decoding and drawing a page's picture (see pdfpicture.h). The decoders write the
// rows of the reduced picture into a pixmap made before they start: libpng and libjpeg end their
// errors with their own long jumps, so nothing of MuPDF's that may throw, and no C++ object,
// lives across them.
#include "pdfpicture.h"

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

namespace {

// A device that keeps the picture a page draws, and counts whatever else it draws.
struct CaptureDevice {
    fz_device super;
    fz_image* image;
    fz_matrix ctm;
    int pictures;
};

void capturePicture(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    CaptureDevice* capture = reinterpret_cast<CaptureDevice*>(dev);
    if (++capture->pictures > 1) return;
    capture->image = fz_keep_image(ctx, image);
    capture->ctm = ctm;
}

void dropCaptureDevice(fz_context* ctx, fz_device* dev) {
    CaptureDevice* capture = reinterpret_cast<CaptureDevice*>(dev);
    fz_drop_image(ctx, capture->image);
    capture->image = nullptr;
}

// Sums the rows of the source into the reduced rows, `factor` source rows and columns to a pixel.
struct Reducer {
    unsigned char* out;  // the reduced picture's samples, three bytes a pixel
    int outWidth, outHeight;
    int width, height;  // the source the rows come from
    int factor;
    unsigned* sums;  // one reduced row, three sums a pixel
    int row;

    void add(const unsigned char* rgb) {
        if (row >= height) return;
        for (int x = 0; x < width; ++x) {
            unsigned* s = sums + (x / factor) * 3;
            s[0] += rgb[3 * x];
            s[1] += rgb[3 * x + 1];
            s[2] += rgb[3 * x + 2];
        }
        ++row;
        if (row % factor != 0 && row != height) return;
        int rows = row % factor ? row % factor : factor;
        int y = (row - 1) / factor;
        if (y >= outHeight) return;
        unsigned char* to = out + size_t(y) * size_t(outWidth) * 3;
        for (int x = 0; x < outWidth; ++x) {
            int columns = x == outWidth - 1 && width % factor ? width % factor : factor;
            unsigned count = unsigned(rows * columns);
            for (int c = 0; c < 3; ++c) to[3 * x + c] = static_cast<unsigned char>((sums[3 * x + c] + count / 2) / count);
        }
        memset(sums, 0, size_t(outWidth) * 3 * sizeof(unsigned));
    }
};

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t at;
};

void readPng(png_structp png, png_bytep out, png_size_t length) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) png_error(png, "the picture is cut short");
    memcpy(out, source->data + source->at, length);
    source->at += length;
}

void quietPng(png_structp, png_const_charp) {}

// What a decoder found: the picture decoded (a file cut short keeps the rows it had), one this
// reader cannot decode, or one too large for the budget.
enum class Decoded { kWhole, kUnreadable, kTooLarge };

// Decodes a PNG of `width` x `height` into the reducer, white under any transparency. `row`
// has room for four bytes a pixel of the source. Interlaced pictures are sampled a pixel in
// `factor` each way rather than averaged: their passes come in no order a row could be summed in.
Decoded decodePng(const unsigned char* data, size_t size, Reducer& reducer, unsigned char* row) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietPng, quietPng);
    if (!png) return Decoded::kTooLarge;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Decoded::kTooLarge;
    }
    PngSource source = {data, size, 0};
    // Rows written before an error stay: a file cut short shows what it holds.
    volatile bool started = false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return started ? Decoded::kWhole : Decoded::kUnreadable;
    }
    png_set_read_fn(png, &source, readPng);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    if (int(png_get_image_width(png, info)) != reducer.width || int(png_get_image_height(png, info)) != reducer.height)
        png_error(png, "the picture is not the size it said");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_color_16 white = {0, 0xffff, 0xffff, 0xffff, 0xffff};
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > size_t(reducer.width) * 4) png_error(png, "unexpected row size");
    started = true;
    if (!interlaced) {
        for (int y = 0; y < reducer.height; ++y) {
            png_read_row(png, row, nullptr);
            reducer.add(row);
        }
    } else {
        const int factor = reducer.factor;
        for (int pass = 0; pass < 7; ++pass) {
            int columns = int(PNG_PASS_COLS(png_uint_32(reducer.width), pass));
            int rows = int(PNG_PASS_ROWS(png_uint_32(reducer.height), pass));
            if (columns == 0) continue;
            for (int r = 0; r < rows; ++r) {
                png_read_row(png, row, nullptr);
                int y = int(PNG_ROW_FROM_PASS_ROW(png_uint_32(r), pass));
                if (y % factor) continue;
                unsigned char* to = reducer.out + size_t(y / factor) * size_t(reducer.outWidth) * 3;
                for (int c = 0; c < columns; ++c) {
                    int x = int(PNG_COL_FROM_PASS_COL(png_uint_32(c), pass));
                    if (x % factor == 0) memcpy(to + (x / factor) * 3, row + 3 * c, 3);
                }
            }
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return Decoded::kWhole;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegFails(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void quietJpeg(j_common_ptr) {}

// Decodes a JPEG scaled by `scale` (1, 2, 4 or 8) as it decodes, into the reducer, whose source
// is the scaled picture.
Decoded decodeJpeg(const unsigned char* data, size_t size, int scale, Reducer& reducer, unsigned char* row,
                   size_t budget) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFails;
    errors.manager.output_message = quietJpeg;
    volatile bool started = false;
    volatile Decoded failure = Decoded::kUnreadable;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return started ? Decoded::kWhole : failure;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // A progressive picture is decoded from all its coefficients, kept whole.
    if (cinfo.progressive_mode &&
        (long long)cinfo.image_width * cinfo.image_height * cinfo.num_components * 2 > (long long)budget) {
        failure = Decoded::kTooLarge;
        longjmp(errors.jump, 1);
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(scale);
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != reducer.width || int(cinfo.output_height) != reducer.height ||
        cinfo.output_components > 4) {
        longjmp(errors.jump, 1);
    }
    // A file cut short is read to its end with the rest of the rows left grey: what it holds shows.
    started = true;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        if (cmyk) {
            // Adobe's files store the inks inverted.
            bool inverted = cinfo.saw_Adobe_marker;
            for (int x = 0; x < reducer.width; ++x) {
                unsigned ink[4];
                for (int c = 0; c < 4; ++c) ink[c] = inverted ? row[4 * x + c] : 255u - row[4 * x + c];
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<unsigned char>(ink[c] * ink[3] / 255);
            }
        }
        reducer.add(row);
    }
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return Decoded::kWhole;
}

// Whether a JPEG is progressive: its frame header, before the first scan, says so.
bool isProgressiveJpeg(const unsigned char* data, size_t size) {
    size_t at = 2;
    while (at + 4 <= size && data[at] == 0xff) {
        unsigned char marker = data[at + 1];
        if (marker == 0xda) return false;
        if (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce) return true;
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0xff) {
            at += marker == 0xff ? 1 : 2;
            continue;
        }
        at += 2 + (size_t(data[at + 2]) << 8 | data[at + 3]);
    }
    return false;
}

int ceilDiv(int a, int b) {
    return int((long long)a / b + ((long long)a % b != 0));
}

}  // namespace

PDFPicture::PDFPicture(fz_context* ctx)
    : ctx_(ctx), source_(nullptr), placed_(fz_identity), reduced_(nullptr), width_(0), height_(0), factor_(1) {}

PDFPicture::~PDFPicture() {
    fz_drop_image(ctx_, reduced_);
    fz_drop_image(ctx_, source_);
}

bool PDFPicture::capture(fz_page* page) {
    CaptureDevice* dev = reinterpret_cast<CaptureDevice*>(fz_new_device_of_size(ctx_, sizeof(CaptureDevice)));
    dev->super.fill_image = capturePicture;
    dev->super.drop_device = dropCaptureDevice;
    dev->image = nullptr;
    dev->pictures = 0;
    fz_try(ctx_) {
        fz_run_page(ctx_, page, &dev->super, fz_identity, nullptr);
        fz_close_device(ctx_, &dev->super);
        if (dev->pictures == 1) {
            source_ = fz_keep_image(ctx_, dev->image);
            placed_ = dev->ctm;
            width_ = source_->w;
            height_ = source_->h;
        }
    }
    fz_always(ctx_) {
        fz_drop_device(ctx_, &dev->super);
    }
    fz_catch(ctx_) {
        fz_rethrow(ctx_);
    }
    return source_ != nullptr;
}

bool PDFPicture::decode(char* error, size_t size) {
    snprintf(error, size, "the picture is too large (%d \xd7 %d)", width_, height_);
    if (!source_ || width_ <= 0 || height_ <= 0 || (long long)width_ * height_ > kMostPixels) return false;
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx_, source_);
    if (!compressed) {
        // MuPDF decoded it as it loaded the page (a frame of a GIF or TIFF of several).
        reduced_ = fz_keep_image(ctx_, source_);
        return true;
    }
    int type = compressed->params.type;
    // The smallest whole factor that brings three bytes a pixel within the budget.
    int factor = 1;
    while ((long long)ceilDiv(width_, factor) * ceilDiv(height_, factor) * 3 > (long long)kBudget) ++factor;
    if (type != FZ_IMAGE_PNG && type != FZ_IMAGE_JPEG) {
        // MuPDF decodes the other kinds whole.
        if (factor > 1) return false;
        fz_pixmap* whole = nullptr;
        fz_var(whole);
        fz_try(ctx_) {
            whole = fz_get_pixmap_from_image(ctx_, source_, nullptr, nullptr, nullptr, nullptr);
            reduced_ = fz_new_image_from_pixmap(ctx_, whole, nullptr);
        }
        fz_always(ctx_) {
            fz_drop_pixmap(ctx_, whole);
        }
        fz_catch(ctx_) {
            if (fz_caught(ctx_) != FZ_ERROR_MEMORY) fz_rethrow(ctx_);
            return false;
        }
        factor_ = 1;
        return true;
    }
    unsigned char* data = nullptr;
    size_t bytes = fz_buffer_storage(ctx_, compressed->buffer, &data);
    // libjpeg keeps a progressive picture's coefficients whole, two bytes for each of a pixel's
    // three values, whatever the scale it decodes at.
    if (type == FZ_IMAGE_JPEG && isProgressiveJpeg(data, bytes) &&
        (long long)width_ * height_ * 6 > (long long)kBudget)
        return false;
    // A JPEG scales by up to an eighth as it is decoded; the rest is summed.
    int scale = 1;
    if (type == FZ_IMAGE_JPEG)
        while (scale < 8 && scale * 2 <= factor) scale *= 2;
    int rest = ceilDiv(factor, scale);
    int width = type == FZ_IMAGE_JPEG ? ceilDiv(width_, scale) : width_;
    int height = type == FZ_IMAGE_JPEG ? ceilDiv(height_, scale) : height_;

    fz_pixmap* pixmap = nullptr;
    unsigned char* row = nullptr;
    unsigned* sums = nullptr;
    bool made = false;
    fz_var(pixmap);
    fz_var(row);
    fz_var(sums);
    fz_var(made);
    fz_var(rest);
    fz_var(width);
    fz_var(height);
    fz_try(ctx_) {
        pixmap = fz_new_pixmap(ctx_, fz_device_rgb(ctx_), ceilDiv(width, rest), ceilDiv(height, rest), nullptr, 0);
        // What a file cut short does not reach stays white, as the page under it.
        fz_clear_pixmap_with_value(ctx_, pixmap, 255);
        row = static_cast<unsigned char*>(fz_malloc(ctx_, size_t(width) * 4));
        sums = static_cast<unsigned*>(fz_calloc(ctx_, size_t(ceilDiv(width, rest)) * 3, sizeof(unsigned)));
        Reducer reducer = {fz_pixmap_samples(ctx_, pixmap), fz_pixmap_width(ctx_, pixmap), fz_pixmap_height(ctx_, pixmap),
                           width, height, rest, sums, 0};
        Decoded result = type == FZ_IMAGE_PNG ? decodePng(data, bytes, reducer, row)
                                              : decodeJpeg(data, bytes, scale, reducer, row, kBudget);
        if (result == Decoded::kUnreadable) fz_throw(ctx_, FZ_ERROR_GENERIC, "the picture cannot be read");
        if (result == Decoded::kWhole) {
            reduced_ = fz_new_image_from_pixmap(ctx_, pixmap, nullptr);
            made = true;
        }
    }
    fz_always(ctx_) {
        fz_free(ctx_, sums);
        fz_free(ctx_, row);
        fz_drop_pixmap(ctx_, pixmap);
    }
    fz_catch(ctx_) {
        if (fz_caught(ctx_) != FZ_ERROR_MEMORY) fz_rethrow(ctx_);
        return false;
    }
    factor_ = scale * rest;
    return made;
}

void PDFPicture::draw(fz_device* dev, fz_matrix ctm) {
    fz_fill_image(ctx_, dev, reduced_, fz_concat(placed_, ctm), 1, fz_default_color_params);
}
