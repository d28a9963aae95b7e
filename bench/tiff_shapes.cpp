// TIFF layouts whose reading is bounded, each as a crafted file of a few
// hundred bytes that claims a large picture (or, for tiles around a thin
// picture, a few megabytes of deflate that decode to gigabytes) and as a
// real file of the same size and layout, so that scripts/bench.sh can
// compare what reading them costs (CPU and peak memory, one process each).
//   tiff_shapes make DIR [WIDTH HEIGHT]   writes NAME.crafted.tiff and NAME.real.tiff
//   tiff_shapes read FILE                 decodes FILE once; a refusal is an outcome too
// `read` prints "read WxH MODE" or "refused: WHY" and exits 0; anything else
// (out of memory included) exits 1.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

struct Shape {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t extras;  // the first one alpha (unassociated)
    bool separate;
    std::uint16_t compression;      // of the crafted file
    std::uint16_t realCompression;  // of the real one
    std::uint32_t tileWidth = 0;    // 0: one strip
    std::uint32_t tileHeight = 0;   // 0: the picture's height (rounded up to 16)
    std::uint32_t realTileWidth = 0;  // 0: as the crafted file's
    std::uint32_t realTileHeight = 0;
    std::uint32_t width = 0;  // 0: the size `make` is given
    std::uint32_t height = 0;
};

struct Tiles {
    std::uint32_t width = 0;  // 0: one strip
    std::uint32_t height = 0;
};

const Shape kShapes[] = {
    // JBIG claimed for a layout that is not bi-level; the real file is LZW.
    {"cmyk16_jbig", PHOTOMETRIC_SEPARATED, 16, 4, 0, false, COMPRESSION_JBIG, COMPRESSION_LZW},
    {"rgb16_5extra", PHOTOMETRIC_RGB, 16, 8, 5, false, COMPRESSION_LZW, COMPRESSION_LZW},
    {"cmyk8_1extra", PHOTOMETRIC_SEPARATED, 8, 5, 1, false, COMPRESSION_LZW, COMPRESSION_LZW},
    {"rgba16_planar", PHOTOMETRIC_RGB, 16, 4, 1, true, COMPRESSION_LZW, COMPRESSION_LZW},
    {"cielab8", PHOTOMETRIC_CIELAB, 8, 3, 0, false, COMPRESSION_LZW, COMPRESSION_LZW},
    {"logluv", PHOTOMETRIC_LOGLUV, 16, 3, 0, false, COMPRESSION_SGILOG, COMPRESSION_SGILOG},
    {"ojpeg", PHOTOMETRIC_YCBCR, 8, 3, 0, false, COMPRESSION_OJPEG, COMPRESSION_OJPEG},
    // 4096 tiles of 16 x 65536 around a picture of 65535 x 1, each the
    // deflate stream of a tile of zeros; the real file has tiles of 256.
    {"grey8_thin_tiles", PHOTOMETRIC_MINISBLACK, 8, 1, 0, false, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ADOBE_DEFLATE,
     16, 65536, 256, 256, 65535, 1},
    // Tiles 16 pixels wide and as high as the picture, through libtiff's
    // RGBA reader (planar RGBA: plane by plane).
    {"cielab8_tall_tiles", PHOTOMETRIC_CIELAB, 8, 3, 0, false, COMPRESSION_LZW, COMPRESSION_LZW, 16},
    {"rgb16_5extra_tall_tiles", PHOTOMETRIC_RGB, 16, 8, 5, false, COMPRESSION_LZW, COMPRESSION_LZW, 16},
    {"cmyk8_1extra_tall_tiles", PHOTOMETRIC_SEPARATED, 8, 5, 1, false, COMPRESSION_LZW, COMPRESSION_LZW, 16},
    {"rgba16_planar_tall_tiles", PHOTOMETRIC_RGB, 16, 4, 1, true, COMPRESSION_LZW, COMPRESSION_LZW, 16},
};

Tiles craftedTiles(const Shape& s, std::uint32_t height) {
    if (s.tileWidth == 0) return {};
    return {s.tileWidth, s.tileHeight ? s.tileHeight : (height + 15) / 16 * 16};
}

Tiles realTiles(const Shape& s, std::uint32_t height) {
    if (s.realTileWidth == 0) return craftedTiles(s, height);
    return {s.realTileWidth, s.realTileHeight};
}

void setLayout(TIFF* tif, const Shape& s, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
               Tiles tiles = {}) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // libtiff writes no old-style JPEG: the file says "none" until patched.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression == COMPRESSION_OJPEG ? COMPRESSION_NONE : compression);
    if (tiles.width > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tiles.width);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tiles.height);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    }
    if (s.extras > 0) {
        std::vector<std::uint16_t> kinds(s.extras, EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, s.extras, kinds.data());
    }
    if (compression == COMPRESSION_LZW && s.photometric != PHOTOMETRIC_CIELAB)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
}

// Where the first value of `tag` lies in a little-endian classic TIFF.
std::size_t tagValueAt(const Bytes& b, std::uint16_t tag) {
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
    const std::size_t ifd = u16(4) | static_cast<std::size_t>(u16(6)) << 16;
    for (std::size_t e = ifd + 2; e < ifd + 2 + 12 * u16(ifd); e += 12)
        if (u16(e) == tag) return e + 8;
    return 0;
}

bool patchToOldJpeg(const std::string& path) {
    Bytes b = readAll(path);
    const std::size_t at = tagValueAt(b, TIFFTAG_COMPRESSION);
    if (at == 0) return false;
    b[at] = COMPRESSION_OJPEG;
    b[at + 1] = 0;
    return writeAll(path, b);
}

// A JPEG of `width` x `height`: a real one of that picture, or only the
// headers of a tiny one with the size patched in and no scan data.
Bytes jpegStream(std::uint32_t width, std::uint32_t height, bool real, std::uint8_t& hSampling,
                 std::uint8_t& vSampling) {
    imaging::Picture picture(real ? static_cast<int>(width) : 16, real ? static_cast<int>(height) : 16,
                             imaging::PixelMode::RGB);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* p = picture.row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x / 40);
            p[1] = static_cast<std::uint8_t>(y / 40);
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y) * 0.01));
        }
    Bytes jpeg = imaging::encodePicture(picture, "jpeg", 90);
    for (std::size_t i = 2; i + 4 < jpeg.size();) {
        if (jpeg[i] != 0xFF) break;
        const std::uint8_t marker = jpeg[i + 1];
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (marker == 0xC0) {
            hSampling = jpeg[i + 11] >> 4;
            vSampling = jpeg[i + 11] & 15;
            if (!real) {
                jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
                jpeg[i + 6] = static_cast<std::uint8_t>(height);
                jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
                jpeg[i + 8] = static_cast<std::uint8_t>(width);
            }
        }
        if (marker == 0xDA) {
            if (!real) jpeg.resize(i + 2 + length);  // the scan's header, none of its data
            break;
        }
        i += 2 + length;
    }
    return jpeg;
}

// A JBIG stream of a small bi-level picture, as libtiff writes one.
Bytes smallJbigStream(const std::string& dir) {
    const std::string path = dir + "/jbig_small.tmp";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return {};
    const std::uint32_t width = 67, height = 45;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JBIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    Bytes rows((width + 7) / 8 * height, 0x5A);
    const bool ok = TIFFWriteEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0 &&
                    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    Bytes stream;
    if (ok && (tif = TIFFOpen(path.c_str(), "r"))) {
        stream.resize(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 0)));
        if (TIFFReadRawStrip(tif, 0, stream.data(), static_cast<tmsize_t>(stream.size())) !=
            static_cast<tmsize_t>(stream.size()))
            stream.clear();
        TIFFClose(tif);
    }
    std::remove(path.c_str());
    return stream;
}

// The stream libtiff's deflate codec makes of one tile of zeros of `s`.
Bytes zeroTileStream(const std::string& dir, const Shape& s, std::uint32_t width, std::uint32_t height) {
    const std::string path = dir + "/zero_tile.tmp";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return {};
    setLayout(tif, s, width, height, COMPRESSION_ADOBE_DEFLATE, craftedTiles(s, height));
    Bytes zeros(static_cast<std::size_t>(TIFFTileSize(tif)), 0);
    const bool ok = TIFFWriteEncodedTile(tif, 0, zeros.data(), static_cast<tmsize_t>(zeros.size())) >= 0 &&
                    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    Bytes stream;
    if (ok && (tif = TIFFOpen(path.c_str(), "r"))) {
        stream.resize(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 0)));
        if (TIFFReadRawTile(tif, 0, stream.data(), static_cast<tmsize_t>(stream.size())) !=
            static_cast<tmsize_t>(stream.size()))
            stream.clear();
        TIFFClose(tif);
    }
    std::remove(path.c_str());
    return stream;
}

bool writeCrafted(const std::string& path, const Shape& s, std::uint32_t width, std::uint32_t height,
                  const std::string& dir) {
    Bytes data(12, 0);
    data[0] = 0x80;  // LZW: a clear code, then a few zero bytes
    std::uint8_t h = 2, v = 2;
    const Tiles tiles = craftedTiles(s, height);
    if (s.compression == COMPRESSION_JBIG) data = smallJbigStream(dir);
    if (s.compression == COMPRESSION_OJPEG) data = jpegStream(width, height, false, h, v);
    if (s.compression == COMPRESSION_ADOBE_DEFLATE) data = zeroTileStream(dir, s, width, height);
    if (data.empty()) return false;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    setLayout(tif, s, width, height, s.compression, tiles);
    if (s.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, h, v);
    bool ok = true;
    const std::uint32_t units = tiles.width ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (std::uint32_t i = 0; i < units && ok; ++i)
        ok = (tiles.width ? TIFFWriteRawTile(tif, i, data.data(), static_cast<tmsize_t>(data.size()))
                          : TIFFWriteRawStrip(tif, i, data.data(), static_cast<tmsize_t>(data.size()))) ==
             static_cast<tmsize_t>(data.size());
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok && (s.compression != COMPRESSION_OJPEG || patchToOldJpeg(path));
}

// Smooth ramps: what a scan or a rendering gives, and quick to write.
bool writeReal(const std::string& path, const Shape& s, std::uint32_t width, std::uint32_t height) {
    if (s.realCompression == COMPRESSION_OJPEG) {
        std::uint8_t h = 2, v = 2;
        const Bytes jpeg = jpegStream(width, height, true, h, v);
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        if (!tif) return false;
        setLayout(tif, s, width, height, COMPRESSION_OJPEG);
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, h, v);
        const bool ok = TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(jpeg.data()),
                                          static_cast<tmsize_t>(jpeg.size())) == static_cast<tmsize_t>(jpeg.size()) &&
                        TIFFWriteDirectory(tif);
        TIFFClose(tif);
        return ok && patchToOldJpeg(path);
    }
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    const Tiles tiles = realTiles(s, height);
    setLayout(tif, s, width, height, s.realCompression, tiles);
    if (s.realCompression == COMPRESSION_SGILOG) TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    const int planes = s.separate ? s.samples : 1;
    const int perPlane = s.separate ? 1 : s.samples;
    const bool logLuv = s.photometric == PHOTOMETRIC_LOGLUV;
    const std::size_t sampleBytes = logLuv ? 4 : s.bits / 8;
    // Pixels [x0, x0 + count) of row y of `plane` at `out`.
    auto fill = [&](std::uint8_t* out, std::uint32_t x0, std::uint32_t count, std::uint32_t y, int plane) {
        for (std::uint32_t x = x0; x < x0 + count; ++x)
            for (int c = 0; c < perPlane; ++c) {
                const unsigned channel = static_cast<unsigned>(plane + c);
                const unsigned v = x * (channel + 1) * 3 + y * 2;
                std::uint8_t* at = out + (static_cast<std::size_t>(x - x0) * perPlane + c) * sampleBytes;
                if (logLuv) {
                    const float f = static_cast<float>(0.2 + 0.6 * ((v % 1000) / 1000.0));
                    std::memcpy(at, &f, 4);
                } else if (s.bits == 16) {
                    const auto v16 = static_cast<std::uint16_t>(v * 41);
                    std::memcpy(at, &v16, 2);
                } else {
                    *at = static_cast<std::uint8_t>(v);
                }
            }
    };
    bool ok = true;
    if (tiles.width > 0) {
        const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (int plane = 0; plane < planes && ok; ++plane)
            for (std::uint32_t ty = 0; ty < height && ok; ty += tiles.height)
                for (std::uint32_t tx = 0; tx < width && ok; tx += tiles.width) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (std::uint32_t y = ty; y < std::min(ty + tiles.height, height); ++y)
                        fill(tile.data() + (y - ty) * rowBytes, tx, std::min(tiles.width, width - tx), y, plane);
                    ok = TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) >= 0;
                }
    } else {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * perPlane * sampleBytes);
        for (int plane = 0; plane < planes && ok; ++plane)
            for (std::uint32_t y = 0; y < height && ok; ++y) {
                fill(row.data(), 0, width, y, plane);
                ok = TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)) >= 0;
            }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok;
}

int make(const std::string& dir, std::uint32_t width, std::uint32_t height) {
    for (const Shape& s : kShapes) {
        const std::string base = dir + "/" + s.name;
        const std::uint32_t w = s.width ? s.width : width, h = s.height ? s.height : height;
        if (!writeCrafted(base + ".crafted.tiff", s, w, h, dir) || !writeReal(base + ".real.tiff", s, w, h)) {
            std::fprintf(stderr, "cannot write %s\n", s.name);
            return 1;
        }
    }
    return 0;
}

int read(const std::string& path) {
    try {
        const Bytes bytes = imaging::readPictureFile(path);
        const imaging::Picture picture = imaging::decodePicture(bytes);
        std::printf("read %dx%d %s\n", picture.width, picture.height, imaging::modeName(picture.mode));
    } catch (const imaging::PictureError& e) {
        std::printf("refused: %s\n", e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TIFFSetWarningHandler(nullptr);
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "make" && (argc == 3 || argc == 5))
            return make(argv[2], argc == 5 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 13370,
                        argc == 5 ? static_cast<std::uint32_t>(std::stoul(argv[4])) : 13380);
        if (command == "read" && argc == 3) return read(argv[2]);
        std::fprintf(stderr, "usage: tiff_shapes make DIR [WIDTH HEIGHT] | tiff_shapes read FILE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tiff_shapes: %s\n", e.what());
        return 1;
    }
}
