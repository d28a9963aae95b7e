// PNG through libpng.
//
// libpng leaves its error handler with longjmp. The jump lands in a small
// guard function (runGuarded) and only crosses libpng's frames and our
// C-style step functions, which hold no objects with destructors; everything
// that owns memory lives in the callers.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/codecs.h"
#include "imaging/codec_png_deflate.h"

namespace imaging::codec {

namespace {

constexpr std::size_t kMessageSize = 256;

void storeMessage(char* target, const char* message) {
    std::snprintf(target, kMessageSize, "%s", message ? message : "unknown error");
}

void ignorePngWarning(png_structp, png_const_charp) {}

// ---- reading ----------------------------------------------------------------

struct PngReader {
    png_structp png;
    png_infop info;
    char message[kMessageSize];
    const std::uint8_t* input;
    std::size_t inputSize;
    std::size_t offset;
    // From the header.
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    png_colorp palette;
    int paletteCount;
    png_bytep transparency;
    int transparencyCount;
    // Set before the pixels are read.
    std::size_t expectedRowBytes;
    png_bytepp rows;
};

struct PngReaderDeleter {
    void operator()(PngReader* r) const {
        if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
        delete r;
    }
};

void onPngReadError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    storeMessage(r->message, message);
    png_longjmp(png, 1);
}

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > r->inputSize - r->offset) png_error(png, "image file is truncated");
    std::memcpy(out, r->input + r->offset, length);
    r->offset += length;
}

template <typename Context>
bool runGuarded(Context* context, void (*step)(Context*)) {
    if (setjmp(png_jmpbuf(context->png))) return false;
    step(context);
    return true;
}

void readPngHeader(PngReader* r) {
    png_set_read_fn(r->png, r, readFromMemory);
    // The size limit is ours (checked after this step), not libpng's default.
    png_set_user_limits(r->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(r->png, r->info);
    r->width = png_get_image_width(r->png, r->info);
    r->height = png_get_image_height(r->png, r->info);
    r->bitDepth = png_get_bit_depth(r->png, r->info);
    r->colorType = png_get_color_type(r->png, r->info);
    if (png_get_valid(r->png, r->info, PNG_INFO_PLTE)) png_get_PLTE(r->png, r->info, &r->palette, &r->paletteCount);
    if (png_get_valid(r->png, r->info, PNG_INFO_tRNS))
        png_get_tRNS(r->png, r->info, &r->transparency, &r->transparencyCount, nullptr);
}

void readPngPixels(PngReader* r) {
    png_structp png = r->png;
    if (r->colorType == PNG_COLOR_TYPE_GRAY && r->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);  // scaled
    if (r->colorType == PNG_COLOR_TYPE_PALETTE && r->bitDepth < 8) png_set_packing(png);  // one index a byte
    if (r->bitDepth == 16 && r->colorType != PNG_COLOR_TYPE_GRAY) png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, r->info);
    if (png_get_rowbytes(png, r->info) != r->expectedRowBytes) png_error(png, "unexpected row layout");
    png_read_image(png, r->rows);
}

// ---- writing ----------------------------------------------------------------

struct PngWriter {
    png_structp png;
    png_infop info;
    char message[kMessageSize];
    // Output, grown with realloc (a C++ container could throw through libpng).
    unsigned char* buffer;
    std::size_t capacity;
    std::size_t used;
    // What to write.
    int width;
    int height;
    int bitDepth;
    int colorType;
    bool packIndices;
    const png_color* palette;
    int paletteCount;
    const png_byte* transparency;
    int transparencyCount;
    png_bytepp rows;
    // The image data already filtered and deflated, when not left to libpng.
    const std::vector<std::uint8_t>* imageData;
};

struct PngWriterDeleter {
    void operator()(PngWriter* w) const {
        if (w->png) png_destroy_write_struct(&w->png, w->info ? &w->info : nullptr);
        std::free(w->buffer);
        delete w;
    }
};

void onPngWriteError(png_structp png, png_const_charp message) {
    auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
    storeMessage(w->message, message);
    png_longjmp(png, 1);
}

void writeToMemory(png_structp png, png_bytep bytes, png_size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    if (length > w->capacity - w->used) {
        std::size_t grown = std::max<std::size_t>(w->capacity * 2, 64 * 1024);
        while (grown - w->used < length) grown *= 2;
        auto* bigger = static_cast<unsigned char*>(std::realloc(w->buffer, grown));
        if (!bigger) png_error(png, "out of memory");
        w->buffer = bigger;
        w->capacity = grown;
    }
    std::memcpy(w->buffer + w->used, bytes, length);
    w->used += length;
}

void flushMemory(png_structp) {}

void writePng(PngWriter* w) {
    png_structp png = w->png;
    png_set_write_fn(png, w, writeToMemory, flushMemory);
    png_set_IHDR(png, w->info, static_cast<png_uint_32>(w->width), static_cast<png_uint_32>(w->height), w->bitDepth,
                 w->colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (w->palette) png_set_PLTE(png, w->info, w->palette, w->paletteCount);
    if (w->transparencyCount > 0) png_set_tRNS(png, w->info, w->transparency, w->transparencyCount, nullptr);
    png_write_info(png, w->info);
    if (w->imageData) {
        const std::vector<std::uint8_t>& data = *w->imageData;
        constexpr std::size_t kChunk = 1u << 20;
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data.data() + at,
                            std::min(kChunk, data.size() - at));
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        return;
    }
    if (w->packIndices) png_set_packing(png);
    png_write_image(png, w->rows);
    png_write_end(png, nullptr);
}

// libpng allocates (and clears) what an ancillary chunk's length claims
// before reading it: a chunk ahead of the image data that runs past the end
// of the input is refused first, so a few bytes cannot claim gigabytes.
void checkChunksBeforeImageData(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 8;  // after the signature
    while (size - at >= 8 && std::memcmp(data + at + 4, "IDAT", 4) != 0 && std::memcmp(data + at + 4, "IEND", 4) != 0) {
        const std::uint64_t length = static_cast<std::uint64_t>(data[at]) << 24 | data[at + 1] << 16 |
                                     data[at + 2] << 8 | data[at + 3];
        if (length + 12 > size - at)
            throw PictureError("cannot read PNG data: image file is truncated (" +
                               std::string(reinterpret_cast<const char*>(data + at + 4), 4) +
                               " chunk runs past the end)");
        at += static_cast<std::size_t>(length) + 12;
    }
}

}  // namespace

Picture decodePng(const std::uint8_t* data, std::size_t size) {
    if (size >= 8) checkChunksBeforeImageData(data, size);
    std::unique_ptr<PngReader, PngReaderDeleter> reader(new PngReader());
    PngReader& r = *reader;
    r.input = data;
    r.inputSize = size;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onPngReadError, ignorePngWarning);
    if (!r.png) throw PictureError("cannot read PNG data: out of memory");
    r.info = png_create_info_struct(r.png);
    if (!r.info) throw PictureError("cannot read PNG data: out of memory");
    if (!runGuarded(&r, readPngHeader)) throw PictureError("cannot read PNG data: " + std::string(r.message));

    checkPictureSize(r.width, r.height);
    PixelMode mode;
    switch (r.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            mode = r.bitDepth == 1 ? PixelMode::Bilevel : r.bitDepth == 16 ? PixelMode::I16 : PixelMode::L;
            break;  // a tRNS grey key is not kept
        case PNG_COLOR_TYPE_GRAY_ALPHA: mode = PixelMode::LA; break;
        case PNG_COLOR_TYPE_PALETTE: mode = PixelMode::P; break;
        case PNG_COLOR_TYPE_RGB: mode = PixelMode::RGB; break;  // a tRNS colour key is not kept
        case PNG_COLOR_TYPE_RGB_ALPHA: mode = PixelMode::RGBA; break;
        default: throw PictureError("cannot read PNG data: unknown colour type " + std::to_string(r.colorType));
    }

    Picture picture(static_cast<int>(r.width), static_cast<int>(r.height), mode);
    if (mode == PixelMode::P) {
        if (!r.palette || r.paletteCount <= 0) throw PictureError("cannot read PNG data: palette missing");
        for (int i = 0; i < r.paletteCount; ++i) {
            picture.palette.push_back(r.palette[i].red);
            picture.palette.push_back(r.palette[i].green);
            picture.palette.push_back(r.palette[i].blue);
        }
        if (r.transparency && r.transparencyCount > 0)
            picture.paletteAlpha.assign(r.transparency, r.transparency + std::min(r.transparencyCount, r.paletteCount));
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) rows[static_cast<std::size_t>(y)] = picture.row(y);
    r.rows = rows.data();
    r.expectedRowBytes = picture.rowBytes();
    if (!runGuarded(&r, readPngPixels)) throw PictureError("cannot read PNG data: " + std::string(r.message));

    if (mode == PixelMode::I16) {  // PNG stores big-endian samples
        for (std::size_t i = 0; i + 1 < picture.data.size(); i += 2) {
            const auto v = static_cast<std::uint16_t>((picture.data[i] << 8) | picture.data[i + 1]);
            std::memcpy(&picture.data[i], &v, 2);
        }
    }
    return picture;
}

void encodePng(const Picture& picture, ByteSink& out) {
    std::unique_ptr<PngWriter, PngWriterDeleter> writer(new PngWriter());
    PngWriter& w = *writer;
    w.width = picture.width;
    w.height = picture.height;
    w.bitDepth = 8;

    std::vector<std::uint8_t> converted;  // rows when the stored layout differs from ours
    std::size_t stride = picture.rowBytes();
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    switch (picture.mode) {
        case PixelMode::Bilevel:
            w.colorType = PNG_COLOR_TYPE_GRAY;
            w.bitDepth = 1;
            converted = rawPixelBytes(picture);  // eight pixels a byte, as PNG packs them
            stride = (static_cast<std::size_t>(picture.width) + 7) / 8;
            break;
        case PixelMode::L: w.colorType = PNG_COLOR_TYPE_GRAY; break;
        case PixelMode::LA: w.colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
        case PixelMode::RGB: w.colorType = PNG_COLOR_TYPE_RGB; break;
        case PixelMode::RGBA: w.colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
        case PixelMode::I16:
            w.colorType = PNG_COLOR_TYPE_GRAY;
            w.bitDepth = 16;
            converted.resize(picture.data.size());
            for (std::size_t i = 0; i + 1 < picture.data.size(); i += 2) {
                std::uint16_t v;
                std::memcpy(&v, &picture.data[i], 2);
                converted[i] = static_cast<std::uint8_t>(v >> 8);
                converted[i + 1] = static_cast<std::uint8_t>(v & 0xFF);
            }
            break;
        case PixelMode::P: {
            w.colorType = PNG_COLOR_TYPE_PALETTE;
            // Every index used needs an entry; missing ones are written black.
            const std::size_t given = std::min<std::size_t>(picture.palette.size() / 3, 256);
            const std::size_t highestIndex =
                picture.data.empty() ? 0 : *std::max_element(picture.data.begin(), picture.data.end());
            const std::size_t count = std::max<std::size_t>({given, highestIndex + 1, 1});
            palette.assign(count, png_color{0, 0, 0});
            for (std::size_t i = 0; i < given; ++i)
                palette[i] = png_color{picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2]};
            w.bitDepth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
            w.packIndices = w.bitDepth < 8;
            w.palette = palette.data();
            w.paletteCount = static_cast<int>(count);
            // Trailing opaque entries need not be stored.
            transparency.assign(picture.paletteAlpha.begin(),
                                picture.paletteAlpha.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(picture.paletteAlpha.size(), count)));
            while (!transparency.empty() && transparency.back() == 255) transparency.pop_back();
            w.transparency = transparency.data();
            w.transparencyCount = static_cast<int>(transparency.size());
            break;
        }
        default: throw PictureError(std::string("cannot write mode ") + modeName(picture.mode) + " as PNG");
    }

    const std::uint8_t* pixels = converted.empty() ? picture.data.data() : converted.data();
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * stride);
    w.rows = rows.data();

    // Rows already in their stored layout are filtered and deflated here, on
    // several threads for large pictures; palette indices left to pack stay
    // with libpng.
    std::vector<std::uint8_t> imageData;
    if (!w.packIndices) {
        const int channels = w.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                             : w.colorType == PNG_COLOR_TYPE_RGB     ? 3
                             : w.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
        imageData = deflatePngImageData(rows.data(), picture.height, stride, std::max(1, channels * w.bitDepth / 8));
        w.imageData = &imageData;
    }

    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, onPngWriteError, ignorePngWarning);
    if (!w.png) throw PictureError("cannot write PNG: out of memory");
    w.info = png_create_info_struct(w.png);
    if (!w.info) throw PictureError("cannot write PNG: out of memory");
    if (!runGuarded(&w, writePng)) throw PictureError("cannot write PNG: " + std::string(w.message));
    out.write(w.buffer, w.used);
}

}  // namespace imaging::codec
