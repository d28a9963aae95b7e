// TIFF specifics: photometrics, depths, compressions, tiles, separate planes
// and pages, written with libtiff itself and read back through our reader.
#include <tiffio.h>

#include <QTemporaryDir>
#include <climits>

#include "codecs_main_fixtures.h"
#include "imaging/atomic_file.h"
#include "imaging/codecs.h"
#include "support/child_process.h"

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
    {"rgb_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, kNone, true, false, false, PixelMode::RGB, 0},
    {"rgb_lzw_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, true, false, false, PixelMode::RGB, 0},
    {"rgb_16bit", PHOTOMETRIC_RGB, 16, 3, kNoExtra, kNone, false, false, false, PixelMode::RGB, 0},
    {"rgba_unassociated_tiled", PHOTOMETRIC_RGB, 8, 4, UA, kNone, true, false, false, PixelMode::RGBA, 0},
    {"rgba_associated", PHOTOMETRIC_RGB, 8, 4, AA, COMPRESSION_LZW, false, false, false, PixelMode::RGBA, 0},
    // Separate planes go through libtiff's RGBA reader, which premultiplies
    // alpha on the way and rounds 16-bit samples.
    {"rgb_separate_planes", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_PACKBITS, false, true, false, PixelMode::RGB,
     0},
    {"rgb_separate_planes_lzw", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, false, true, false, PixelMode::RGB,
     0},
    {"rgb_separate_planes_tiled", PHOTOMETRIC_RGB, 8, 3, kNoExtra, kNone, true, true, false, PixelMode::RGB, 0},
    {"rgb_separate_planes_tiled_lzw", PHOTOMETRIC_RGB, 8, 3, kNoExtra, COMPRESSION_LZW, true, true, false,
     PixelMode::RGB, 0},
    {"rgba_separate_planes", PHOTOMETRIC_RGB, 8, 4, UA, kNone, false, true, false, PixelMode::RGBA, 4},
    {"rgba_16bit_separate_planes_tiled", PHOTOMETRIC_RGB, 16, 4, UA, kNone, true, true, false, PixelMode::RGBA, 4},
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

// A bi-level TIFF of one JBIG strip: `data` is the packed rows, which
// libtiff's own encoder compresses, or with `raw` the strip's stream itself.
Bytes jbigTiff(int width, int height, const Bytes& data, bool raw = false) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jbig.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return Bytes();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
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
        const std::string outcome = testsupport::runInChild([&] {
            // Without the check, libjbig takes what it can get and decodes for
            // ever: a bounded address space makes it fail (abort) at once.
            if (testsupport::addressSpaceCanBeLimited()) {
                const std::string limited = testsupport::limitAddressSpace(std::size_t{256} << 20);
                if (!limited.empty()) return limited;
            }
            try {
                codec::decodeTiff(tiff.data(), tiff.size());
                return std::string("read as a picture");
            } catch (const PictureError& e) {
                return std::string(std::strstr(e.what(), "cannot read TIFF data") ? "" : e.what());
            }
        });
        EXPECT_EQ(outcome, "") << c.name;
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
    const StripPlace strip = firstStrip(sound);
    ASSERT_GT(strip.bytes, 20u);
    Bytes stream(sound.begin() + strip.offset, sound.begin() + strip.offset + strip.bytes);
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

// A header that claims a large picture over strips or tiles of 12 bytes each:
// a few kilobytes that fail at their first row, as a 186-byte file claiming
// 13370 x 13380 16-bit RGBA over one strip does.
struct ClaimCase {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t sampleFormat;
    int extra;
    bool separatePlanes;
    std::uint32_t rowsPerStrip;  // 0: tiles of 256 x 256
    PixelMode mode;              // what the reader makes of it
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint32_t kClaimedSide = 4096;

Bytes claimingTiff(const ClaimCase& c) {
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kClaimedSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kClaimedSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (c.extra != kNoExtra) {
        const std::uint16_t kind = static_cast<std::uint16_t>(c.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    std::vector<std::uint16_t> colormap(3 * 256, 0);
    if (c.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + 256, colormap.data() + 512);
    const bool tiled = c.rowsPerStrip == 0;
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    }
    std::uint8_t data[12] = {0x80};  // a clear code, then codes for a few zero bytes
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    bool ok = true;
    for (std::uint32_t i = 0; i < count && ok; ++i)
        ok = (tiled ? TIFFWriteRawTile(tif, i, data, sizeof data) : TIFFWriteRawStrip(tif, i, data, sizeof data)) ==
             static_cast<tmsize_t>(sizeof data);
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

class TiffClaims : public ::testing::TestWithParam<ClaimCase> {};

// The read fails at the first strip or tile within the picture and 8 MiB
// more: room for a row, a tile or a band of rows, not for a copy of the whole
// picture's samples as stored or as RGBA (16 MiB and up here).
TEST_P(TiffClaims, FailAtTheFirstStripWithinThePicturePlusEightMiB) {
    if (!testsupport::addressSpaceCanBeLimited()) GTEST_SKIP() << "the address space cannot be limited here";
    const ClaimCase& c = GetParam();
    const Bytes tiff = claimingTiff(c);
    ASSERT_FALSE(tiff.empty());
    ASSERT_LT(tiff.size(), 16384u);
    const std::size_t picture = std::size_t{kClaimedSide} * kClaimedSide * bytesPerPixel(c.mode);
    const std::string outcome = testsupport::runInChild([&] {
        const std::string limited = testsupport::limitAddressSpace(picture + (8u << 20));
        if (!limited.empty()) return limited;
        try {
            codec::decodeTiff(tiff.data(), tiff.size());
            return std::string("read as a picture");
        } catch (const PictureError& e) {
            return std::string(std::strstr(e.what(), "cannot read TIFF data") ? "" : e.what());
        }
    });
    EXPECT_EQ(outcome, "");
}

const ClaimCase kClaimCases[] = {
    {"rgba_16bit", PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, UA, false, kClaimedSide, PixelMode::RGBA},
    {"cmyk_16bit", PHOTOMETRIC_SEPARATED, 16, 4, SAMPLEFORMAT_UINT, kNoExtra, false, kClaimedSide, PixelMode::CMYK},
    {"grey_16bit", PHOTOMETRIC_MINISBLACK, 16, 1, SAMPLEFORMAT_UINT, kNoExtra, false, kClaimedSide, PixelMode::I16},
    {"float", PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_IEEEFP, kNoExtra, false, kClaimedSide, PixelMode::F},
    {"palette_8bit", PHOTOMETRIC_PALETTE, 8, 1, SAMPLEFORMAT_UINT, kNoExtra, false, kClaimedSide, PixelMode::P},
    {"rgb_tiled", PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, false, 0, PixelMode::RGB},
    {"rgb_separate_planes", PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, kNoExtra, true, 16, PixelMode::RGB},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TiffClaims, ::testing::ValuesIn(kClaimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A small RGB picture of 16-bit samples with `extras` samples more a pixel, the
// first of them alpha.
Bytes rgbWithExtraSamples(std::uint16_t extras) {
    constexpr int width = 4, height = 2;
    const std::uint16_t samples = 3 + extras;
    QTemporaryDir dir;
    const QString path = dir.filePath("extras.tiff");
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<std::uint16_t> kinds(extras, EXTRASAMPLE_UNSPECIFIED);
    kinds[0] = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extras, kinds.data());
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height * samples, 0xFFFF);
    const auto bytes = static_cast<tmsize_t>(pixels.size() * 2);
    const bool ok = TIFFWriteEncodedStrip(tif, 0, pixels.data(), bytes) == bytes && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok ? readFile(path) : Bytes();
}

// libtiff decodes a strip whole for its RGBA reader: a pixel of thousands of
// samples would make a strip of a few rows cost gigabytes. Up to 128 bits a
// pixel are read.
TEST(TiffCodec, PixelsOfMoreThan128StoredBitsAreRefused) {
    const struct {
        std::uint16_t extras;
        bool read;
    } cases[] = {{5, true}, {6, false}, {997, false}};
    for (const auto& c : cases) {
        const Bytes tiff = rgbWithExtraSamples(c.extras);
        ASSERT_FALSE(tiff.empty()) << c.extras;
        try {
            const Picture picture = codec::decodeTiff(tiff.data(), tiff.size());
            EXPECT_TRUE(c.read) << c.extras << " extra samples read";
            EXPECT_EQ(picture.mode, PixelMode::RGBA);
        } catch (const PictureError& e) {
            EXPECT_FALSE(c.read) << c.extras << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("bits a pixel are more than 128 bits"), std::string::npos)
                << e.what();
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
