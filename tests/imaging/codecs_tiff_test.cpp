// TIFF specifics: photometrics, depths, compressions, tiles, separate planes
// and pages, written with libtiff itself and read back through our reader.
#include <tiffio.h>

#include <QTemporaryDir>

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"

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
                unsigned v = to8(storedSample(c, x, y, ch), c.bits);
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
    {"grey_jpeg", PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, COMPRESSION_JPEG, false, false, false, PixelMode::L, 6},
    {"palette_4bit", PHOTOMETRIC_PALETTE, 4, 1, kNoExtra, kNone, false, false, false, PixelMode::P, 0},
    {"palette_8bit_small_map", PHOTOMETRIC_PALETTE, 8, 1, kNoExtra, COMPRESSION_LZW, false, false, true, PixelMode::P,
     0},
    {"rgb_lzw", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, false, false, false, PixelMode::RGB, 0},
    {"rgb_deflate_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_ADOBE_DEFLATE, true, false, false,
     PixelMode::RGB, 0},
    {"rgb_separate_planes", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_PACKBITS, false, true, false, PixelMode::RGB,
     0},
    {"rgb_16bit", PHOTOMETRIC_RGB, 16, 3, kNoExtra, kNone, false, false, false, PixelMode::RGB, 0},
    {"rgba_unassociated_tiled", PHOTOMETRIC_RGB, 8, 4, UA, kNone, true, false, false, PixelMode::RGBA, 0},
    {"rgba_associated", PHOTOMETRIC_RGB, 8, 4, AA, COMPRESSION_LZW, false, false, false, PixelMode::RGBA, 0},
    // Through libtiff's RGBA reader, which premultiplies on the way.
    {"rgba_separate_planes", PHOTOMETRIC_RGB, 8, 4, UA, kNone, false, true, false, PixelMode::RGBA, 4},
    {"cmyk", PHOTOMETRIC_SEPARATED, 8, 4, kNoExtra, COMPRESSION_LZW, false, false, false, PixelMode::CMYK, 0},
    {"ycbcr_jpeg", PHOTOMETRIC_YCBCR, 8, 3, kNoExtra, COMPRESSION_JPEG, false, false, false, PixelMode::RGB, 12},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TiffReading, ::testing::ValuesIn(kTiffCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
