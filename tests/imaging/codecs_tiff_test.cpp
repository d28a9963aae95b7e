// TIFF specifics: photometrics, depths, compressions, tiles, separate planes
// and pages, written with libtiff itself and read back through our reader.
#include <sys/resource.h>
#include <tiffio.h>
#include <zlib.h>

#include <QProcess>
#include <QTemporaryDir>
#include <climits>
#include <filesystem>
#include <functional>
#include <tuple>

#include "codecs_main_fixtures.h"
#include "imaging/atomic_file.h"
#include "imaging/codecs.h"
#include "support/child_process.h"
#include "support/libjpeg_writer.h"
#include "support/pil_bridge.h"

using namespace imaging;
using namespace codectest;

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 23;
constexpr int kNoExtra = -1;

struct TiffCase {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    int extra;  // kind of the one extra sample, or kNoExtra
    std::uint16_t compression;
    bool tiled;
    bool separatePlanes;
    bool eightBitColormap;
    PixelMode expected;
    int tolerance;
};

void PrintTo(const TiffCase& c, std::ostream* os) { *os << c.name; }

// Smooth stored samples (JPEG compression keeps them well).
unsigned base8(int x, int y, int channel) {
    switch (channel) {
        case 0: return static_cast<unsigned>(x * 6);
        case 1: return static_cast<unsigned>(y * 10);
        case 2: return static_cast<unsigned>(x * 3 + y * 5);
        default: return static_cast<unsigned>(255 - x * 5);  // used as alpha: 75 and up
    }
}

unsigned storedSample(const TiffCase& c, int x, int y, int channel) {
    const bool isAlpha = c.extra != kNoExtra && channel == c.samples - 1;
    const unsigned v = base8(x, y, isAlpha ? 3 : channel);
    if (c.photometric == PHOTOMETRIC_PALETTE) return (x + y * 3) % (1u << c.bits);
    if (c.bits == 16) return (v << 8) | ((x * 37 + y) & 0xFF);
    if (c.bits < 8) return v >> (8 - c.bits);
    if (c.extra == EXTRASAMPLE_ASSOCALPHA && !isAlpha) return v * base8(x, y, 3) / 255;  // colour times alpha
    return v;
}

// Colour map entry i of channel ch, as the file stores it.
std::uint16_t colormapEntry(const TiffCase& c, int i, int ch) {
    const int v8 = (i * 40 + ch * 70) % 256;
    return static_cast<std::uint16_t>(c.eightBitColormap ? v8 : v8 * 256 + 77);
}

void packSample(std::uint8_t* row, std::size_t index, int bits, unsigned v) {
    if (bits == 16) {
        const auto v16 = static_cast<std::uint16_t>(v);
        std::memcpy(row + 2 * index, &v16, 2);
    } else if (bits == 8) {
        row[index] = static_cast<std::uint8_t>(v);
    } else {
        const std::size_t bit = index * bits;
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
    }
}

// One page of `c`'s samples; `shift` varies them for further pages.
bool writePage(TIFF* tif, const TiffCase& c, unsigned shift) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    if (c.compression == COMPRESSION_JPEG) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (c.extra != kNoExtra) {
        const std::uint16_t kind = static_cast<std::uint16_t>(c.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    std::vector<std::uint16_t> colormap;
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        const int entries = 1 << c.bits;
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < entries; ++i) colormap.push_back(colormapEntry(c, i, ch));
        TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + entries, colormap.data() + 2 * entries);
    }
    const int planes = c.separatePlanes ? c.samples : 1;
    const int perPlane = c.separatePlanes ? 1 : c.samples;
    auto sample = [&](int x, int y, int channel) {
        return (storedSample(c, x, y, channel) + shift) % (c.bits == 16 ? 65536u : 1u << c.bits);
    };

    if (c.tiled) {
        const int tile = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (int plane = 0; plane < planes; ++plane)
            for (int ty = 0; ty < kHeight; ty += tile)
                for (int tx = 0; tx < kWidth; tx += tile) {
                    std::fill(buffer.begin(), buffer.end(), 0);
                    const std::size_t rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
                    for (int y = ty; y < std::min(ty + tile, kHeight); ++y)
                        for (int x = tx; x < std::min(tx + tile, kWidth); ++x)
                            for (int s = 0; s < perPlane; ++s)
                                packSample(buffer.data() + (y - ty) * rowBytes,
                                           static_cast<std::size_t>(x - tx) * perPlane + s, c.bits,
                                           sample(x, y, plane + s));
                    if (TIFFWriteTile(tif, buffer.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) < 0)
                        return false;
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < kHeight; ++y) {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < kWidth; ++x)
                    for (int s = 0; s < perPlane; ++s)
                        packSample(row.data(), static_cast<std::size_t>(x) * perPlane + s, c.bits,
                                   sample(x, y, plane + s));
                if (TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)) < 0) return false;
            }
    }
    return TIFFWriteDirectory(tif) != 0;
}

Bytes writeWithLibtiff(const TiffCase& c, int pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) ok = writePage(tif, c, static_cast<unsigned>(page) * 101);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

std::uint8_t to8(unsigned v, int bits) {
    if (bits == 16) return static_cast<std::uint8_t>(v >> 8);
    return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

Picture expectedPicture(const TiffCase& c) {
    Picture p(kWidth, kHeight, c.expected);
    const bool inverted = c.photometric == PHOTOMETRIC_MINISWHITE;
    const bool alpha = c.expected == PixelMode::LA || c.expected == PixelMode::RGBA;
    const int colours = bandCount(c.expected) - (alpha ? 1 : 0);
    const bool greyAsColour = colours == 3 && c.samples - (alpha ? 1 : 0) == 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
            if (c.expected == PixelMode::I16) {
                const unsigned v = storedSample(c, x, y, 0);
                set16(p, i, static_cast<std::uint16_t>(inverted ? 65535 - v : v));
                continue;
            }
            if (c.expected == PixelMode::P) {
                p.data[i] = static_cast<std::uint8_t>(storedSample(c, x, y, 0));
                continue;
            }
            std::uint8_t* px = p.data.data() + i * bytesPerPixel(c.expected);
            const unsigned a = alpha ? to8(storedSample(c, x, y, c.samples - 1), c.bits) : 255;
            for (int ch = 0; ch < colours; ++ch) {
                unsigned v = to8(storedSample(c, x, y, greyAsColour ? 0 : ch), c.bits);
                if (c.extra == EXTRASAMPLE_ASSOCALPHA) v = a == 0 ? 0 : std::min(255u, v * 255 / a);
                px[ch] = static_cast<std::uint8_t>(inverted ? 255 - v : v);
            }
            if (alpha) px[colours] = static_cast<std::uint8_t>(a);
        }
    }
    if (c.expected == PixelMode::P)
        for (int i = 0; i < (1 << c.bits); ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const std::uint16_t v = colormapEntry(c, i, ch);
                p.palette.push_back(static_cast<std::uint8_t>(c.eightBitColormap ? v : v >> 8));
            }
    return p;
}

class TiffReading : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffReading, GivesTheExpectedModeAndSamples) {
    const TiffCase& c = GetParam();
    const Bytes tiff = writeWithLibtiff(c, 2);  // the second page must not matter
    ASSERT_FALSE(tiff.empty());
    const Picture decoded = codec::decodeTiff(tiff.data(), tiff.size());
    const Picture expected = expectedPicture(c);
    if (c.tolerance == 0) {
        expectSamePicture(decoded, expected);
        EXPECT_EQ(decoded.palette.size(), expected.palette.size());
    } else {
        expectSameShape(decoded, c.expected, kWidth, kHeight);
        EXPECT_LE(difference(decoded, expected).max, c.tolerance);
    }
}

constexpr int UA = EXTRASAMPLE_UNASSALPHA;
constexpr int AA = EXTRASAMPLE_ASSOCALPHA;
constexpr std::uint16_t kNone = COMPRESSION_NONE;

const TiffCase kTiffCases[] = {
    {"min_is_white_1bit", PHOTOMETRIC_MINISWHITE, 1, 1, kNoExtra, COMPRESSION_PACKBITS, false, false, false,
     PixelMode::Bilevel, 0},
    {"min_is_black_1bit_tiled", PHOTOMETRIC_MINISBLACK, 1, 1, kNoExtra, kNone, true, false, false, PixelMode::Bilevel,
     0},
    {"min_is_white_8bit", PHOTOMETRIC_MINISWHITE, 8, 1, kNoExtra, kNone, false, false, false, PixelMode::L, 0},
    {"grey_4bit_lzw", PHOTOMETRIC_MINISBLACK, 4, 1, kNoExtra, COMPRESSION_LZW, false, false, false, PixelMode::L, 0},
    {"grey_16bit", PHOTOMETRIC_MINISBLACK, 16, 1, kNoExtra, COMPRESSION_ADOBE_DEFLATE, false, false, false,
     PixelMode::I16, 0},
    {"grey_alpha", PHOTOMETRIC_MINISBLACK, 8, 2, UA, kNone, false, false, false, PixelMode::LA, 0},
    {"grey_alpha_16bit_lzw", PHOTOMETRIC_MINISBLACK, 16, 2, UA, COMPRESSION_LZW, false, false, false, PixelMode::RGBA,
     0},
    {"grey_jpeg", PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, COMPRESSION_JPEG, false, false, false, PixelMode::L, 6},
    {"palette_4bit", PHOTOMETRIC_PALETTE, 4, 1, kNoExtra, kNone, false, false, false, PixelMode::P, 0},
    {"palette_8bit_small_map", PHOTOMETRIC_PALETTE, 8, 1, kNoExtra, COMPRESSION_LZW, false, false, true, PixelMode::P,
     0},
    {"rgb_lzw", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, false, false, false, PixelMode::RGB, 0},
    {"rgb_deflate_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_ADOBE_DEFLATE, true, false, false,
     PixelMode::RGB, 0},
    {"rgb_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, kNone, true, false, false, PixelMode::RGB, 0},
    {"rgb_lzw_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, true, false, false, PixelMode::RGB, 0},
    {"rgb_16bit", PHOTOMETRIC_RGB, 16, 3, kNoExtra, kNone, false, false, false, PixelMode::RGB, 0},
    {"rgba_unassociated_tiled", PHOTOMETRIC_RGB, 8, 4, UA, kNone, true, false, false, PixelMode::RGBA, 0},
    {"rgba_associated", PHOTOMETRIC_RGB, 8, 4, AA, COMPRESSION_LZW, false, false, false, PixelMode::RGBA, 0},
    // Separate planes are read plane by plane into the same modes.
    {"rgb_separate_planes", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_PACKBITS, false, true, false, PixelMode::RGB,
     0},
    {"rgb_separate_planes_lzw", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, false, true, false, PixelMode::RGB,
     0},
    {"rgb_separate_planes_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, kNone, true, true, false, PixelMode::RGB, 0},
    {"rgb_separate_planes_tiled_lzw", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, true, true, false,
     PixelMode::RGB, 0},
    {"rgba_separate_planes", PHOTOMETRIC_RGB, 8, 4, UA, kNone, false, true, false, PixelMode::RGBA, 0},
    {"rgba_16bit_separate_planes_tiled", PHOTOMETRIC_RGB, 16, 4, UA, kNone, true, true, false, PixelMode::RGBA, 0},
    {"rgba_associated_separate_planes_tiled", PHOTOMETRIC_RGB, 8, 4, AA, COMPRESSION_LZW, true, true, false,
     PixelMode::RGBA, 0},
    // Separate grey and alpha planes came out of libtiff's RGBA reader as RGBA, and still do.
    {"grey_alpha_separate_planes", PHOTOMETRIC_MINISBLACK, 8, 2, UA, COMPRESSION_PACKBITS, false, true, false,
     PixelMode::RGBA, 0},
    {"grey_alpha_16bit_separate_planes_tiled", PHOTOMETRIC_MINISBLACK, 16, 2, UA, kNone, true, true, false,
     PixelMode::RGBA, 0},
    {"cmyk_16bit_separate_planes_tiled", PHOTOMETRIC_SEPARATED, 16, 4, kNoExtra, kNone, true, true, false,
     PixelMode::CMYK, 0},
    {"cmyk", PHOTOMETRIC_SEPARATED, 8, 4, kNoExtra, COMPRESSION_LZW, false, false, false, PixelMode::CMYK, 0},
    {"ycbcr_jpeg", PHOTOMETRIC_YCBCR, 8, 3, kNoExtra, COMPRESSION_JPEG, false, false, false, PixelMode::RGB, 12},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TiffReading, ::testing::ValuesIn(kTiffCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Separate planes of other modes are read as they always were, through
// libtiff's RGBA reader, so they keep converting to every format they did:
// CMYK, palette and grey as RGB. 16-bit CMYK, which that reader cannot read,
// is read as it is stored.
TEST(TiffCodec, SeparatePlanesOfOtherModesKeepTheModeTheyHad) {
    const struct {
        TiffCase layout;
        const char* mode;
    } cases[] = {
        {{"cmyk", PHOTOMETRIC_SEPARATED, 8, 4, kNoExtra, COMPRESSION_LZW, false, true, false, PixelMode::RGB, 0}, "RGB"},
        {{"palette", PHOTOMETRIC_PALETTE, 8, 1, kNoExtra, kNone, true, true, false, PixelMode::RGB, 0}, "RGB"},
        {{"grey", PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, kNone, false, true, false, PixelMode::RGB, 0}, "RGB"},
        {{"grey_16bit", PHOTOMETRIC_MINISBLACK, 16, 1, kNoExtra, kNone, false, true, false, PixelMode::RGB, 0}, "RGB"},
        {{"cmyk_16bit", PHOTOMETRIC_SEPARATED, 16, 4, kNoExtra, kNone, false, true, false, PixelMode::CMYK, 0},
         "CMYK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout.name);
        const Bytes tiff = writeWithLibtiff(c.layout, 1);
        ASSERT_FALSE(tiff.empty());
        EXPECT_STREQ(imaging::modeName(codec::decodeTiff(tiff.data(), tiff.size()).mode), c.mode);
    }
}

TEST(TiffCodec, WritesOneStripPerSixtyFourKilobytesUncompressed) {
    const Picture rgb = makePicture(PixelMode::RGB, 300, 200);  // 900 bytes a row: 72 rows a strip
    const Bytes tiff = encodePicture(rgb, "tiff");
    QTemporaryDir dir;
    const QString path = dir.filePath("w.tiff");
    ASSERT_TRUE(writeFile(path, tiff));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t compression = 0;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(rowsPerStrip, 72u);
    EXPECT_EQ(TIFFNumberOfStrips(tif), 3u);
    TIFFClose(tif);
}

TEST(TiffCodec, AlphaIsWrittenUnassociated) {
    const Bytes tiff = encodePicture(makePicture(PixelMode::RGBA, 8, 8), "tiff");
    QTemporaryDir dir;
    const QString path = dir.filePath("a.tiff");
    ASSERT_TRUE(writeFile(path, tiff));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(kinds[0], EXTRASAMPLE_UNASSALPHA);
    TIFFClose(tif);
}

// A bi-level TIFF of one JBIG strip: `data` is the packed rows, which
// libtiff's own encoder compresses, or with `raw` the strip's stream itself,
// which may also claim to be of another layout.
Bytes jbigTiff(int width, int height, const Bytes& data, bool raw = false,
               std::uint16_t photometric = PHOTOMETRIC_MINISWHITE, std::uint16_t bits = 1, std::uint16_t samples = 1) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jbig.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return Bytes();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JBIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    auto* bytes = const_cast<std::uint8_t*>(data.data());
    const auto size = static_cast<tmsize_t>(data.size());
    const bool written =
        (raw ? TIFFWriteRawStrip(tif, 0, bytes, size) == size : TIFFWriteEncodedStrip(tif, 0, bytes, size) >= 0) &&
        TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return written ? readFile(path) : Bytes();
}

// Large strips are read a row at a time, but libtiff's JBIG codec decodes
// whole strips only.
TEST(TiffCodec, ReadsALargeJbigStripWhole) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    constexpr int width = 4800, height = 7200;  // 4.3 MB of packed rows in one strip
    Picture expected(width, height, PixelMode::Bilevel);
    Bytes packed(static_cast<std::size_t>(width / 8) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 40 + y / 24) % 3 == 0) {  // ink: black on white
                packed[static_cast<std::size_t>(y) * (width / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                expected.data[static_cast<std::size_t>(y) * width + x] = 255;
            }
    const Bytes tiff = jbigTiff(width, height, packed);
    ASSERT_FALSE(tiff.empty());
    expectSamePicture(codec::decodeTiff(tiff.data(), tiff.size()), expected);
}

// Where the first strip of a TIFF lies: its JBIG stream, in the TIFF's bit order.
struct StripPlace {
    std::size_t offset = 0;
    std::size_t bytes = 0;
};

StripPlace firstStrip(const Bytes& tiff) {
    QTemporaryDir dir;
    const QString path = dir.filePath("probe.tiff");
    if (!writeFile(path, tiff)) return {};
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif) return {};
    const StripPlace place{static_cast<std::size_t>(TIFFGetStrileOffset(tif, 0)),
                           static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 0))};
    TIFFClose(tif);
    return place;
}

// The first strip's bytes; empty when there are none.
Bytes firstStripBytes(const Bytes& tiff) {
    const StripPlace strip = firstStrip(tiff);
    if (strip.bytes == 0 || strip.offset + strip.bytes > tiff.size()) return {};
    return Bytes(tiff.begin() + strip.offset, tiff.begin() + strip.offset + strip.bytes);
}

// Reads `tiff` in a child of 256 MiB of address space, where libjbig cannot
// take what a crafted header claims and ends the process instead: "" when
// the read fails with a text holding `expected`, else what happened.
std::string refusalInSmallChild(const Bytes& tiff, const char* expected) {
    return testsupport::runInChild([&] {
        if (testsupport::addressSpaceCanBeLimited()) {
            const std::string limited = testsupport::limitAddressSpace(std::size_t{256} << 20);
            if (!limited.empty()) return limited;
        }
        try {
            codec::decodeTiff(tiff.data(), tiff.size());
            return std::string("read as a picture");
        } catch (const PictureError& e) {
            return std::string(std::strstr(e.what(), expected) ? "" : e.what());
        }
    });
}

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

struct JbigClaim {
    const char* name;
    std::uint8_t planes;
    std::uint32_t width;
    std::uint32_t height;
    bool variableLength;  // the header's height may be lowered by a later marker
};

// libjbig sizes its buffers from the stream's own header and ends the process
// when it cannot have them: a stream that claims more than the picture it
// lies in is refused before it is decoded.
TEST(TiffCodec, JbigStreamClaimingMoreThanThePictureIsRefused) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    constexpr int width = 64, height = 48;
    const Bytes sound = jbigTiff(width, height, Bytes(width / 8 * height, 0x0F));
    ASSERT_FALSE(sound.empty());
    const std::size_t header = firstStrip(sound).offset;
    ASSERT_GT(header, 0u);
    // libtiff stores JBIG data with each byte's bits reversed (fill order 1).
    Bytes bih(sound.begin() + header, sound.begin() + header + 20);
    TIFFReverseBits(bih.data(), static_cast<tmsize_t>(bih.size()));
    ASSERT_EQ(bih[2], 1) << "one plane";
    const JbigClaim claims[] = {
        {"huge width", 1, 0x7FFFFFF0u, height, false},
        {"huge height", 1, width, 0xFFFFFFF0u, false},
        {"huge height, variable length", 1, width, 0xFFFFFFF0u, true},
        {"many planes", 255, width, height, false},
        {"one column more", 1, width + 1, height, false},
    };
    for (const JbigClaim& c : claims) {
        Bytes claimed = bih;
        claimed[2] = c.planes;
        putBigEndian32(claimed, 4, c.width);
        putBigEndian32(claimed, 8, c.height);
        if (c.variableLength) claimed[19] |= 0x20;
        TIFFReverseBits(claimed.data(), static_cast<tmsize_t>(claimed.size()));
        Bytes tiff = sound;
        std::copy(claimed.begin(), claimed.end(), tiff.begin() + header);
        // Without the check, libjbig takes what it can get and decodes for
        // ever: a bounded address space makes it fail (abort) at once.
        EXPECT_EQ(refusalInSmallChild(tiff, "cannot read TIFF data"), "") << c.name;
    }
}

// A stream of variable length may claim more rows in its header than it
// holds, as long as a NEWLEN marker gives the real height: libtiff lowers the
// header's height by that marker before decoding, and so does the check.
TEST(TiffCodec, JbigStreamWhoseNewlenMarkerGivesThePicturesHeightIsRead) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    constexpr int width = 64, height = 48;
    Bytes packed(width / 8 * height);
    for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<std::uint8_t>(i * 37);
    const Bytes sound = jbigTiff(width, height, packed);
    Bytes stream = firstStripBytes(sound);
    ASSERT_GT(stream.size(), 20u);
    TIFFReverseBits(stream.data(), static_cast<tmsize_t>(stream.size()));
    putBigEndian32(stream, 8, 0xFFFFFFF0u);
    stream[19] |= 0x20;  // variable length
    const std::uint8_t newlen[] = {0xFF, 0x05, 0, 0, 0, height};
    stream.insert(stream.end(), std::begin(newlen), std::end(newlen));
    TIFFReverseBits(stream.data(), static_cast<tmsize_t>(stream.size()));
    const Bytes tiff = jbigTiff(width, height, stream, true);
    ASSERT_FALSE(tiff.empty());
    expectSamePicture(codec::decodeTiff(tiff.data(), tiff.size()), codec::decodeTiff(sound.data(), sound.size()));
}

// libtiff's JBIG codec hands back a strip whose stream holds fewer rows (or
// narrower ones) than the strip as if it were whole: such a strip fails, as a
// short strip of any other codec does.
TEST(TiffCodec, JbigStreamSmallerThanItsStripFails) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    constexpr int width = 64, height = 48;
    for (const auto& [streamWidth, streamHeight] : {std::pair{width, 40}, {width - 8, height}}) {
        SCOPED_TRACE(std::to_string(streamWidth) + " x " + std::to_string(streamHeight));
        const Bytes small = jbigTiff(streamWidth, streamHeight, Bytes(streamWidth / 8 * streamHeight, 0x3C));
        const Bytes stream = firstStripBytes(small);
        ASSERT_GT(stream.size(), 20u);
        const Bytes tiff = jbigTiff(width, height, stream, true);
        ASSERT_FALSE(tiff.empty());
        try {
            const Picture p = codec::decodeTiff(tiff.data(), tiff.size());
            ADD_FAILURE() << "read as a " << p.width << " x " << p.height << " picture";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find("smaller than its rows"), std::string::npos) << e.what();
        }
    }
}

// libtiff's JBIG codec decodes one bit a pixel: a whole stream of the
// picture's size would fill an eighth of a strip of 8-bit grey and pass for
// the whole of it.
TEST(TiffCodec, JbigDataOfMoreThanOneBitAPixelIsRefused) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    constexpr int width = 64, height = 48;
    const Bytes sound = jbigTiff(width, height, Bytes(width / 8 * height, 0x3C));
    const Bytes stream = firstStripBytes(sound);
    ASSERT_GT(stream.size(), 20u);
    for (const auto& [photometric, bits, samples] :
         {std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>{PHOTOMETRIC_MINISBLACK, 8, 1},
          {PHOTOMETRIC_SEPARATED, 16, 4}}) {
        SCOPED_TRACE(std::to_string(samples) + " samples of " + std::to_string(bits) + " bits");
        const Bytes tiff = jbigTiff(width, height, stream, true, photometric, bits, samples);
        ASSERT_FALSE(tiff.empty());
        try {
            const Picture p = codec::decodeTiff(tiff.data(), tiff.size());
            ADD_FAILURE() << "read as a " << p.width << " x " << p.height << " picture";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find("JBIG data of"), std::string::npos) << e.what();
        }
    }
}

// libjbig allocates every plane a stream's header claims before it decodes
// a row, and ends the process when it cannot: 255 planes of a picture of
// 8192 x 8192 are two gigabytes, which a child limited to 256 MiB cannot have.
TEST(TiffCodec, JbigStreamClaimingPlanesOfALargePictureIsRefused) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    constexpr std::uint32_t side = 8192;
    const Bytes sound = jbigTiff(64, 48, Bytes(8 * 48, 0x0F));
    Bytes stream = firstStripBytes(sound);
    ASSERT_GT(stream.size(), 20u);
    TIFFReverseBits(stream.data(), static_cast<tmsize_t>(stream.size()));
    stream[2] = 255;  // planes
    putBigEndian32(stream, 4, side);
    putBigEndian32(stream, 8, side);
    TIFFReverseBits(stream.data(), static_cast<tmsize_t>(stream.size()));
    const Bytes tiff = jbigTiff(side, side, stream, true);
    ASSERT_FALSE(tiff.empty());
    EXPECT_EQ(refusalInSmallChild(tiff, "image of 255 planes"), "");
}

// ---- 32-bit grey: modes I and F ------------------------------------------------------

struct WideCase {
    const char* name;
    std::uint16_t sampleFormat;
    std::uint16_t bits;
    std::uint16_t photometric;
    std::uint16_t compression;
    std::uint16_t predictor;
    bool tiled;
    PixelMode expected;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

// The stored value at (x, y), as a double: wide ranges, below zero where the
// sample format allows it.
double wideValue(const WideCase& c, int x, int y) {
    if (c.sampleFormat == SAMPLEFORMAT_IEEEFP) return static_cast<float>((x - 10) * 3.75 + y * 0.001);
    if (c.sampleFormat == SAMPLEFORMAT_UINT) return static_cast<double>(x) * 110000000.0 + y;  // past INT_MAX
    if (c.bits == 16) return (x - 18) * 1700 + y;
    return (x - 18) * 100000007.0 + y;
}

Bytes writeWideWithLibtiff(const WideCase& c) {
    QTemporaryDir dir;
    const QString path = dir.filePath("w.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    if (c.predictor) TIFFSetField(tif, TIFFTAG_PREDICTOR, c.predictor);
    const int bytes = c.bits / 8;
    auto put = [&](std::uint8_t* at, double v) {
        if (c.sampleFormat == SAMPLEFORMAT_IEEEFP) {
            const auto f = static_cast<float>(v);
            std::memcpy(at, &f, 4);
        } else if (c.bits == 16) {
            const auto i = static_cast<std::int16_t>(v);
            std::memcpy(at, &i, 2);
        } else if (c.sampleFormat == SAMPLEFORMAT_UINT) {
            const auto u = static_cast<std::uint32_t>(v);
            std::memcpy(at, &u, 4);
        } else {
            const auto i = static_cast<std::int32_t>(v);
            std::memcpy(at, &i, 4);
        }
    };
    bool ok = true;
    if (c.tiled) {
        const int tile = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (int ty = 0; ty < kHeight && ok; ty += tile)
            for (int tx = 0; tx < kWidth && ok; tx += tile) {
                std::fill(buffer.begin(), buffer.end(), 0);
                for (int y = ty; y < std::min(ty + tile, kHeight); ++y)
                    for (int x = tx; x < std::min(tx + tile, kWidth); ++x)
                        put(buffer.data() + ((y - ty) * tile + (x - tx)) * bytes, wideValue(c, x, y));
                ok = TIFFWriteTile(tif, buffer.data(), tx, ty, 0, 0) >= 0;
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * bytes);
        for (int y = 0; y < kHeight && ok; ++y) {
            for (int x = 0; x < kWidth; ++x) put(row.data() + x * bytes, wideValue(c, x, y));
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

class TiffWideGrey : public ::testing::TestWithParam<WideCase> {};

TEST_P(TiffWideGrey, ReadsTheSamplesAsTheyAre) {
    const WideCase& c = GetParam();
    const Bytes tiff = writeWideWithLibtiff(c);
    ASSERT_FALSE(tiff.empty());
    const Picture decoded = codec::decodeTiff(tiff.data(), tiff.size());
    expectSameShape(decoded, c.expected, kWidth, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
            const double v = wideValue(c, x, y);
            if (c.expected == PixelMode::F)
                wrong += get32<float>(decoded, i) != static_cast<float>(v);
            else
                wrong += get32<std::int32_t>(decoded, i) != static_cast<std::int32_t>(std::min<double>(v, INT_MAX));
        }
    EXPECT_EQ(wrong, 0);
}

const WideCase kWideCases[] = {
    {"float", SAMPLEFORMAT_IEEEFP, 32, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, PixelMode::F},
    {"float_predicted_deflate_tiled", SAMPLEFORMAT_IEEEFP, 32, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE,
     PREDICTOR_FLOATINGPOINT, true, PixelMode::F},
    // Floats have no white to invert against: taken as they are.
    {"float_min_is_white", SAMPLEFORMAT_IEEEFP, 32, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, 0, false, PixelMode::F},
    {"int32", SAMPLEFORMAT_INT, 32, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, PixelMode::I},
    {"int32_predicted_lzw", SAMPLEFORMAT_INT, 32, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, PREDICTOR_HORIZONTAL,
     false, PixelMode::I},
    {"uint32_clamped", SAMPLEFORMAT_UINT, 32, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, true, PixelMode::I},
    {"int16", SAMPLEFORMAT_INT, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, 0, false, PixelMode::I},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TiffWideGrey, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiffCodec, WritesIAndFAsThirtyTwoBitSignedAndFloatSamples) {
    QTemporaryDir dir;
    for (const auto& [mode, format] : {std::pair{PixelMode::I, SAMPLEFORMAT_INT}, {PixelMode::F, SAMPLEFORMAT_IEEEFP}}) {
        SCOPED_TRACE(modeName(mode));
        const QString path = dir.filePath(QString(modeName(mode)) + ".tiff");
        ASSERT_TRUE(writeFile(path, encodePicture(makePicture(mode, 30, 20), "tiff")));
        TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
        ASSERT_NE(tif, nullptr);
        std::uint16_t bits = 0, sampleFormat = 0, photometric = 0;
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        EXPECT_EQ(bits, 32);
        EXPECT_EQ(sampleFormat, format);
        EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
        TIFFClose(tif);
    }
}

// ---- colour profiles ----------------------------------------------------------------

const char* kPillowProfiles = R"PY(
import sys
from PIL import Image
ours, theirs, profile = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
print(Image.open(ours).info.get("icc_profile", b"").hex())
Image.new("RGB", (5, 4), (10, 20, 30)).save(theirs, icc_profile=profile)
)PY";

TEST(TiffCodec, KeepsTheColourProfileBothWaysAndPillowAgrees) {
    Picture picture = makePicture(PixelMode::RGB, 30, 20);
    for (int i = 0; i < 300; ++i) picture.iccProfile.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    const Bytes tiff = encodePicture(picture, "tiff");
    EXPECT_EQ(decodePicture(tiff).iccProfile, picture.iccProfile);
    EXPECT_TRUE(decodePicture(encodePicture(makePicture(PixelMode::RGB, 30, 20), "tiff")).iccProfile.empty());

    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.tiff"), theirs = dir.filePath("theirs.tiff");
    ASSERT_TRUE(writeFile(ours, tiff));
    const Bytes otherProfile = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    QByteArray output;
    ASSERT_TRUE(runPython(kPillowProfiles, {ours, theirs, QStringLiteral("0102030405060708090a0b0c0d")}, &output));
    EXPECT_EQ(QByteArray::fromHex(output.trimmed()), QByteArray(reinterpret_cast<const char*>(picture.iccProfile.data()),
                                                                static_cast<int>(picture.iccProfile.size())));
    EXPECT_EQ(openPicture(theirs.toStdString()).iccProfile, otherProfile);
}

// ---- grey and alpha ------------------------------------------------------------------

// One row of grey and alpha pairs, at 8 or 16 bits, alpha of `kind`.
Bytes greyAlphaTiff(std::uint16_t bits, std::uint16_t kind, const std::vector<std::pair<unsigned, unsigned>>& pixels) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ga.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(pixels.size()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 2);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    Bytes row(pixels.size() * 2 * bits / 8);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        packSample(row.data(), 2 * i, bits, pixels[i].first);
        packSample(row.data(), 2 * i + 1, bits, pixels[i].second);
    }
    const bool ok = TIFFWriteScanline(tif, row.data(), 0, 0) >= 0 && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

// Grey and alpha keep their alpha at both depths; associated alpha is taken
// out of the grey at the stored depth. Pillow reads 8-bit unassociated alpha
// alike (and no other of these).
TEST(TiffCodec, GreyWithAlphaKeepsItsAlpha) {
    const std::vector<std::pair<unsigned, unsigned>> stored16 = {
        {0x8000, 0xFFFF}, {0x8000, 0x8000}, {0x4000, 0x8000}, {0x1234, 0}, {0xFF00, 0x00FF}};
    std::vector<std::pair<unsigned, unsigned>> stored8;
    for (const auto& [grey, alpha] : stored16) stored8.emplace_back(grey >> 8, alpha >> 8);
    const struct {
        std::uint16_t bits;
        std::uint16_t kind;
        Bytes expected;  // grey and alpha of each pixel
    } cases[] = {
        {16, EXTRASAMPLE_UNASSALPHA, {128, 255, 128, 128, 64, 128, 18, 0, 255, 0}},
        {16, EXTRASAMPLE_ASSOCALPHA, {128, 255, 255, 128, 127, 128, 0, 0, 255, 0}},
        {8, EXTRASAMPLE_UNASSALPHA, {128, 255, 128, 128, 64, 128, 18, 0, 255, 0}},
        {8, EXTRASAMPLE_ASSOCALPHA, {128, 255, 255, 128, 127, 128, 0, 0, 0, 0}},
    };
    QTemporaryDir dir;
    const std::string pillowFile = dir.filePath("ga8.tiff").toStdString();
    Picture pillowCase;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.kind == EXTRASAMPLE_ASSOCALPHA ? " associated" : " unassociated"));
        const Bytes tiff = greyAlphaTiff(c.bits, c.kind, c.bits == 16 ? stored16 : stored8);
        ASSERT_FALSE(tiff.empty());
        const Picture picture = codec::decodeTiff(tiff.data(), tiff.size());
        // 16 bits deep, it came out of libtiff's RGBA reader as RGBA, and still does.
        if (c.bits == 16) {
            ASSERT_EQ(picture.mode, PixelMode::RGBA);
            Bytes widened;
            for (std::size_t p = 0; p < c.expected.size(); p += 2)
                widened.insert(widened.end(), {c.expected[p], c.expected[p], c.expected[p], c.expected[p + 1]});
            EXPECT_EQ(picture.data, widened);
        } else {
            ASSERT_EQ(picture.mode, PixelMode::LA);
            EXPECT_EQ(picture.data, c.expected);
        }
        if (c.bits == 8 && c.kind == EXTRASAMPLE_UNASSALPHA) {
            ASSERT_TRUE(writeFile(QString::fromStdString(pillowFile), tiff));
            pillowCase = picture;
        }
    }
    const std::vector<pil_bridge::PilPicture> pil = pil_bridge::pilRead({pillowFile});
    ASSERT_EQ(pil.size(), 1u);
    EXPECT_EQ(pil[0].mode, "LA");
    Bytes rgba;
    for (std::size_t p = 0; p < pillowCase.data.size(); p += 2)
        rgba.insert(rgba.end(), {pillowCase.data[p], pillowCase.data[p], pillowCase.data[p], pillowCase.data[p + 1]});
    EXPECT_EQ(pil[0].rgba, rgba);
}

// ---- separate planes and tiles by sample --------------------------------------------

// A picture whose samples `sample(x, y, s)` gives, written by libtiff in
// contiguous or separate planes, in strips of 8 rows or in tiles.
struct SampleLayout {
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    int extra;  // kind of the one extra sample, or kNoExtra
    bool separatePlanes;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t tileWidth = 0;  // 0: strips
    std::uint32_t tileHeight = 0;
};

using SampleAt = std::function<unsigned(std::uint32_t x, std::uint32_t y, int s)>;

// `tile`: each tile's stored bytes as they are (a stream of the codec), for
// every tile alike; else the samples, deflated by libtiff.
Bytes sampleTiff(const SampleLayout& c, const SampleAt& sample, const Bytes& tile = {}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("samples.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (c.extra != kNoExtra) {
        const auto kind = static_cast<std::uint16_t>(c.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    const int planes = c.separatePlanes ? c.samples : 1;
    const int perPlane = c.separatePlanes ? 1 : c.samples;
    bool ok = true;
    if (c.tileWidth > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tileHeight);
        const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
        Bytes buffer(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tif) && ok && !tile.empty(); ++t)
            ok = TIFFWriteRawTile(tif, t, const_cast<std::uint8_t*>(tile.data()), static_cast<tmsize_t>(tile.size())) ==
                 static_cast<tmsize_t>(tile.size());
        for (int plane = 0; plane < planes && tile.empty(); ++plane)
            for (std::uint32_t ty = 0; ty < c.height; ty += c.tileHeight)
                for (std::uint32_t tx = 0; tx < c.width && ok; tx += c.tileWidth) {
                    std::fill(buffer.begin(), buffer.end(), 0);
                    for (std::uint32_t y = ty; y < std::min(ty + c.tileHeight, c.height); ++y)
                        for (std::uint32_t x = tx; x < std::min(tx + c.tileWidth, c.width); ++x)
                            for (int s = 0; s < perPlane; ++s)
                                packSample(buffer.data() + (y - ty) * rowBytes,
                                           static_cast<std::size_t>(x - tx) * perPlane + s, c.bits, sample(x, y, plane + s));
                    ok = TIFFWriteTile(tif, buffer.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) >= 0;
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
        Bytes row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
        for (int plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < c.height && ok; ++y) {
                std::fill(row.begin(), row.end(), 0);
                for (std::uint32_t x = 0; x < c.width; ++x)
                    for (int s = 0; s < perPlane; ++s)
                        packSample(row.data(), static_cast<std::size_t>(x) * perPlane + s, c.bits, sample(x, y, plane + s));
                ok = TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)) >= 0;
            }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

// Colour under alpha reads as stored, in separate planes as in contiguous
// ones: a transparent pixel keeps its colour (Pillow, vips and ImageMagick
// keep it too), low alpha takes nothing from the colour; associated alpha
// is taken out as it is from contiguous pixels.
TEST(TiffCodec, SeparatePlanesWithAlphaReadAsContiguousOnes) {
    // Colour, then alpha.
    const unsigned pixels[][4] = {{250, 20, 20, 0},   {250, 20, 20, 1},     {10, 200, 30, 5},
                                  {3, 60, 90, 63},    {128, 64, 255, 128},  {40, 50, 60, 255}};
    constexpr std::uint32_t width = 37, height = 23;
    QTemporaryDir dir;
    std::vector<std::string> pillowFiles;
    std::vector<Picture> pillowCases;
    for (const std::uint16_t bits : {8, 16})
        for (const int kind : {UA, AA})
            for (const bool tiled : {false, true}) {
                SCOPED_TRACE(std::to_string(bits) + (kind == AA ? " associated" : " unassociated") +
                             (tiled ? ", tiles" : ", strips"));
                const auto pixelAt = [&](std::uint32_t x, std::uint32_t y) { return pixels[(x + 3 * y) % 6]; };
                const SampleAt sample = [&](std::uint32_t x, std::uint32_t y, int s) {
                    const unsigned* p = pixelAt(x, y);
                    unsigned v = p[s];
                    if (kind == AA && s < 3) v = v * p[3] / 255;
                    return bits == 8 ? v : v << 8 | ((x * 37 + y) & 0xFF);
                };
                SampleLayout layout{PHOTOMETRIC_RGB, bits, 4, kind, false, width, height};
                if (tiled) layout.tileWidth = layout.tileHeight = 16;
                const Bytes contiguous = sampleTiff(layout, sample);
                layout.separatePlanes = true;
                const Bytes separate = sampleTiff(layout, sample);
                ASSERT_FALSE(contiguous.empty());
                ASSERT_FALSE(separate.empty());
                const Picture expected = codec::decodeTiff(contiguous.data(), contiguous.size());
                const Picture read = codec::decodeTiff(separate.data(), separate.size());
                expectSamePicture(read, expected);
                if (kind == UA) {
                    for (std::uint32_t i = 0; i < 6; ++i)
                        EXPECT_EQ(Bytes(read.row(0) + 4 * i, read.row(0) + 4 * i + 4),
                                  Bytes(pixels[i % 6], pixels[i % 6] + 4))
                            << "pixel " << i;
                }
                if (kind == UA && bits == 8) {
                    pillowFiles.push_back(dir.filePath(tiled ? "tiles.tiff" : "strips.tiff").toStdString());
                    ASSERT_TRUE(writeFile(QString::fromStdString(pillowFiles.back()), separate));
                    pillowCases.push_back(read);
                }
            }
    const std::vector<pil_bridge::PilPicture> pil = pil_bridge::pilRead(pillowFiles);
    ASSERT_EQ(pil.size(), pillowCases.size());
    for (std::size_t i = 0; i < pil.size(); ++i) EXPECT_EQ(pil[i].rgba, pillowCases[i].data) << pillowFiles[i];
}

// The deflate stream of `bytes` zero bytes.
Bytes deflatedZeros(std::size_t bytes) {
    const Bytes zeros(bytes, 0);
    uLongf size = compressBound(static_cast<uLong>(bytes));
    Bytes out(size);
    if (compress2(out.data(), &size, zeros.data(), static_cast<uLong>(bytes), 9) != Z_OK) return {};
    out.resize(size);
    return out;
}

// All tiles of a page together decode to no more than the picture padded to
// tiles of up to 1024 pixels a side, and as much again (16 MiB for small
// pictures): tiles as tall or wide as that may be around a thin picture,
// each a few bytes of deflate, are refused before any is decoded; real
// files of such pictures, tiles of 256 or 1024, read as their strips do.
TEST(TiffCodec, TilesDecodingFarMoreThanTheirPictureAreRefused) {
    const struct {
        const char* name;
        SampleLayout layout;
        bool refused;
    } cases[] = {
        // 256 tiles of 1 MiB (256 MiB) for a picture of 4 KiB.
        {"thin, tall tiles", {PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, false, 4096, 1, 16, 65536}, true},
        {"tall, wide tiles", {PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, false, 1, 4096, 65536, 16}, true},
        // Through libtiff's RGBA reader, and three planes at each place.
        {"CIELab, thin, tall tiles", {PHOTOMETRIC_CIELAB, 8, 3, kNoExtra, false, 4096, 1, 16, 16384}, true},
        {"separate planes, thin, tall tiles", {PHOTOMETRIC_RGB, 8, 3, kNoExtra, true, 4096, 1, 16, 16384}, true},
        {"thin, tiles of 256", {PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, false, 4096, 1, 256, 256}, false},
        {"thin, tiles of 1024", {PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, false, 4096, 3, 1024, 1024}, false},
        {"tall, tiles of 1024", {PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, false, 5, 4096, 1024, 1024}, false},
        {"CIELab, thin, tiles of 1024", {PHOTOMETRIC_CIELAB, 8, 3, kNoExtra, false, 3000, 2, 1024, 1024}, false},
        {"separate planes, thin, tiles of 512", {PHOTOMETRIC_RGB, 8, 3, kNoExtra, true, 1000, 3, 512, 512}, false},
        {"one tile of 2048 around a small picture", {PHOTOMETRIC_RGB, 8, 3, kNoExtra, false, 1300, 1000, 2048, 2048},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleAt sample = [](std::uint32_t x, std::uint32_t y, int s) { return (x * 7 + y * 3 + s * 50) % 256; };
        if (c.refused) {
            QTemporaryDir dir;
            const Bytes zeros = deflatedZeros(static_cast<std::size_t>(c.layout.tileWidth) * c.layout.tileHeight *
                                              (c.layout.separatePlanes ? 1 : c.layout.samples));
            const Bytes tiff = sampleTiff(c.layout, sample, zeros);
            ASSERT_FALSE(tiff.empty());
            try {
                const Picture p = codec::decodeTiff(tiff.data(), tiff.size());
                ADD_FAILURE() << "read as a " << p.width << " x " << p.height << " picture";
            } catch (const PictureError& e) {
                EXPECT_NE(std::string(e.what()).find("its tiles decode to"), std::string::npos) << e.what();
            }
            continue;
        }
        const Bytes tiled = sampleTiff(c.layout, sample);
        SampleLayout stripped = c.layout;
        stripped.tileWidth = stripped.tileHeight = 0;
        const Bytes strips = sampleTiff(stripped, sample);
        ASSERT_FALSE(tiled.empty());
        ASSERT_FALSE(strips.empty());
        expectSamePicture(codec::decodeTiff(tiled.data(), tiled.size()), codec::decodeTiff(strips.data(), strips.size()));
    }
}

// ---- libtiff's RGBA reader, a band at a time ------------------------------------------

struct BandCase {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t extras;  // the first one alpha of kind `alpha`
    std::uint16_t alpha;
    bool separatePlanes;
    std::uint16_t compression;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t rowsPerStrip;
    std::uint32_t tileWidth = 0;  // tiles of this size instead of strips
    std::uint32_t tileHeight = 0;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

// Stored bytes of every strip or tile made up from their place: any bytes
// are samples of these layouts. LogLuv is written from floats through its
// own encoder.
Bytes writeBandCase(const BandCase& c, const QString& path) {
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    if (c.tileWidth > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tileHeight);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    }
    if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    if (c.extras > 0) {
        std::vector<std::uint16_t> kinds(c.extras, EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = c.alpha;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, c.extras, kinds.data());
    }
    bool ok = true;
    if (c.compression == COMPRESSION_SGILOG) {
        TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
        std::vector<float> row(static_cast<std::size_t>(c.width) * 3);
        for (std::uint32_t y = 0; y < c.height && ok; ++y) {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = 0.05f + ((i * 7 + y * 3) % 97) / 120.0f;
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    } else if (c.tileWidth > 0) {
        const auto size = static_cast<std::size_t>(TIFFTileSize(tif));
        for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tif) && ok; ++t) {
            Bytes data(size);
            for (std::size_t i = 0; i < size; ++i)
                data[i] = static_cast<std::uint8_t>((i * 131 + t * 17 + i / 997) >> 2);
            ok = TIFFWriteEncodedTile(tif, t, data.data(), static_cast<tmsize_t>(size)) >= 0;
        }
    } else {
        const std::uint32_t strips = TIFFNumberOfStrips(tif);
        for (std::uint32_t s = 0; s < strips && ok; ++s) {
            const std::uint32_t first = s % ((c.height - 1) / c.rowsPerStrip + 1) * c.rowsPerStrip;
            const auto size = static_cast<std::size_t>(TIFFVStripSize(tif, std::min(c.rowsPerStrip, c.height - first)));
            Bytes data(size);
            for (std::size_t i = 0; i < size; ++i)
                data[i] = static_cast<std::uint8_t>((i * 131 + s * 17 + i / 997) >> 2);
            ok = TIFFWriteEncodedStrip(tif, s, data.data(), static_cast<tmsize_t>(size)) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

class TiffThroughRgbaReader : public ::testing::TestWithParam<BandCase> {};

// Large strips are read a band of rows at a time, small ones strip by strip,
// tiles one at a time and converted a band of their rows at a time, by
// libtiff's own routines: the picture is the one libtiff's whole-picture
// reader gives.
TEST_P(TiffThroughRgbaReader, ReadsWhatLibtiffsWholePictureReaderReads) {
    const BandCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("band.tiff");
    const Bytes tiff = writeBandCase(c, path);
    ASSERT_FALSE(tiff.empty());
    const Picture decoded = codec::decodeTiff(tiff.data(), tiff.size());

    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(c.width) * c.height);
    const int read = TIFFReadRGBAImageOriented(tif, c.width, c.height, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tif);
    ASSERT_TRUE(read);
    const bool alpha = c.extras > 0;
    Picture expected(static_cast<int>(c.width), static_cast<int>(c.height), alpha ? PixelMode::RGBA : PixelMode::RGB);
    std::uint8_t* out = expected.data.data();
    for (const std::uint32_t p : raster) {
        const unsigned a = TIFFGetA(p);
        for (const unsigned v : {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)})
            *out++ = static_cast<std::uint8_t>(!alpha ? v : a == 0 ? 0 : std::min(255u, v * 255 / a));
        if (alpha) *out++ = static_cast<std::uint8_t>(a);
    }
    expectSamePicture(decoded, expected);
}

const BandCase kBandCases[] = {
    // One strip of more than 4 MiB: a band of rows at a time, in several bands.
    {"rgb16_5extra_one_strip", PHOTOMETRIC_RGB, 16, 8, 5, EXTRASAMPLE_UNASSALPHA, false, COMPRESSION_LZW, 700, 500,
     500},
    {"cmyk_1extra_one_strip", PHOTOMETRIC_SEPARATED, 8, 5, 1, EXTRASAMPLE_ASSOCALPHA, false, COMPRESSION_ADOBE_DEFLATE,
     1000, 900, 900},
    // Separate planes of layouts that are not read sample by sample.
    {"rgb16_5extra_planes_one_strip", PHOTOMETRIC_RGB, 16, 8, 5, EXTRASAMPLE_UNASSALPHA, true, COMPRESSION_LZW, 700,
     800, 800},
    {"grey_extra_planes_one_strip", PHOTOMETRIC_MINISBLACK, 8, 2, 1, EXTRASAMPLE_UNSPECIFIED, true,
     COMPRESSION_PACKBITS, 1500, 1500, 1500},
    {"logluv_one_strip", PHOTOMETRIC_LOGLUV, 16, 3, 0, 0, false, COMPRESSION_SGILOG, 1400, 1100, 1100},
    // Small strips, each read whole.
    {"cielab_strips", PHOTOMETRIC_CIELAB, 8, 3, 0, 0, false, COMPRESSION_PACKBITS, 600, 401, 64},
    {"rgb_2extra_planes_strips", PHOTOMETRIC_RGB, 8, 5, 2, EXTRASAMPLE_ASSOCALPHA, true, COMPRESSION_NONE, 301, 203,
     16},
    // Subsampled YCbCr: whole strips only, of whole pairs of rows, several bands each.
    {"ycbcr_subsampled", PHOTOMETRIC_YCBCR, 8, 3, 0, 0, false, COMPRESSION_NONE, 4001, 1201, 600},
    // Tiles, cut at the right and the bottom: tall ones, ones of more than
    // one band of rows, subsampled YCbCr (bands of whole pairs of rows, an
    // odd last row), separate planes.
    {"cielab_tall_tiles", PHOTOMETRIC_CIELAB, 8, 3, 0, 0, false, COMPRESSION_LZW, 600, 401, 0, 16, 416},
    {"cmyk_1extra_large_tiles", PHOTOMETRIC_SEPARATED, 8, 5, 1, EXTRASAMPLE_UNASSALPHA, false,
     COMPRESSION_ADOBE_DEFLATE, 1000, 1100, 0, 1024, 1040},
    {"ycbcr_subsampled_tiles", PHOTOMETRIC_YCBCR, 8, 3, 0, 0, false, COMPRESSION_NONE, 1501, 1101, 0, 1024, 1040},
    {"rgb16_5extra_planes_tiles", PHOTOMETRIC_RGB, 16, 8, 5, EXTRASAMPLE_ASSOCALPHA, true, COMPRESSION_LZW, 300, 200,
     0, 64, 208},
    {"grey_extra_planes_tiles", PHOTOMETRIC_MINISBLACK, 8, 2, 1, EXTRASAMPLE_UNSPECIFIED, true, COMPRESSION_NONE, 100,
     50, 0, 32, 32},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TiffThroughRgbaReader, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- strips that lie ------------------------------------------------------------------

// Classic little-endian TIFF: where value `index` of `tag` in the first
// directory is stored, and its size in bytes.
std::pair<std::size_t, int> valueAt(const Bytes& b, std::uint16_t tag, std::size_t index) {
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at) | u16(at + 2) << 16); };
    const std::size_t ifd = u32(4);
    for (std::size_t e = ifd + 2; e < ifd + 2 + 12 * u16(ifd); e += 12) {
        if (u16(e) != tag) continue;
        const int size = u16(e + 2) == 3 ? 2 : 4;
        const std::size_t count = u32(e + 4);
        if (index >= count) break;
        return {(count * size <= 4 ? e + 8 : u32(e + 8)) + index * size, size};
    }
    ADD_FAILURE() << "no value " << index << " of tag " << tag;
    return {0, 0};
}

std::uint32_t tagValue(const Bytes& b, std::uint16_t tag, std::size_t index = 0) {
    const auto [at, size] = valueAt(b, tag, index);
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

Bytes withTag(Bytes b, std::uint16_t tag, std::size_t index, std::uint32_t v) {
    const auto [at, size] = valueAt(b, tag, index);
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

TEST(TiffCodec, StripsOutsideTheFileOrShorterThanTheirRowsFail) {
    const Bytes twoStrips = encodePicture(makePicture(PixelMode::RGB, 200, 150), "tiff");  // 109 rows a strip
    const Bytes oneStrip = encodePicture(makePicture(PixelMode::L, 40, 30), "tiff");
    const TiffCase& rgbaTiled = *std::find_if(std::begin(kTiffCases), std::end(kTiffCases), [](const TiffCase& c) {
        return std::string(c.name) == "rgba_unassociated_tiled";
    });
    const Bytes tiled = writeWithLibtiff(rgbaTiled, 1);  // RGBA, uncompressed 16 x 16 tiles
    ASSERT_EQ(tagValue(twoStrips, TIFFTAG_ROWSPERSTRIP), 109u);
    ASSERT_EQ(tagValue(tiled, TIFFTAG_TILEWIDTH), 16u);
    for (const Bytes* good : {&twoStrips, &oneStrip, &tiled})
        EXPECT_NO_THROW(codec::decodeTiff(good->data(), good->size()));

    const auto size = static_cast<std::uint32_t>(twoStrips.size());
    const struct {
        const char* name;
        Bytes file;
        const char* error;
    } cases[] = {
        // libtiff makes up byte counts for the strips a raised height adds.
        {"height raised", withTag(twoStrips, TIFFTAG_IMAGELENGTH, 0, 60000), "strip "},
        {"height raised, one strip", withTag(oneStrip, TIFFTAG_IMAGELENGTH, 0, 60000), "strip 1 has no data"},
        {"height and rows per strip raised",
         withTag(withTag(oneStrip, TIFFTAG_IMAGELENGTH, 0, 60000), TIFFTAG_ROWSPERSTRIP, 0, 60000),
         "lies outside the file"},
        {"strip past the end", withTag(twoStrips, TIFFTAG_STRIPOFFSETS, 1, size + 100), "strip 1 lies outside the file"},
        {"strip running past the end",
         withTag(twoStrips, TIFFTAG_STRIPBYTECOUNTS, 1, tagValue(twoStrips, TIFFTAG_STRIPBYTECOUNTS, 1) + 10000),
         "strip 1 lies outside the file"},
        {"strip shorter than its rows",
         withTag(twoStrips, TIFFTAG_STRIPBYTECOUNTS, 0, tagValue(twoStrips, TIFFTAG_STRIPBYTECOUNTS, 0) - 1),
         "strip 0 is shorter than its rows"},
        {"tile shorter than its rows", withTag(tiled, TIFFTAG_TILEBYTECOUNTS, 2, 100), "tile 2 is shorter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const Picture p = codec::decodeTiff(c.file.data(), c.file.size());
            ADD_FAILURE() << "read as a " << p.width << " x " << p.height << " picture";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// ---- what a read costs ----------------------------------------------------------------

constexpr std::uint32_t kClaimedSide = 4096;
constexpr std::uint32_t kRealSide = 2048;  // for the rows that also read a real file

// A header that claims a large picture over strips or tiles of a few bytes
// each: a few kilobytes that fail at their first row, as a 186-byte file
// claiming 13370 x 13380 16-bit RGBA over one strip does. Rows marked `real`
// also read a real file of the same size and layout within the same bound,
// and the crafted file may take at most about twice the real one's CPU time.
struct ClaimCase {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t sampleFormat;
    int extra;  // kind of the first extra sample, or kNoExtra
    bool separatePlanes;
    std::uint32_t rowsPerStrip;  // 0: tiles, of 256 x 256 unless given below
    PixelMode mode;              // what the reader makes of it
    std::uint16_t compression = COMPRESSION_LZW;
    std::uint16_t extras = 1;  // extra samples, when there is a first one
    std::uint32_t side = kClaimedSide;
    bool real = false;
    std::size_t codecBytes = 0;  // what libtiff's codec itself takes beside the picture
    std::uint32_t tileWidth = 256;
    std::uint32_t tileHeight = 256;  // 0: as high as the picture
    std::uint32_t height = 0;        // 0: as high as wide
};

std::uint32_t claimHeight(const ClaimCase& c) { return c.height ? c.height : c.side; }

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

// A stream of a small bi-level picture, as libtiff's JBIG codec writes it.
Bytes smallJbigStream() {
    return firstStripBytes(jbigTiff(67, 45, Bytes(9 * 45, 0x5A)));
}

// A baseline JPEG of `side` x `side`, smooth colour, sampled 2 x 2.
Bytes realJpegStream(std::uint32_t side) {
    testsupport::LibjpegJob job;
    job.width = job.height = static_cast<int>(side);
    job.components = 3;
    job.colorSpace = JCS_RGB;
    job.samples.resize(static_cast<std::size_t>(side) * side * 3);
    for (std::size_t i = 0; i < job.samples.size(); ++i)
        job.samples[i] = static_cast<std::uint8_t>((i % (side * 3)) / 24 + i / (side * 3) / 16);
    job.configure = [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 85, TRUE); };
    return testsupport::libjpegFile(job);
}

void setClaimLayout(TIFF* tif, const ClaimCase& c, std::uint16_t compression) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, claimHeight(c));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // libtiff writes no old-style JPEG: such files say "none" until patched.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression == COMPRESSION_OJPEG ? COMPRESSION_NONE : compression);
    if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    if (c.extra != kNoExtra) {
        std::vector<std::uint16_t> kinds(c.extras, EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = static_cast<std::uint16_t>(c.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, c.extras, kinds.data());
    }
    if (c.rowsPerStrip == 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tileHeight ? c.tileHeight : (claimHeight(c) + 15) / 16 * 16);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    }
}

Bytes closeAndRead(TIFF* tif, bool ok, const QString& path, std::uint16_t compression) {
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok) return {};
    const Bytes bytes = readFile(path);
    return compression == COMPRESSION_OJPEG ? withTag(bytes, TIFFTAG_COMPRESSION, 0, COMPRESSION_OJPEG) : bytes;
}

Bytes claimingTiff(const ClaimCase& c) {
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    setClaimLayout(tif, c, c.compression);
    std::vector<std::uint16_t> colormap(3 * 256, 0);
    if (c.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + 256, colormap.data() + 512);
    Bytes data = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // LZW: a clear code, then codes for a few zero bytes
    if (c.compression == COMPRESSION_JBIG) data = smallJbigStream();
    const bool tiled = c.rowsPerStrip == 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    bool ok = !data.empty();
    for (std::uint32_t i = 0; i < count && ok; ++i)
        ok = (tiled ? TIFFWriteRawTile(tif, i, data.data(), static_cast<tmsize_t>(data.size()))
                    : TIFFWriteRawStrip(tif, i, data.data(), static_cast<tmsize_t>(data.size()))) ==
             static_cast<tmsize_t>(data.size());
    return closeAndRead(tif, ok, path, c.compression);
}

// The same layout with real samples (smooth ramps) in the same strips; JBIG
// holds no such layout, which is written with LZW instead.
Bytes realTiff(const ClaimCase& c) {
    QTemporaryDir dir;
    const QString path = dir.filePath("real.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    const std::uint16_t compression = c.compression == COMPRESSION_JBIG ? COMPRESSION_LZW : c.compression;
    setClaimLayout(tif, c, compression);
    if (compression == COMPRESSION_OJPEG) {
        Bytes jpeg = realJpegStream(c.side);
        const auto size = static_cast<tmsize_t>(jpeg.size());
        return closeAndRead(tif, TIFFWriteRawStrip(tif, 0, jpeg.data(), size) == size, path, compression);
    }
    const bool logLuv = compression == COMPRESSION_SGILOG;
    if (logLuv) TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    if (compression == COMPRESSION_LZW && c.photometric != PHOTOMETRIC_CIELAB)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    const int planes = c.separatePlanes ? c.samples : 1;
    const int perPlane = c.separatePlanes ? 1 : c.samples;
    const std::size_t sampleBytes = logLuv ? 4 : c.bits / 8;
    // Pixels [x, x + count) of row y of `plane` at `out`.
    auto fill = [&](std::uint8_t* out, std::uint32_t x0, std::uint32_t count, std::uint32_t y, int plane) {
        for (std::uint32_t x = x0; x < x0 + count; ++x)
            for (int s = 0; s < perPlane; ++s) {
                const unsigned v = x * (plane + s + 1) + y * 2;
                std::uint8_t* at = out + (static_cast<std::size_t>(x - x0) * perPlane + s) * sampleBytes;
                if (logLuv) {
                    const float f = 0.1f + static_cast<float>(v % 1000) / 1250.0f;
                    std::memcpy(at, &f, 4);
                } else {
                    packSample(at, 0, c.bits, c.bits == 16 ? v * 16 % 65536 : v % 256);
                }
            }
    };
    bool ok = true;
    const std::uint32_t height = claimHeight(c);
    if (c.rowsPerStrip == 0) {
        std::uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (int plane = 0; plane < planes && ok; ++plane)
            for (std::uint32_t ty = 0; ty < height && ok; ty += tileHeight)
                for (std::uint32_t tx = 0; tx < c.side && ok; tx += tileWidth) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (std::uint32_t y = ty; y < std::min(ty + tileHeight, height); ++y)
                        fill(tile.data() + (y - ty) * rowBytes, tx, std::min(tileWidth, c.side - tx), y, plane);
                    ok = TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) >= 0;
                }
        return closeAndRead(tif, ok, path, compression);
    }
    Bytes row(static_cast<std::size_t>(c.side) * perPlane * sampleBytes);
    for (int plane = 0; plane < planes && ok; ++plane)
        for (std::uint32_t y = 0; y < height && ok; ++y) {
            fill(row.data(), 0, c.side, y, plane);
            ok = TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)) >= 0;
        }
    return closeAndRead(tif, ok, path, compression);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ChildRead {
    std::string outcome;  // empty: as wanted
    double cpu = 0;       // seconds the read took
};

// libtiff reports an allocation that failed as a read error.
bool outOfMemory(const char* error) {
    return std::strstr(error, "No space") || std::strstr(error, "Out of memory") || std::strstr(error, "llocat");
}

// Reads whose memory is bounded run in a new process of this program: a
// forked child would first use the memory that earlier tests freed and the
// test process kept. The variable names the file, the bytes of address space
// the read may add and whether it must succeed.
constexpr const char* kFreshReadVariable = "PICCONV_TIFF_FRESH_READ";

// In that process: the outcome (empty when the read succeeds or, where it
// must not, fails as unreadable TIFF data without running out of memory),
// a line break and the CPU seconds of the read.
int freshRead(const char* job) {
    char path[4096] = {0};
    unsigned long extra = 0;
    int mustRead = 0;
    std::string outcome;
    double cpu = 0;
    if (std::sscanf(job, "%4095s %lu %d", path, &extra, &mustRead) != 3) {
        outcome = "bad job";
    } else {
        const Bytes tiff = readFile(QString::fromLocal8Bit(path));
        outcome = testsupport::limitAddressSpace(extra);
        const double start = cpuSeconds();
        if (outcome.empty()) {
            try {
                codec::decodeTiff(tiff.data(), tiff.size());
                outcome = mustRead ? "" : "read as a picture";
            } catch (const PictureError& e) {
                const bool refused = std::strstr(e.what(), "cannot read TIFF data") && !outOfMemory(e.what());
                outcome = !mustRead && refused ? "" : e.what();
            } catch (const std::exception& e) {
                outcome = std::string("exception: ") + e.what();
            }
        }
        cpu = cpuSeconds() - start;
    }
    std::printf("%s\n%f", outcome.c_str(), cpu);
    std::fflush(stdout);
    std::_Exit(0);
}

[[maybe_unused]] const int kFreshRead =
    std::getenv(kFreshReadVariable) ? freshRead(std::getenv(kFreshReadVariable)) : 0;

ChildRead readInFreshProcess(const Bytes& tiff, std::size_t extra, bool mustRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("read.tiff");
    if (!writeFile(path, tiff)) return {"cannot write the file"};
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFreshReadVariable, path + " " + QString::number(extra) + " " + (mustRead ? "1" : "0"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()), {});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {"the reading process ended abnormally"};
    const std::string answer = process.readAllStandardOutput().toStdString();
    const std::size_t end = answer.rfind('\n');
    if (end == std::string::npos) return {"no answer: " + answer};
    return {answer.substr(0, end), std::stod(answer.substr(end + 1))};
}

class TiffClaims : public ::testing::TestWithParam<ClaimCase> {};

// The read fails at the first strip or tile within the picture and 8 MiB
// more: room for a row, a tile or a band of rows, not for a copy of the whole
// picture's samples as stored or as RGBA (16 MiB and up here); a real file of
// the same layout reads within the same room.
TEST_P(TiffClaims, FailAtTheFirstStripWithinThePicturePlusEightMiB) {
    if (!testsupport::addressSpaceCanBeLimited()) GTEST_SKIP() << "the address space cannot be limited here";
    const ClaimCase& c = GetParam();
    if (c.compression != COMPRESSION_LZW && !TIFFIsCODECConfigured(c.compression))
        GTEST_SKIP() << "libtiff without the codec";
    const Bytes tiff = claimingTiff(c);
    ASSERT_FALSE(tiff.empty());
    ASSERT_LT(tiff.size(), 16384u);
    const std::size_t bound =
        std::size_t{c.side} * claimHeight(c) * bytesPerPixel(c.mode) + (std::size_t{8} << 20) + c.codecBytes;
    const ChildRead claimed = readInFreshProcess(tiff, bound, false);
    EXPECT_EQ(claimed.outcome, "");
    if (!c.real) return;
    const Bytes real = realTiff(c);
    ASSERT_FALSE(real.empty());
    const ChildRead read = readInFreshProcess(real, bound, true);
    EXPECT_EQ(read.outcome, "") << "the real file";
    // CPU time, not wall time: a loaded machine or a stopped process changes neither much.
    EXPECT_LE(claimed.cpu, 2 * read.cpu + 0.25) << "the real file took " << read.cpu << " s";
}

constexpr std::size_t kLogLuvStripBuffer = std::size_t{kRealSide} * kRealSide * 4;

const ClaimCase kClaimCases[] = {
    {"rgba_16bit", PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, UA, false, kClaimedSide, PixelMode::RGBA},
    {"cmyk_16bit", PHOTOMETRIC_SEPARATED, 16, 4, SAMPLEFORMAT_UINT, kNoExtra, false, kClaimedSide, PixelMode::CMYK},
    {"grey_16bit", PHOTOMETRIC_MINISBLACK, 16, 1, SAMPLEFORMAT_UINT, kNoExtra, false, kClaimedSide, PixelMode::I16},
    {"float", PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_IEEEFP, kNoExtra, false, kClaimedSide, PixelMode::F},
    {"palette_8bit", PHOTOMETRIC_PALETTE, 8, 1, SAMPLEFORMAT_UINT, kNoExtra, false, kClaimedSide, PixelMode::P},
    {"rgb_tiled", PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, false, 0, PixelMode::RGB},
    {"rgb_separate_planes", PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, true, 16, PixelMode::RGB},
    {"rgb_separate_planes_tiled", PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, true, 0, PixelMode::RGB},
    // One strip of the whole picture, next to a real file of that layout.
    {"cmyk_16bit_jbig", PHOTOMETRIC_SEPARATED, 16, 4, SAMPLEFORMAT_UINT, kNoExtra, false, kRealSide, PixelMode::CMYK,
     COMPRESSION_JBIG, 0, kRealSide, true},
    {"rgb_16bit_5_extra", PHOTOMETRIC_RGB, 16, 8, SAMPLEFORMAT_UINT, UA, false, kRealSide, PixelMode::RGBA,
     COMPRESSION_LZW, 5, kRealSide, true},
    {"cmyk_1_extra", PHOTOMETRIC_SEPARATED, 8, 5, SAMPLEFORMAT_UINT, UA, false, kRealSide, PixelMode::RGBA,
     COMPRESSION_LZW, 1, kRealSide, true},
    {"rgba_16bit_separate_planes", PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, UA, true, kRealSide, PixelMode::RGBA,
     COMPRESSION_LZW, 1, kRealSide, true},
    {"cielab", PHOTOMETRIC_CIELAB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, false, kRealSide, PixelMode::RGB,
     COMPRESSION_LZW, 0, kRealSide, true},
    // libtiff's LogLuv codec sets aside a buffer of 4 bytes a pixel of a strip.
    {"logluv", PHOTOMETRIC_LOGLUV, 16, 3, SAMPLEFORMAT_UINT, kNoExtra, false, kRealSide, PixelMode::RGB,
     COMPRESSION_SGILOG, 0, kRealSide, true, kLogLuvStripBuffer},
    // Old-style JPEG decodes whole strips only: one strip of 1.5 bytes a pixel beside the picture.
    {"old_style_jpeg", PHOTOMETRIC_YCBCR, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, false, kRealSide, PixelMode::RGB,
     COMPRESSION_OJPEG, 0, kRealSide, true, std::size_t{kRealSide} * kRealSide * 3 / 2},
    // Tiles 16 pixels wide and as high as the picture: libtiff's RGBA
    // reader would convert a whole row of them, the picture again as RGBA.
    {"cielab_tall_tiles", PHOTOMETRIC_CIELAB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, false, 0, PixelMode::RGB,
     COMPRESSION_LZW, 0, kRealSide, true, 0, 16, 0},
    {"rgb_16bit_5_extra_tall_tiles", PHOTOMETRIC_RGB, 16, 8, SAMPLEFORMAT_UINT, UA, false, 0, PixelMode::RGBA,
     COMPRESSION_LZW, 5, kRealSide, true, 0, 16, 0},
    {"cmyk_1_extra_tall_tiles", PHOTOMETRIC_SEPARATED, 8, 5, SAMPLEFORMAT_UINT, UA, false, 0, PixelMode::RGBA,
     COMPRESSION_LZW, 1, kRealSide, true, 0, 16, 0},
    {"rgba_16bit_separate_planes_tall_tiles", PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, UA, true, 0,
     PixelMode::RGBA, COMPRESSION_LZW, 1, kRealSide, true, 0, 16, 0},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TiffClaims, ::testing::ValuesIn(kClaimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A tile far larger than its picture is a lie about the picture's size: it is
// refused before a tile's buffer is made.
TEST(TiffCodec, TilesFarLargerThanThePictureAreRefused) {
    if (!testsupport::addressSpaceCanBeLimited()) GTEST_SKIP() << "the address space cannot be limited here";
    const struct {
        ClaimCase layout;
        std::uint32_t tile;
    } cases[] = {
        {{"rgb", PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, false, 0, PixelMode::RGB}, 8192},
        // 16 MiB: no more than a small picture may decode at once.
        {{"grey", PHOTOMETRIC_MINISBLACK, 8, 1, SAMPLEFORMAT_UINT, kNoExtra, false, 0, PixelMode::L}, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("tile.tiff");
        TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
        ASSERT_NE(tif, nullptr);
        ClaimCase layout = c.layout;
        layout.side = 16;
        setClaimLayout(tif, layout, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
        std::uint8_t data[12] = {0x80};
        const bool ok = TIFFWriteRawTile(tif, 0, data, sizeof data) == static_cast<tmsize_t>(sizeof data);
        const Bytes tiff = closeAndRead(tif, ok, path, COMPRESSION_LZW);
        ASSERT_FALSE(tiff.empty());
        EXPECT_EQ(readInFreshProcess(tiff, std::size_t{8} << 20, false).outcome, "");
    }
}

// A small RGB picture of 16-bit samples with `extras` samples more a pixel, the
// first of them alpha, or a grey one with 8 samples more.
Bytes manySampleTiff(std::uint16_t photometric, std::uint16_t extras) {
    constexpr int width = 4, height = 2;
    const std::uint16_t samples = (photometric == PHOTOMETRIC_RGB ? 3 : 1) + extras;
    QTemporaryDir dir;
    const QString path = dir.filePath("extras.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<std::uint16_t> kinds(extras, EXTRASAMPLE_UNSPECIFIED);
    if (photometric == PHOTOMETRIC_RGB) kinds[0] = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extras, kinds.data());
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height * samples, 0xFFFF);
    const auto bytes = static_cast<tmsize_t>(pixels.size() * 2);
    const bool ok = TIFFWriteEncodedStrip(tif, 0, pixels.data(), bytes) == bytes && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

// Pixels of many samples read, whatever their number; a row or a tile that
// would decode to more than the picture itself (and more than 16 MiB) is
// refused before it is decoded: a few bytes claiming 33284 samples a pixel
// asked libtiff for gigabytes.
TEST(TiffCodec, PixelsOfManySamplesReadUnlessARowOrTilePassesThePicture) {
    for (const auto& [photometric, extras] :
         {std::pair{PHOTOMETRIC_RGB, 6}, {PHOTOMETRIC_MINISBLACK, 8}, {PHOTOMETRIC_RGB, 997}}) {
        SCOPED_TRACE(std::to_string(extras) + " extra samples");
        const Bytes tiff = manySampleTiff(photometric, static_cast<std::uint16_t>(extras));
        ASSERT_FALSE(tiff.empty());
        const Picture picture = codec::decodeTiff(tiff.data(), tiff.size());
        expectSamePicture(picture, flatPicture(PixelMode::RGBA, 4, 2, {255, 255, 255, 255}));
    }
    const struct {
        ClaimCase layout;
        const char* error;
    } refused[] = {
        {{"rows", PHOTOMETRIC_RGB, 16, 33284, SAMPLEFORMAT_UINT, UA, false, 1, PixelMode::RGBA, COMPRESSION_LZW, 33281,
          300},
         "a row of 19970400 bytes is larger than the picture"},
        {{"tiles", PHOTOMETRIC_RGB, 16, 200, SAMPLEFORMAT_UINT, UA, false, 0, PixelMode::RGBA, COMPRESSION_LZW, 197,
          256},
         "a tile of 26214400 bytes is larger than the picture"},
        // A row of one plane (8 MB) would pass: the row of all four counts.
        {{"rows of separate planes", PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, UA, true, 1, PixelMode::RGBA,
          COMPRESSION_LZW, 1, 4000000, false, 0, 256, 256, 1},
         "a row of 32000000 bytes is larger than the picture"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.layout.name);
        const Bytes tiff = claimingTiff(c.layout);
        ASSERT_FALSE(tiff.empty());
        try {
            codec::decodeTiff(tiff.data(), tiff.size());
            ADD_FAILURE() << "read";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// ---- writing into a sink ----------------------------------------------------------------

// Records the writes; fails (as a full disk does) once `limit` bytes would be passed.
class RecordingSink final : public ByteSink {
public:
    explicit RecordingSink(std::size_t limit = SIZE_MAX) : limit_(limit) {}
    void write(const void* data, std::size_t size) override {
        if (memory.position() + size > limit_) throw FileWriteError("no space left on the test sink");
        largestWrite = std::max(largestWrite, size);
        ++writes;
        memory.write(data, size);
    }
    std::uint64_t position() const override { return memory.position(); }
    void seek(std::uint64_t offset) override { memory.seek(offset); }

    MemorySink memory;
    std::size_t largestWrite = 0;
    int writes = 0;

private:
    std::size_t limit_;
};

TEST(TiffCodec, StreamsStripsIntoTheSinkFromWhereItStands) {
    const Picture picture = makePicture(PixelMode::RGB, 300, 300);  // 270 000 bytes of samples
    RecordingSink sink;
    const Bytes prefix = {'a', 'b', 'c'};
    sink.write(prefix.data(), prefix.size());
    codec::encodeTiff(picture, sink);
    EXPECT_LE(sink.largestWrite, 65536u);  // a strip at a time, never the whole file
    EXPECT_GT(sink.writes, 5);
    const Bytes& all = sink.memory.bytes;
    ASSERT_TRUE(std::equal(prefix.begin(), prefix.end(), all.begin()));
    expectSamePicture(decodePicture(all.data() + 3, all.size() - 3), picture);
}

TEST(TiffCodec, SinkFailuresReachTheCallerAsTheyWere) {
    const Picture picture = makePicture(PixelMode::RGBA, 200, 200);
    const std::size_t whole = encodePicture(picture, "tiff").size();
    for (std::size_t limit : {std::size_t{4}, std::size_t{50000}, whole - 20}) {  // header, strips, directory
        SCOPED_TRACE(limit);
        RecordingSink sink(limit);
        try {
            codec::encodeTiff(picture, sink);
            ADD_FAILURE() << "no error";
        } catch (const FileWriteError& e) {
            EXPECT_STREQ(e.what(), "no space left on the test sink");
        }
    }
}

}  // namespace
