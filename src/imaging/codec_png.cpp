// PNG through libpng.
//
// libpng leaves its error handler with longjmp. The jump lands in a small
// guard function (runGuarded) and only crosses libpng's frames and our
// C-style step functions, which hold no objects with destructors; everything
// that owns memory lives in the callers. No C++ exception may cross libpng's
// frames either: the write callback catches what the sink throws, keeps it and
// leaves through png_error, and the caller rethrows it.
//
// Written files go to the sink as they are produced: libpng writes the chunks
// before the image data, and the image data (filtered and deflated here) and
// the chunks around it are written directly, strip by strip.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "imaging/codecs.h"
#include "imaging/codec_png_deflate.h"
#include "imaging/icc_profile.h"
#include "imaging/key_mask.h"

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
    png_color_16 key;  // tRNS of a grey or RGB picture, as stored
    bool hasKey;
    // 16-bit RGB with a key: its samples are cut to 8 bits here, the pixels
    // that are the key in full are marked in `keyMask` and it is noted
    // whether any other colour shares the key's high bytes.
    bool keyExact;
    bool keyNear;
    std::uint8_t* keyMask;
    bool interlaced;
    png_unknown_chunkp unknown;  // iCCP, kept raw
    int unknownCount;
    // Set before the pixels are read.
    std::size_t expectedRowBytes;
    png_bytepp rows;
    png_uint_32 rowY;  // the picture's row being read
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
    // The profile comes to us as it is stored: libpng would check it against
    // rules of its own and drop profiles that other readers keep.
    static const png_byte iccp[] = {'i', 'C', 'C', 'P', 0};
    png_set_keep_unknown_chunks(r->png, PNG_HANDLE_CHUNK_ALWAYS, iccp, 1);
    png_read_info(r->png, r->info);
    r->unknownCount = png_get_unknown_chunks(r->png, r->info, &r->unknown);
    r->width = png_get_image_width(r->png, r->info);
    r->height = png_get_image_height(r->png, r->info);
    r->bitDepth = png_get_bit_depth(r->png, r->info);
    r->colorType = png_get_color_type(r->png, r->info);
    r->interlaced = png_get_interlace_type(r->png, r->info) != PNG_INTERLACE_NONE;
    if (png_get_valid(r->png, r->info, PNG_INFO_PLTE)) png_get_PLTE(r->png, r->info, &r->palette, &r->paletteCount);
    if (png_get_valid(r->png, r->info, PNG_INFO_tRNS)) {
        png_color_16p key = nullptr;
        png_get_tRNS(r->png, r->info, &r->transparency, &r->transparencyCount, &key);
        // Copied now: the transformations set up later rewrite libpng's copy.
        if (key && (r->colorType == PNG_COLOR_TYPE_GRAY || r->colorType == PNG_COLOR_TYPE_RGB)) {
            r->key = *key;
            r->hasKey = true;
        }
    }
}

bool keyedRgb16(const PngReader& r) {
    return r.hasKey && r.colorType == PNG_COLOR_TYPE_RGB && r.bitDepth == 16;
}

// Keeps the high byte of each 16-bit RGB sample, as png_set_strip_16 does,
// marks the pixels that are the key on the full samples and notes whether
// others share its high bytes. A pass of an interlaced file holds every few
// pixels of the row.
void cutKeyedRow(png_structp png, png_row_infop row, png_bytep data) {
    auto* r = static_cast<PngReader*>(png_get_user_transform_ptr(png));
    const png_color_16& k = r->key;
    const int pass = r->interlaced ? png_get_current_pass_number(png) : 0;
    const std::size_t rowStart = static_cast<std::size_t>(r->rowY) * r->width;
    for (png_uint_32 x = 0; x < row->width; ++x) {
        const png_bytep p = data + 6 * static_cast<std::size_t>(x);
        const png_byte red = p[0], green = p[2], blue = p[4];
        if (red == k.red >> 8 && green == k.green >> 8 && blue == k.blue >> 8) {
            if (((p[1] ^ k.red) | (p[3] ^ k.green) | (p[5] ^ k.blue)) & 0xFF) {
                r->keyNear = true;
            } else {
                r->keyExact = true;
                setKeyMaskBit(r->keyMask, rowStart + (r->interlaced ? PNG_COL_FROM_PASS_COL(x, pass) : x));
            }
        }
        png_bytep out = data + 3 * static_cast<std::size_t>(x);  // never ahead of p
        out[0] = red;
        out[1] = green;
        out[2] = blue;
    }
}

void readPngPixels(PngReader* r) {
    png_structp png = r->png;
    if (r->colorType == PNG_COLOR_TYPE_GRAY && r->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);  // scaled
    if (r->colorType == PNG_COLOR_TYPE_PALETTE && r->bitDepth < 8) png_set_packing(png);  // one index a byte
    if (keyedRgb16(*r)) {
        png_set_read_user_transform_fn(png, cutKeyedRow);
        png_set_user_transform_info(png, r, 8, 3);
    } else if (r->bitDepth == 16 && r->colorType != PNG_COLOR_TYPE_GRAY) {
        png_set_strip_16(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, r->info);
    if (png_get_rowbytes(png, r->info) != r->expectedRowBytes) png_error(png, "unexpected row layout");
    // As png_read_image reads them, each row of each pass once; the row's
    // number is kept for the key's mask.
    for (int pass = 0; pass < passes; ++pass)
        for (r->rowY = 0; r->rowY < r->height; ++r->rowY) png_read_row(png, r->rows[r->rowY], nullptr);
}

// ---- writing ----------------------------------------------------------------

struct PngWriter {
    png_structp png;
    png_infop info;
    char message[kMessageSize];
    ByteSink* out;
    std::exception_ptr sinkError;  // what the sink threw inside a libpng call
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
    png_color_16 key;
    bool hasKey;
    png_bytepp rows;
};

struct PngWriterDeleter {
    void operator()(PngWriter* w) const {
        if (w->png) png_destroy_write_struct(&w->png, w->info ? &w->info : nullptr);
        delete w;
    }
};

void onPngWriteError(png_structp png, png_const_charp message) {
    auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
    storeMessage(w->message, message);
    png_longjmp(png, 1);
}

void writeToSink(png_structp png, png_bytep bytes, png_size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        w->out->write(bytes, length);
    } catch (...) {
        w->sinkError = std::current_exception();
        failed = true;
    }
    if (failed) png_error(png, "write failed");
}

void flushSink(png_structp) {}

// Signature and IHDR; the colour profile follows before the palette.
void writePngHead(PngWriter* w) {
    png_structp png = w->png;
    png_set_write_fn(png, w, writeToSink, flushSink);
    png_set_IHDR(png, w->info, static_cast<png_uint_32>(w->width), static_cast<png_uint_32>(w->height), w->bitDepth,
                 w->colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (w->palette) png_set_PLTE(png, w->info, w->palette, w->paletteCount);
    if (w->transparencyCount > 0) png_set_tRNS(png, w->info, w->transparency, w->transparencyCount, nullptr);
    if (w->hasKey) png_set_tRNS(png, w->info, nullptr, 1, &w->key);
    png_write_info_before_PLTE(png, w->info);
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

// The tRNS key in the scale of the samples we keep: grey of 1, 2 or 4 bits is
// stretched to 0 .. 255 as its samples are, 16-bit RGB keeps the high bytes as
// its samples do. A key beyond the bit depth matches no sample and is dropped.
std::vector<std::uint16_t> colourKeyOf(const PngReader& r) {
    if (!r.hasKey) return {};
    const unsigned highest = (1u << r.bitDepth) - 1;
    if (r.colorType == PNG_COLOR_TYPE_GRAY) {
        if (r.key.gray > highest) return {};
        return {static_cast<std::uint16_t>(r.bitDepth < 8 ? r.key.gray * 255u / highest : r.key.gray)};
    }
    if (r.key.red > highest || r.key.green > highest || r.key.blue > highest) return {};
    const int shift = r.bitDepth == 16 ? 8 : 0;
    return {static_cast<std::uint16_t>(r.key.red >> shift), static_cast<std::uint16_t>(r.key.green >> shift),
            static_cast<std::uint16_t>(r.key.blue >> shift)};
}

// The picture's colour key at the bit depth written, or false when it has
// none or the key can match no sample of its mode.
bool colourKeyForWriting(const Picture& picture, png_color_16& key) {
    const std::vector<std::uint16_t>& k = picture.colourKey;
    key = png_color_16{};
    switch (picture.mode) {
        case PixelMode::Bilevel:  // samples 0 and 255, stored as bits
            if (k.size() != 1 || (k[0] != 0 && k[0] != 255)) return false;
            key.gray = k[0] ? 1 : 0;
            return true;
        case PixelMode::L:
            if (k.size() != 1 || k[0] > 255) return false;
            key.gray = k[0];
            return true;
        case PixelMode::I16:
            if (k.size() != 1) return false;
            key.gray = k[0];
            return true;
        case PixelMode::RGB:
            if (k.size() != 3 || std::max({k[0], k[1], k[2]}) > 255) return false;
            key.red = k[0];
            key.green = k[1];
            key.blue = k[2];
            return true;
        default: return false;
    }
}

// PLTE and tRNS.
void writePngInfo(PngWriter* w) { png_write_info(w->png, w->info); }

// Palette indices of fewer than eight bits are packed and deflated by libpng.
void writePngRows(PngWriter* w) {
    png_set_packing(w->png);
    png_write_image(w->png, w->rows);
    png_write_end(w->png, nullptr);
}

void runWriteStep(PngWriter& w, void (*step)(PngWriter*)) {
    if (runGuarded(&w, step)) return;
    if (w.sinkError) std::rethrow_exception(w.sinkError);
    throw PictureError("cannot write PNG: " + std::string(w.message));
}

// ---- colour profile ---------------------------------------------------------

// iCCP: a profile name of 1 to 79 bytes, a zero byte, compression method 0,
// then the zlib-compressed profile. A damaged chunk or a profile that inflates
// beyond kMaxIccProfileBytes gives no profile; the picture is still read.
std::vector<std::uint8_t> inflateIccChunk(const std::uint8_t* data, std::size_t size) {
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, std::min<std::size_t>(size, 80)));
    if (!nul || nul == data || static_cast<std::size_t>(nul - data) + 2 > size || nul[1] != 0) return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(nul + 2);
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(size - static_cast<std::size_t>(nul + 2 - data), UINT_MAX));
    std::vector<std::uint8_t> profile;
    int status = Z_OK;
    try {
        while (status == Z_OK) {
            const std::size_t used = profile.size();
            if (used >= kMaxIccProfileBytes) break;
            profile.resize(std::min(kMaxIccProfileBytes, std::max<std::size_t>(4096, used * 2)));
            zs.next_out = profile.data() + used;
            zs.avail_out = static_cast<uInt>(profile.size() - used);
            status = inflate(&zs, Z_NO_FLUSH);
            profile.resize(profile.size() - zs.avail_out);
            if (status == Z_BUF_ERROR && zs.avail_out != 0) break;  // input ended early
            if (status == Z_BUF_ERROR) status = Z_OK;
        }
    } catch (...) {
        inflateEnd(&zs);
        throw;
    }
    inflateEnd(&zs);
    if (status != Z_STREAM_END) return {};
    return profile;
}

// Writes one chunk: length, type, data and the CRC of type and data.
void writeChunk(ByteSink& out, const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    for (int i = 0; i < 4; ++i) head[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32_z(crc, data, size);
    std::uint8_t tail[4];
    for (int i = 0; i < 4; ++i) tail[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    out.write(head, sizeof head);
    if (size > 0) out.write(data, size);
    out.write(tail, sizeof tail);
}

// The profile under the name other writers give it, deflated at level 6.
void writeIccChunk(ByteSink& out, const std::vector<std::uint8_t>& profile) {
    static const char kName[] = "ICC Profile";
    uLongf deflatedSize = compressBound(static_cast<uLong>(profile.size()));
    std::vector<std::uint8_t> chunk(sizeof kName + 1 + deflatedSize);
    std::memcpy(chunk.data(), kName, sizeof kName);  // with its zero byte
    chunk[sizeof kName] = 0;                          // compression method
    if (compress2(chunk.data() + sizeof kName + 1, &deflatedSize, profile.data(), static_cast<uLong>(profile.size()),
                  6) != Z_OK)
        throw PictureError("cannot write PNG: cannot compress the colour profile");
    chunk.resize(sizeof kName + 1 + deflatedSize);
    writeChunk(out, "iCCP", chunk.data(), chunk.size());
}

// Gathers the image data into IDAT chunks of a fixed size, so that the chunk
// layout depends on the data alone.
class IdatWriter {
public:
    explicit IdatWriter(ByteSink& out) : out_(out) { buffer_.reserve(kChunk); }
    void add(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const std::size_t take = std::min(size, kChunk - buffer_.size());
            buffer_.insert(buffer_.end(), data, data + take);
            data += take;
            size -= take;
            if (buffer_.size() == kChunk) flush();
        }
    }
    void finish() {
        if (!buffer_.empty()) flush();
        writeChunk(out_, "IEND", nullptr, 0);
    }

private:
    static constexpr std::size_t kChunk = 256u << 10;
    void flush() {
        writeChunk(out_, "IDAT", buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    ByteSink& out_;
    std::vector<std::uint8_t> buffer_;
};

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
    std::vector<std::uint8_t> profile;
    for (int i = 0; i < r.unknownCount && profile.empty(); ++i)
        if (std::memcmp(r.unknown[i].name, "iCCP", 4) == 0 && r.unknown[i].data)
            profile = inflateIccChunk(r.unknown[i].data, r.unknown[i].size);
    PixelMode mode;
    switch (r.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            mode = r.bitDepth == 1 ? PixelMode::Bilevel : r.bitDepth == 16 ? PixelMode::I16 : PixelMode::L;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: mode = PixelMode::LA; break;
        case PNG_COLOR_TYPE_PALETTE: mode = PixelMode::P; break;
        case PNG_COLOR_TYPE_RGB: mode = PixelMode::RGB; break;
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
    if (keyedRgb16(r)) {
        picture.keyMask.assign(keyMaskBytes(picture.width, picture.height), 0);
        r.keyMask = picture.keyMask.data();
    }
    if (!runGuarded(&r, readPngPixels)) throw PictureError("cannot read PNG data: " + std::string(r.message));

    if (mode == PixelMode::I16) {  // PNG stores big-endian samples
        for (std::size_t i = 0; i + 1 < picture.data.size(); i += 2) {
            const auto v = static_cast<std::uint16_t>((picture.data[i] << 8) | picture.data[i + 1]);
            std::memcpy(&picture.data[i], &v, 2);
        }
    }
    picture.iccProfile = std::move(profile);
    // Cut to its high bytes, a 16-bit key that other colours share keeps the
    // mask of its own pixels; one that no pixel matches in full, but others
    // would after the cut, is dropped.
    if (!(r.keyNear && r.keyExact)) std::vector<std::uint8_t>().swap(picture.keyMask);
    if (!r.keyNear || r.keyExact) picture.colourKey = colourKeyOf(r);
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
    // A key that only some of the pixels at its colour stand for cannot be
    // a tRNS key: such a picture is written as RGBA, its alpha made row by
    // row.
    const bool keyMasked = hasKeyMask(picture);
    switch (picture.mode) {
        case PixelMode::Bilevel:
            w.colorType = PNG_COLOR_TYPE_GRAY;
            w.bitDepth = 1;
            converted = rawPixelBytes(picture);  // eight pixels a byte, as PNG packs them
            stride = (static_cast<std::size_t>(picture.width) + 7) / 8;
            break;
        case PixelMode::L: w.colorType = PNG_COLOR_TYPE_GRAY; break;
        case PixelMode::LA: w.colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
        case PixelMode::RGB: w.colorType = keyMasked ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB; break;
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
    w.out = &out;
    w.hasKey = !keyMasked && colourKeyForWriting(picture, w.key);

    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, onPngWriteError, ignorePngWarning);
    if (!w.png) throw PictureError("cannot write PNG: out of memory");
    w.info = png_create_info_struct(w.png);
    if (!w.info) throw PictureError("cannot write PNG: out of memory");
    runWriteStep(w, writePngHead);
    const SampleSpace space = w.colorType == PNG_COLOR_TYPE_GRAY || w.colorType == PNG_COLOR_TYPE_GRAY_ALPHA
                                  ? SampleSpace::Grey
                                  : SampleSpace::Rgb;
    if (iccProfileFits(picture.iccProfile, space)) writeIccChunk(out, picture.iccProfile);
    runWriteStep(w, writePngInfo);
    if (w.packIndices) {
        runWriteStep(w, writePngRows);
        return;
    }

    // Rows already in their stored layout are filtered and deflated here, on
    // several threads from about a megapixel up.
    const int channels = w.colorType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : w.colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : w.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
    IdatWriter idat(out);
    const auto consume = [&](const std::uint8_t* data, std::size_t size) { idat.add(data, size); };
    if (keyMasked) {
        const auto makeRow = [&picture](int y, std::uint8_t* rgba) {
            const std::uint8_t* rgb = picture.row(y);
            const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
            for (std::size_t x = 0; x < static_cast<std::size_t>(picture.width); ++x, rgb += 3, rgba += 4) {
                std::memcpy(rgba, rgb, 3);
                rgba[3] = keyMaskedTransparent(picture, first + x) ? 0 : 255;
            }
        };
        deflatePngImageData(makeRow, picture.height, static_cast<std::size_t>(picture.width) * 4, 4, consume);
    } else {
        deflatePngImageData(rows.data(), picture.height, stride, std::max(1, channels * w.bitDepth / 8), consume);
    }
    idat.finish();
}

}  // namespace imaging::codec
