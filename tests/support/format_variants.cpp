/*
 * Builds the set of picture files the decoder tests run over; each Variant holds a name, a format
 * and the file's bytes. encodedVariants encodes sample pictures of each pixel mode with the
 * project's own encoders wherever the format accepts that mode. libraryVariants produces files
 * with libjpeg, libpng, libtiff and libwebp in shapes those libraries write: progressive,
 * interlaced, tiled, multi-page, animated, and with metadata. handMadeVariants lays out BMP, ICO,
 * TGA and one TIFF byte by byte. A library failure aborts through libraryFailed rather than
 * returning a partial file. allVariants joins the three lists in that order.
 */
#include "support/format_variants.h"

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "imaging/picture.h"
#include "support/crafted_jpeg.h"
#include "support/libjpeg_writer.h"
#include "support/picture_bytes.h"
#include "support/sample_pictures.h"

namespace format_variants {

using namespace imaging;
using namespace picture_bytes;

namespace {

// Samples of a smooth picture with some detail: `channels` bytes a pixel.
Bytes gradient(int width, int height, int channels, int seed = 0) {
    // The result is width × height × channels bytes, row by row with channels interleaved; each
    // value wraps modulo 256. Callers also pass a byte count as the width with one channel, just
    // to fill raw rows.
    Bytes out;
    out.reserve(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(static_cast<std::uint8_t>((x * 255 / std::max(1, width - 1) * (c + 1) + y * 7 * (3 - c % 3) +
                                                         ((x ^ y) & 8) * 4 + seed * 41) & 0xFF));
    return out;
}

[[noreturn]] void libraryFailed(const char* what) {
    std::fprintf(stderr, "format_variants: %s failed\n", what);
    // Ends the process instead of throwing. It is also what libpng's error callback calls, and
    // that callback must not return to libpng.
    std::abort();
}

// ---- JPEG through libjpeg --------------------------------------------------------------

struct JpegShape {
    int width = 48;
    int height = 32;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    bool arithmetic = false;
    bool fullChroma = false;  // 4:4:4 instead of 4:2:0
    bool ycck = false;
    int restartRows = 0;
    bool optimize = false;
    bool metadata = false;  // EXIF, an ICC profile in two APP2 markers and a comment before the frame
    Bytes exif;             // the TIFF structure of an EXIF block of its own, when not empty
};

Bytes jpegFile(const JpegShape& s) {
    testsupport::LibjpegJob job;
    job.width = s.width;
    job.height = s.height;
    job.components = s.components;
    // Any component count other than 1 or 3 is taken as CMYK.
    job.colorSpace = s.components == 1 ? JCS_GRAYSCALE : s.components == 3 ? JCS_RGB : JCS_CMYK;
    job.samples = gradient(s.width, s.height, s.components);
    job.exif = s.exif;
    job.configure = [&s](jpeg_compress_struct& c) {
        // Order matters in libjpeg: jpeg_set_colorspace resets the per-component settings, so the
        // 4:4:4 sampling factors are set after it. jpeg_simple_progression builds its scans from
        // the final component count and so comes after both.
        jpeg_set_quality(&c, 85, TRUE);
        if (s.ycck) jpeg_set_colorspace(&c, JCS_YCCK);
        // libjpeg's default gives component 0 (luma) 2 × 2 sampling; setting it to 1 × 1 makes
        // every component full size, which is 4:4:4.
        if (s.fullChroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
        if (s.progressive) jpeg_simple_progression(&c);
        c.arith_code = s.arithmetic ? TRUE : FALSE;
        c.restart_in_rows = s.restartRows;
        c.optimize_coding = s.optimize ? TRUE : FALSE;
    };
    if (s.metadata) {
        job.writeMarkers = [](jpeg_compress_struct& c) {
            Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
            exif.resize(600, 0x11);
            jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
            for (int part = 1; part <= 2; ++part) {
                // An ICC profile split over two APP2 segments: after the tag come the part number
                // (1, then 2) and the total count 2, which a reader needs to join the parts in
                // order.
                Bytes icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, static_cast<std::uint8_t>(part), 2};
                icc.resize(icc.size() + 3000, static_cast<std::uint8_t>(part));
                jpeg_write_marker(&c, JPEG_APP0 + 2, icc.data(), static_cast<unsigned>(icc.size()));
            }
            const char comment[] = "made for the picture tests";
            jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment), sizeof comment - 1);
        };
    }
    return testsupport::libjpegFile(job);
}

// Grey TIFF strips of 16 rows holding progressive JPEG streams by libjpeg,
// which libtiff reads as well; the last stream keeps the full strip height.
Bytes tiffWithProgressiveJpegStrips() {
    testsupport::JpegTiff t;
    // 40 rows in strips of 16 give ceil(40/16) = 3 strips. Each stream is 16 rows high, with a
    // different seed each, so the strips differ.
    t.width = 24, t.height = 40, t.rowsPerStrip = 16;
    for (int strip = 0; strip < 3; ++strip) {
        testsupport::LibjpegJob job;
        job.width = t.width, job.height = t.rowsPerStrip;
        job.samples = gradient(job.width, job.height, 1, strip);
        job.configure = [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); };
        t.streams.push_back(testsupport::libjpegFile(job));
        t.streamOf.push_back(static_cast<std::size_t>(strip));
    }
    return testsupport::jpegTiff(t);
}

// libjpeg skips stray bytes before a marker and 0xFF fill bytes (with a
// warning): both before the frame header, as some writers leave them.
Bytes jpegWithStrayBytes() {
    Bytes jpeg = jpegFile({});
    // Bytes 4 and 5 are the big-endian length of the segment right after SOI. That length plus 4
    // (SOI and the marker) is where the segment ends; a length of 16 puts the stray bytes at
    // offset 20.
    const std::size_t afterApp0 = 4 + (jpeg[4] << 8 | jpeg[5]);
    const Bytes stray = {0x00, 0x12, 0x34, 0xFF, 0xFF, 0xFF};
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(afterApp0), stray.begin(), stray.end());
    return jpeg;
}

// ---- PNG through libpng ----------------------------------------------------------------

struct PngShape {
    int width = 37;
    int height = 23;
    int depth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes transparency;  // palette alpha
    std::vector<png_uint_16> colourKey;  // tRNS of grey (one value) or RGB (red, green, blue)
    Bytes indices;  // palette pictures: one index a pixel
    Bytes samples;  // other pictures: the rows as stored; a gradient when empty
};

// Grey and palette pictures both have one sample a pixel, which the default covers.
int pngChannels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        default: return 1;
    }
}

// libpng's write callback; the io pointer is the vector set by png_set_write_fn below.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngFault(png_structp, png_const_charp message) {
    std::fprintf(stderr, "libpng: %s\n", message);
    libraryFailed("libpng");
}

Bytes pngFile(const PngShape& s) {
    const int channels = pngChannels(s.colourType);
    // Bits are rounded up to bytes: 13 pixels at depth 4 with one channel are 52 bits, so 7 bytes
    // a row.
    const std::size_t rowBytes = (static_cast<std::size_t>(s.width) * channels * s.depth + 7) / 8;
    Bytes pixels(rowBytes * s.height);
    if (!s.indices.empty()) {  // pack the indices at the bit depth
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                // Packs indices from the high bits down. At depth 4, x = 0 shifts by 8 − 4 − 0 = 4
                // into the high nibble, and x = 1 at bit 4 shifts by 0 into the low nibble. This
                // relies on `pixels` starting as zeros, so |= only adds bits.
                const std::size_t bit = static_cast<std::size_t>(x) * s.depth;
                pixels[y * rowBytes + bit / 8] |= static_cast<std::uint8_t>(
                    s.indices[static_cast<std::size_t>(y) * s.width + x] << (8 - s.depth - bit % 8));
            }
    } else if (!s.samples.empty()) {
        if (s.samples.size() != pixels.size()) libraryFailed("PNG samples of the wrong size");
        pixels = s.samples;
    } else {
        // The gradient is raw bytes and ignores the depth, so 16-bit and packed pictures get
        // arbitrary but deterministic samples.
        pixels = gradient(static_cast<int>(rowBytes), s.height, 1);
    }

    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFault, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info) libraryFailed("libpng");
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_check_for_invalid_index(png, 0);  // a short palette is on purpose
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.depth,
                 s.colourType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    png_color_16 key{};
    if (s.colourKey.size() == 1) key.gray = s.colourKey[0];
    if (s.colourKey.size() == 3) key.red = s.colourKey[0], key.green = s.colourKey[1], key.blue = s.colourKey[2];
    // Palette alpha takes precedence; a colour key goes in tRNS only when there is no palette
    // alpha.
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()), nullptr);
    else if (!s.colourKey.empty())
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_text text[1] = {};
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("Comment");
    text[0].text = const_cast<char*>("made for the picture tests");
    png_set_text(png, info, text, 1);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<png_bytep> rows(static_cast<std::size_t>(s.height));
    // Row pointers into the contiguous buffer; png_write_image performs the Adam7 passes itself
    // when interlacing is set.
    for (int y = 0; y < s.height; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A private ancillary chunk before the header, which libpng skips.
Bytes pngWithChunkBeforeHeader() {
    Bytes png = pngFile({});
    // Chunk length 4, the type "prVt" and 4 data bytes; the CRC covers the type and the data,
    // which are the 8 bytes from offset 4.
    Bytes chunk = {0, 0, 0, 4, 'p', 'r', 'V', 't', 1, 2, 3, 4};
    const uLong crc = crc32(0, chunk.data() + 4, 8);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    // Offset 8 is just after the PNG signature, so the chunk ends up before IHDR.
    png.insert(png.begin() + 8, chunk.begin(), chunk.end());
    return png;
}

// ---- TIFF through libtiff --------------------------------------------------------------

struct TiffOutput {
    Bytes bytes;
    std::uint64_t position = 0;
};

tmsize_t tiffRead(thandle_t h, void* buffer, tmsize_t count) {
    auto* o = static_cast<TiffOutput*>(h);
    // Reading at or past the end yields 0 bytes; otherwise at most what remains after the
    // position.
    const std::uint64_t n = std::min<std::uint64_t>(count, o->position < o->bytes.size() ? o->bytes.size() - o->position : 0);
    if (n) std::memcpy(buffer, o->bytes.data() + o->position, n);
    o->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t tiffWrite(thandle_t h, void* buffer, tmsize_t count) {
    auto* o = static_cast<TiffOutput*>(h);
    // A write past the end grows the buffer; resize fills any gap left by an earlier seek with
    // zeros.
    if (o->position + count > o->bytes.size()) o->bytes.resize(o->position + count);
    std::memcpy(o->bytes.data() + o->position, buffer, count);
    o->position += count;
    return count;
}

toff_t tiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* o = static_cast<TiffOutput*>(h);
    // SEEK_CUR and SEEK_END are relative to the position and the size; any other whence counts as
    // absolute.
    const std::uint64_t base = whence == SEEK_CUR ? o->position : whence == SEEK_END ? o->bytes.size() : 0;
    o->position = base + offset;
    return o->position;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffOutput*>(h)->bytes.size(); }
// Returning 0 tells libtiff the file is not mapped, so it goes through tiffRead instead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

struct TiffPage {
    std::uint32_t width = 30;
    std::uint32_t height = 20;
    std::uint16_t samples = 3;
    std::uint16_t bits = 8;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t predictor = 1;
    std::uint32_t tileSide = 0;  // 0: strips
    std::uint32_t rowsPerStrip = 8;
    std::uint16_t orientation = 0;  // 0: no tag
};

void writeTiffPage(TIFF* tif, const TiffPage& p) {
    // The && chain stops at the first field libtiff rejects, and the failure is reported once
    // below.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression) && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
    if (ok && p.predictor != 1) ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
    // Predictor 1 and orientation 0 mean the tag is left out.
    if (ok && p.orientation) ok = TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
    if (ok && p.compression == COMPRESSION_JPEG)
        ok = TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 80) && TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<std::uint16_t> colormap;
    if (ok && p.photometric == PHOTOMETRIC_PALETTE) {
        // 2^bits entries for each channel, stored as three consecutive runs: red at 0, green at
        // `entries`, blue at 2 × `entries`. At 4 bits that is 16 each, 48 values.
        const std::size_t entries = std::size_t{1} << p.bits;
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < entries; ++i) colormap.push_back(static_cast<std::uint16_t>((i * 4099 * (c + 1)) & 0xFFFF));
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + entries, colormap.data() + 2 * entries);
    }
    if (!ok) libraryFailed("libtiff fields");

    // Separate planes hold one sample a pixel each, one plane for each sample. Chunky data is a
    // single plane of all samples: an RGB row 30 pixels wide at 8 bits is 90 bytes chunky, or 30
    // bytes in each of 3 planes.
    const std::size_t planes = p.planar == PLANARCONFIG_SEPARATE ? p.samples : 1;
    const std::size_t perPixel = p.planar == PLANARCONFIG_SEPARATE ? 1 : p.samples;
    const std::size_t rowBytes = (static_cast<std::size_t>(p.width) * perPixel * p.bits + 7) / 8;
    if (p.tileSide) {
        if (!TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileSide) || !TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileSide))
            libraryFailed("libtiff tiles");
        // TIFFTileSize depends on the fields set so far, so it is read after the tile tags. Every
        // tile, edge tiles included, is written full-size from the same bytes; 40 × 24 in tiles of
        // 16 gives 3 × 2 tiles for each plane.
        const tmsize_t tileBytes = TIFFTileSize(tif);
        const Bytes tile = gradient(static_cast<int>(tileBytes), 1, 1);
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < p.height; y += p.tileSide)
                for (std::uint32_t x = 0; x < p.width; x += p.tileSide)
                    if (TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, static_cast<std::uint16_t>(plane)),
                                             const_cast<std::uint8_t*>(tile.data()), tileBytes) < 0)
                        libraryFailed("libtiff tile");
    } else {
        if (!TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip)) libraryFailed("libtiff strips");
        // Each plane receives the same rows. Each row is written from a copy, so the source rows
        // stay the same for later planes even if libtiff alters the buffer it is given.
        const Bytes pixels = gradient(static_cast<int>(rowBytes), static_cast<int>(p.height), 1);
        Bytes row(rowBytes);
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < p.height; ++y) {
                std::memcpy(row.data(), pixels.data() + y * rowBytes, rowBytes);
                if (TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)) < 0)
                    libraryFailed("libtiff scanline");
            }
    }
    if (!TIFFWriteDirectory(tif)) libraryFailed("libtiff directory");
}

// The mode follows libtiff: "w" writes the default byte order, "b" big-endian, "l" little-endian
// and "8" BigTIFF.
Bytes tiffFile(const std::vector<TiffPage>& pages, const char* mode = "w") {
    TiffOutput output;
    TIFF* tif = TIFFClientOpen("variant", mode, &output, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                               tiffUnmap);
    if (!tif) libraryFailed("libtiff open");
    // Each page ends with its own TIFFWriteDirectory, so the pages follow one another in order.
    for (const TiffPage& page : pages) writeTiffPage(tif, page);
    TIFFClose(tif);
    // TIFFClose flushes what libtiff still holds, so the bytes are taken only after it.
    return output.bytes;
}

// ---- WEBP through libwebp -------------------------------------------------------------

Bytes takeWebp(std::uint8_t* data, std::size_t size) {
    // A null buffer or a size of 0 is how libwebp's simple encoders report failure. Otherwise the
    // buffer is copied and given back with WebPFree.
    if (!data || size == 0) libraryFailed("libwebp");
    Bytes out(data, data + size);
    WebPFree(data);
    return out;
}

Bytes webpWithIccProfile() {
    const int w = 40, h = 24;
    const Bytes rgb = gradient(w, h, 3);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeRGB(rgb.data(), w, h, w * 3, 80, &encoded);
    const Bytes plain = takeWebp(encoded, size);
    // 560 bytes of filler placed in the ICCP chunk; the mux is given copies (copy_data 1) of both
    // image and profile.
    Bytes profile(560, 0x2A);
    WebPMux* mux = WebPMuxNew();
    const WebPData image{plain.data(), plain.size()};
    const WebPData icc{profile.data(), profile.size()};
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!mux || WebPMuxSetImage(mux, &image, 1) != WEBP_MUX_OK || WebPMuxSetChunk(mux, "ICCP", &icc, 1) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK)
        libraryFailed("libwebpmux");
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

// Three frames; the later ones change only part of the canvas, so the encoder
// stores them as smaller frames at an offset.
Bytes animatedWebp(bool lossless) {
    const int w = 48, h = 32;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) libraryFailed("libwebp animation");
    // allow_mixed lets the encoder choose lossy or lossless for each frame, which is what the
    // "mixed" variant asks for.
    options.allow_mixed = lossless ? 0 : 1;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    if (!encoder || !WebPConfigInit(&config)) libraryFailed("libwebp animation");
    config.lossless = lossless ? 1 : 0;
    config.quality = 70;
    Bytes rgba = gradient(w, h, 4);
    // Every pixel is opaque first; only the moving square below gets other values.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    for (int frame = 0; frame < 3; ++frame) {
        // A 12 × 12 square moves 6 pixels right each frame, its red takes 0, 90 and 180, and it is
        // half transparent in the last frame. Frames start at 0, 100 and 200 ms.
        for (int y = 8; y < 20; ++y)
            for (int x = 10 + frame * 6; x < 22 + frame * 6; ++x) {
                std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                px[0] = static_cast<std::uint8_t>(frame * 90);
                px[3] = static_cast<std::uint8_t>(frame == 2 ? 128 : 255);
            }
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) libraryFailed("libwebp picture");
        picture.width = w;
        picture.height = h;
        picture.use_argb = 1;
        if (!WebPPictureImportRGBA(&picture, rgba.data(), w * 4) ||
            !WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config))
            libraryFailed("libwebp animation frame");
        WebPPictureFree(&picture);
    }
    // A null frame at 300 ms ends the animation and gives the last frame its 100 ms.
    WebPAnimEncoderAdd(encoder, nullptr, 300, nullptr);
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!WebPAnimEncoderAssemble(encoder, &assembled)) libraryFailed("libwebp animation assembly");
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPAnimEncoderDelete(encoder);
    return out;
}

Bytes webpWithAlpha(bool lossless) {
    const int w = 30, h = 20;
    const Bytes rgba = gradient(w, h, 4, 3);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &encoded)
                                      : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 75, &encoded);
    return takeWebp(encoded, size);
}

// ---- icons -----------------------------------------------------------------------------

Bytes pngOf(const Picture& picture) { return encodePicture(picture, "png"); }

// An 8-bit bitmap entry with its AND mask (`width` x `height`, palette of 4).
Bytes paletteIconBitmap(int width, int height) {
    BitmapSpec s;
    // An icon's bitmap declares twice the height: the colour rows come first, then as many rows of
    // the 1-bit AND mask.
    s.width = width, s.height = 2 * height, s.bits = 8, s.colorsUsed = 4;
    s.palette = {10, 20, 30, 200, 100, 0, 0, 255, 0, 255, 255, 255};
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) row.push_back(static_cast<std::uint8_t>((x + y) % 4));
        rows.push_back(row);
    }
    // Mask rows of (width + 7) / 8 bytes, 0x0F on odd rows, so only some pixels of those rows are
    // masked.
    for (int y = 0; y < height; ++y) rows.push_back(Bytes((width + 7) / 8, static_cast<std::uint8_t>(y % 2 ? 0x0F : 0)));
    s.pixels = bitmapRows(rows);
    return dibBytes(s);
}

Bytes rgbaIconBitmap(int width, int height) {
    BitmapSpec s;
    s.width = width, s.height = 2 * height, s.bits = 32;
    s.pixels = gradient(width, height, 4, 5);
    // The 32-bit entry still carries an AND mask after its pixels, of zeros, with rows rounded up
    // to 4 bytes: a width of 32 gives 4 bytes a row.
    s.pixels.resize(s.pixels.size() + static_cast<std::size_t>((width + 31) / 32 * 4) * height, 0);
    return dibBytes(s);
}

}  // namespace

// Three colours in nine bytes. The variants below use indices 0 to 5, so 3, 4 and 5 reach past the
// palette.
const std::uint8_t kShortPalette[9] = {200, 10, 10, 10, 200, 10, 10, 10, 200};

Bytes pngWithShortPalette() {
    PngShape s;
    s.width = 6, s.height = 1, s.colourType = PNG_COLOR_TYPE_PALETTE;
    // Indices past the palette get into the PNG because pngFile turns off libpng's invalid-index
    // check.
    for (int i = 0; i < 3; ++i) s.palette.push_back({kShortPalette[3 * i], kShortPalette[3 * i + 1], kShortPalette[3 * i + 2]});
    s.indices = {0, 1, 2, 3, 4, 5};
    return pngFile(s);
}

Bytes bmpWithShortPalette() {
    BitmapSpec s;
    // colorsUsed 3 declares only the three colours.
    s.width = 6, s.height = 1, s.bits = 8, s.colorsUsed = 3;
    s.palette.assign(kShortPalette, kShortPalette + 9);
    s.pixels = bitmapRows({{0, 1, 2, 3, 4, 5}});
    return bmpBytes(s);
}

Bytes tgaWithShortMap() {
    TgaSpec t;
    t.mapType = 1, t.imageType = 1, t.mapLength = 3, t.mapDepth = 24, t.width = 6, t.height = 1, t.depth = 8;
    // One byte at a time: GCC 12 at -O3 takes inserting a braced list here
    // for a write past the buffer (stringop-overflow, array-bounds).
    for (int i = 0; i < 3; ++i)  // blue, green, red
        for (int c = 2; c >= 0; --c) t.map.push_back(kShortPalette[3 * i + c]);
    t.pixels = {0, 1, 2, 3, 4, 5};
    return tgaBytes(t);
}

Bytes pngWithColourKey(int width, int height, int depth, bool rgb, const Bytes& samples,
                       const std::vector<std::uint16_t>& key, bool interlaced) {
    PngShape s;
    s.width = width, s.height = height, s.depth = depth, s.interlaced = interlaced;
    s.colourType = rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    s.samples = samples;
    s.colourKey.assign(key.begin(), key.end());
    return pngFile(s);
}

Bytes icoWithShortPalettePng() { return icoBytes({{6, 1, 8, pngWithShortPalette()}}); }

Bytes withPngChunk(Bytes png, const char* type, const Bytes& data, const char* before) {
    Bytes chunk;
    // Length as 4 big-endian bytes, then the 4-byte type, then the data. The CRC covers type and
    // data, so it starts at offset 4.
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    // The search for the type begins after the signature. The chunk goes 4 bytes before the match,
    // in front of that chunk's length field: "IDAT" found at 37 inserts at 33. A type that is not
    // there throws.
    const auto at = std::search(png.begin() + 8, png.end(), before, before + 4);
    if (at == png.end()) throw std::invalid_argument(std::string("no chunk ") + before + " in the PNG");
    png.insert(at - 4, chunk.begin(), chunk.end());
    return png;
}

Bytes webpLosslessWithExif(const Bytes& rgb, int width, int height, const Bytes& exif) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &encoded);
    const Bytes plain = takeWebp(encoded, size);
    WebPMux* mux = WebPMuxNew();
    const WebPData image{plain.data(), plain.size()};
    const WebPData metadata{exif.data(), exif.size()};
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!mux || WebPMuxSetImage(mux, &image, 1) != WEBP_MUX_OK ||
        WebPMuxSetChunk(mux, "EXIF", &metadata, 1) != WEBP_MUX_OK || WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK)
        libraryFailed("libwebpmux");
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return out;
}

std::vector<Variant> encodedVariants() {
    Picture transparentPalette = sample_pictures::patternPicture(PixelMode::P, 5, 3);
    // A palette picture with alpha for each entry, listed under the name "PA".
    transparentPalette.paletteAlpha = {255, 0, 128};
    std::vector<std::pair<std::string, Picture>> pictures;
    for (PixelMode m : {PixelMode::Bilevel, PixelMode::L, PixelMode::LA, PixelMode::P, PixelMode::RGB,
                        PixelMode::RGBA, PixelMode::CMYK, PixelMode::I16, PixelMode::I, PixelMode::F})
        pictures.emplace_back(modeName(m), sample_pictures::patternPicture(m, 5, 3));
    pictures.emplace_back("PA", transparentPalette);
    pictures.emplace_back("RGBA-icon", sample_pictures::patternPicture(PixelMode::RGBA, 24, 17));

    std::vector<Variant> out;
    for (const auto& [name, picture] : pictures) {
        for (const char* format : {"bmp", "tga", "ico", "png", "jpeg", "webp", "tiff"}) {
            // A format that refuses the mode is skipped, so how many variants a picture yields
            // depends on formatAcceptsMode.
            if (!formatAcceptsMode(format, picture.mode)) continue;
            std::string file = std::string(format) + "_" + name;
            // File names are "<format>_<name>", for example "png_PA"; any ';' in a mode name
            // becomes '_'.
            std::replace(file.begin(), file.end(), ';', '_');
            out.push_back({file, format, encodePicture(picture, format)});
        }
    }
    return out;
}

std::vector<Variant> libraryVariants() {
    std::vector<Variant> out;
    // Each shape goes in by value, and s is reset with `s = {}` between variants, so each starts
    // from the defaults.
    auto jpeg = [&out](const char* name, JpegShape s) { out.push_back({name, "jpeg", jpegFile(s)}); };
    JpegShape s;
    s.progressive = true, s.metadata = true;
    jpeg("jpeg_progressive_with_metadata", s);
    s = {};
    // 17 × 9 is not a multiple of 8 in either direction, so partial blocks appear at both edges.
    s.components = 1, s.progressive = true, s.width = 17, s.height = 9;
    jpeg("jpeg_progressive_grey", s);
    s = {};
    s.fullChroma = true, s.restartRows = 1, s.optimize = true;
    jpeg("jpeg_444_restart_optimised", s);
    s = {};
    s.components = 4, s.ycck = true;
    jpeg("jpeg_ycck", s);
    s = {};
    s.components = 4, s.progressive = true, s.arithmetic = true, s.fullChroma = true;
    jpeg("jpeg_progressive_arithmetic_cmyk", s);
    s = {};
    s.width = 1, s.height = 1;
    jpeg("jpeg_one_pixel", s);
    s = {};
    s.exif = exifWithOrientation(6);
    jpeg("jpeg_exif_orientation_6", s);
    out.push_back({"jpeg_stray_bytes", "jpeg", jpegWithStrayBytes()});

    auto png = [&out](const char* name, const PngShape& s) { out.push_back({name, "png", pngFile(s)}); };
    PngShape p;
    p.interlaced = true;
    png("png_interlaced_rgb", p);
    p = {};
    p.interlaced = true, p.depth = 16, p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    png("png_interlaced_rgba16", p);
    p = {};
    p.colourType = PNG_COLOR_TYPE_PALETTE, p.depth = 4, p.width = 13, p.height = 7;
    for (int i = 0; i < 11; ++i)
        p.palette.push_back({static_cast<png_byte>(i * 23), static_cast<png_byte>(255 - i * 20), static_cast<png_byte>(i * 9)});
    p.transparency = {0, 128, 255};
    for (int i = 0; i < 13 * 7; ++i) p.indices.push_back(static_cast<std::uint8_t>(i % 11));
    png("png_palette4_trns", p);
    // The same palette picture again, now interlaced, so both row layouts of the short 4-bit
    // palette are covered.
    p.interlaced = true;
    png("png_palette4_trns_interlaced", p);
    p = {};
    p.colourType = PNG_COLOR_TYPE_GRAY, p.depth = 2, p.interlaced = true;
    png("png_grey2_interlaced", p);
    p = {};
    p.colourType = PNG_COLOR_TYPE_GRAY, p.colourKey = {17};
    png("png_grey_colour_key", p);
    // Not reset: this keeps the grey type and changes only depth and key.
    p.depth = 16, p.colourKey = {4370};
    png("png_grey16_colour_key", p);
    p = {};
    p.colourKey = {17, 34, 51};
    png("png_rgb_colour_key", p);
    // Other colours share the 16-bit key's high bytes: only its own pixels
    // are transparent, also once the picture is turned.
    p = {};
    // Every third pixel is exactly the key, and the next takes the `near` colour. The remaining
    // samples are stored as big-endian 16-bit values, 9 × 7 × 3 × 2 = 378 bytes, which is the 54
    // bytes a row times 7 that pngFile checks for.
    p.width = 9, p.height = 7, p.depth = 16, p.interlaced = true, p.colourKey = {0x1234, 0xFF56, 0x0078};
    for (int i = 0; i < p.width * p.height; ++i) {
        const png_uint_16 near[3] = {0x12AA, 0xFF00, 0x00FF};
        for (int c = 0; c < 3; ++c) {
            const unsigned v = i % 3 == 0 ? p.colourKey[c] : i % 3 == 1 ? near[c] : (i * 997u + c * 4099u) & 0xFFFF;
            p.samples.push_back(static_cast<std::uint8_t>(v >> 8));
            p.samples.push_back(static_cast<std::uint8_t>(v));
        }
    }
    // The eXIf chunk goes before the first IDAT here and before IEND in the next variant, covering
    // EXIF before and after the image data.
    out.push_back({"png_rgb16_shared_colour_key_orientation_6", "png",
                   withPngChunk(pngFile(p), "eXIf", exifWithOrientation(6), "IDAT")});
    p = {};
    p.colourType = PNG_COLOR_TYPE_GRAY_ALPHA, p.depth = 16;
    png("png_grey_alpha16", p);
    out.push_back({"png_short_palette", "png", pngWithShortPalette()});
    out.push_back({"png_chunk_before_header", "png", pngWithChunkBeforeHeader()});
    out.push_back({"png_exif_after_data_orientation_5", "png",
                   withPngChunk(pngFile({}), "eXIf", exifWithOrientation(5, true), "IEND")});

    auto tiff = [&out](const char* name, const std::vector<TiffPage>& pages, const char* mode = "w") {
        out.push_back({name, "tiff", tiffFile(pages, mode)});
    };
    // The grey page is reused as the second page of two multi-page files.
    TiffPage grey;
    grey.width = 10, grey.height = 12, grey.samples = 1, grey.photometric = PHOTOMETRIC_MINISBLACK;
    TiffPage first;
    // LZW with predictor 2, horizontal differencing.
    first.compression = COMPRESSION_LZW, first.predictor = 2;
    tiff("tiff_two_pages_lzw", {first, grey});
    TiffPage tiled;
    tiled.width = 40, tiled.height = 24, tiled.tileSide = 16, tiled.compression = COMPRESSION_ADOBE_DEFLATE;
    tiff("tiff_tiled_deflate", {tiled});
    TiffPage planar;
    planar.planar = PLANARCONFIG_SEPARATE, planar.compression = COMPRESSION_PACKBITS;
    tiff("tiff_planar_packbits", {planar});
    TiffPage planarTiled;
    planarTiled.width = 40, planarTiled.height = 24, planarTiled.tileSide = 16, planarTiled.planar = PLANARCONFIG_SEPARATE;
    tiff("tiff_planar_tiled", {planarTiled});
    TiffPage jpegYcbcr;
    jpegYcbcr.width = 32, jpegYcbcr.height = 32, jpegYcbcr.rowsPerStrip = 16, jpegYcbcr.compression = COMPRESSION_JPEG;
    jpegYcbcr.photometric = PHOTOMETRIC_YCBCR;
    tiff("tiff_jpeg_ycbcr", {jpegYcbcr});
    out.push_back({"tiff_jpeg_progressive_strips", "tiff", tiffWithProgressiveJpegStrips()});
    TiffPage palette;
    palette.samples = 1, palette.bits = 4, palette.photometric = PHOTOMETRIC_PALETTE;
    // "wb" writes big-endian, "w8" BigTIFF, and "w8l" or "w8b" BigTIFF with a chosen byte order.
    tiff("tiff_palette4_big_endian", {palette}, "wb");
    TiffPage rgb16;
    rgb16.bits = 16;
    tiff("tiff_bigtiff_rgb16", {rgb16, grey}, "w8");
    TiffPage bigTurned;
    bigTurned.orientation = ORIENTATION_RIGHTTOP;
    tiff("tiff_bigtiff_orientation_6", {bigTurned}, "w8l");
    bigTurned.orientation = ORIENTATION_BOTRIGHT;
    tiff("tiff_bigtiff_orientation_3_big_endian", {bigTurned}, "w8b");
    TiffPage turned;
    turned.orientation = ORIENTATION_LEFTBOT;
    tiff("tiff_orientation_8_big_endian", {turned}, "wb");

    out.push_back({"webp_animated_lossless", "webp", animatedWebp(true)});
    out.push_back({"webp_animated_mixed", "webp", animatedWebp(false)});
    out.push_back({"webp_lossless_alpha", "webp", webpWithAlpha(true)});
    out.push_back({"webp_lossy_alpha", "webp", webpWithAlpha(false)});
    out.push_back({"webp_icc_profile", "webp", webpWithIccProfile()});
    out.push_back({"webp_exif_orientation_7", "webp", webpLosslessWithExif(gradient(30, 20, 3), 30, 20,
                                                                           exifWithOrientation(7))});
    return out;
}

std::vector<Variant> handMadeVariants() {
    std::vector<Variant> out;
    const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 100, 0};
    BitmapSpec s;
    // BMP compression 1 is RLE8 and 2 is RLE4; the pixels are already run-length coded and go into
    // the file as given.
    s.width = 4, s.height = 3, s.bits = 8, s.compression = 1, s.colorsUsed = 4, s.palette = palette;
    s.pixels = {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    out.push_back({"bmp_rle8", "bmp", bmpBytes(s)});
    s.bits = 4, s.compression = 2, s.pixels = {3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 1, 1, 4, 0x33, 0, 1};
    out.push_back({"bmp_rle4", "bmp", bmpBytes(s)});

    s = {};
    // Compression 3 (bit fields) with 5-6-5 masks for 16-bit pixels.
    s.width = 3, s.height = 2, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = bitmapRows({{0x00, 0x00, 0xFF, 0xFF, 0x10, 0x84}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}});
    out.push_back({"bmp_565", "bmp", bmpBytes(s)});
    // A 108-byte (V4) header adds a fourth mask for alpha; 24 bytes are 3 × 2 pixels of 4 bytes
    // each.
    s.headerSize = 108, s.bits = 32, s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    s.pixels = Bytes(24, 0x80);
    out.push_back({"bmp_v4_alpha", "bmp", bmpBytes(s)});
    // A 12-byte header is the OS/2 core header, which takes no masks.
    s.headerSize = 12, s.bits = 8, s.compression = 0, s.masks.clear(), s.palette = palette;
    s.pixels = bitmapRows({{3, 2, 1}, {0, 1, 2}});
    out.push_back({"bmp_os2", "bmp", bmpBytes(s)});
    // A 64-byte OS/2 v2 header. A negative height stores the rows top-down; each row is 3 pixels
    // of 3 bytes.
    s.headerSize = 64, s.bits = 24, s.palette.clear(), s.height = -2;
    s.pixels = bitmapRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}});
    out.push_back({"bmp_os2v2_top_down", "bmp", bmpBytes(s)});
    out.push_back({"bmp_short_palette", "bmp", bmpWithShortPalette()});

    BitmapSpec icon;
    // height 4 is 2 colour rows plus 2 mask rows, matching the entries declared as 3 × 2 below.
    icon.width = 3, icon.height = 4, icon.bits = 4, icon.colorsUsed = 4, icon.palette = palette;
    icon.pixels = bitmapRows({{0x32, 0x10}, {0x01, 0x20}, {0x40}, {0x80}});
    BitmapSpec icon32 = icon;
    icon32.bits = 32, icon32.colorsUsed = 0, icon32.palette.clear();
    // 24 bytes are 3 × 2 pixels of 4 bytes, followed by the two mask rows.
    icon32.pixels = Bytes(24, 0x40);
    const Bytes mask = bitmapRows({{0x40}, {0x80}});
    icon32.pixels.insert(icon32.pixels.end(), mask.begin(), mask.end());
    out.push_back({"ico_bitmaps", "ico", icoBytes({{3, 2, 4, dibBytes(icon)}, {3, 2, 32, dibBytes(icon32)}})});
    // Today's icons: small bitmaps beside PNG entries; the 256 entry's real size is in its PNG header.
    out.push_back({"ico_png_and_bitmaps", "ico",
                   icoBytes({{16, 16, 8, paletteIconBitmap(16, 16)},
                             {32, 32, 32, rgbaIconBitmap(32, 32)},
                             {48, 48, 32, pngOf(sample_pictures::patternPicture(PixelMode::RGBA, 48, 48))},
                             {0, 0, 0, pngOf(sample_pictures::patternPicture(PixelMode::RGB, 300, 260))}})});
    out.push_back({"ico_png_short_palette", "ico", icoWithShortPalettePng()});

    TgaSpec t;
    // TGA type 10 is run-length coded truecolour; descriptor bit 0x20 puts row 0 at the top, and
    // 0x10 below stores the pixels right to left.
    t.imageType = 10, t.width = 3, t.height = 2, t.depth = 24, t.descriptor = 0x20;
    t.pixels = {0x83, 3, 2, 1, 0x01, 6, 5, 4, 9, 8, 7};
    out.push_back({"tga_rle", "tga", tgaBytes(t)});
    t.descriptor = 0x10, t.id = "right to left";
    out.push_back({"tga_rle_right_to_left", "tga", tgaBytes(t)});
    t = {};
    // Type 9 is run-length coded colour-mapped data; the map starts at index 1 and holds two
    // 32-bit entries.
    t.mapType = 1, t.imageType = 9, t.mapFirst = 1, t.mapLength = 2, t.mapDepth = 32;
    t.map = {0, 0, 255, 128, 255, 0, 0, 255};
    t.width = 2, t.height = 2, t.depth = 8, t.descriptor = 0x30, t.pixels = {0x82, 1, 0x00, 2};
    out.push_back({"tga_rle_mapped", "tga", tgaBytes(t)});
    t = {};
    // Type 2 is uncompressed truecolour, here at 16 bits, with an image ID.
    t.imageType = 2, t.width = 3, t.height = 1, t.depth = 16, t.id = "seed";
    t.pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80};
    out.push_back({"tga_16", "tga", tgaBytes(t)});
    t = {};
    // Type 3 is grey; at 1 bit, 9 pixels take 2 bytes a row.
    t.imageType = 3, t.width = 9, t.height = 2, t.depth = 1, t.pixels = {0xA5, 0x80, 0x5A, 0x00};
    out.push_back({"tga_1bit", "tga", tgaBytes(t)});
    out.push_back({"tga_short_map", "tga", tgaWithShortMap()});

    // Found by fuzzing: a strip offset table of no entries and a tag of an unknown
    // type. libtiff reads it when it loads the strip tables with the directory
    // (as the decoder opens files), not when it loads them on demand.
    out.push_back({"tiff_empty_strip_table", "tiff", Bytes{
        0x49, 0x49, 0x2A, 0x00, 0x26, 0x00, 0x00, 0x00, 0x00, 0x25, 0x4A, 0x6F, 0x94, 0xB9, 0xDE, 0x04,
        0x29, 0x4E, 0x73, 0x98, 0xBD, 0xE2, 0x08, 0x2D, 0x52, 0x77, 0x9C, 0xC1, 0xE6, 0x0C, 0x31, 0x56,
        0x7B, 0xA0, 0xE5, 0xEA, 0x10, 0x35, 0x0B, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x05, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x02, 0x01, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x03, 0x01, 0x03, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x11, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
        0x15, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1E,
        0x00, 0x00, 0x00, 0x1C, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x5A,
        0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    }});
    return out;
}

std::vector<Variant> allVariants() {
    std::vector<Variant> all = encodedVariants();
    // The lists come in the order encoded, library, hand-made; each one is moved onto the end.
    for (auto* more : {libraryVariants, handMadeVariants}) {
        std::vector<Variant> v = more();
        all.insert(all.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    }
    return all;
}

}  // namespace format_variants
