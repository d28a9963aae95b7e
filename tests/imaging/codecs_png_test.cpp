// PNG specifics: every colour type and bit depth libpng can write, with and
// without interlacing and transparency, and the palette depths we choose.
#include <png.h>

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"

using namespace imaging;
using namespace codectest;

namespace {

// An odd width makes 1-, 2- and 4-bit rows end inside a byte: 19 pixels at 1 bit fill 3 bytes with
// 5 padding bits.
constexpr int kWidth = 19;
constexpr int kHeight = 11;

struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency;
    PixelMode expected;
};

// Prints the case by its name in gtest failure messages.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

// Grey and palette images have one channel.
int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// At most 12 palette entries, fewer where the depth cannot index 12: 1 bit gives 2, 2 bits give 4,
// and 4 or 8 bits give 12.
int paletteSize(const PngCase& c) { return std::min(12, 1 << c.bitDepth); }

// The stored sample of channel `ch` at (x, y).
unsigned storedSample(const PngCase& c, int x, int y, int ch) {
    // Large multipliers spread the values. Palette samples stay below the palette size so that
    // every index has an entry; the others fill the whole depth. For example (1, 0, 0) at 8 bits
    // is 7919 % 256 = 239.
    const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + ch * 7727);
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) return v % static_cast<unsigned>(paletteSize(c));
    return v % (1u << c.bitDepth);
}

// Collects the bytes libpng writes.
struct WriteBuffer {
    Bytes bytes;
};

// libpng's write callback: it recovers the buffer from the io pointer given to png_set_write_fn
// and appends to it.
void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<WriteBuffer*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

// Written by libpng itself, so that the reader is checked against the reference.
Bytes writeWithLibpng(const PngCase& c) {
    const int channels = channelsOf(c.colorType);
    // Rounds each row's bits up to whole bytes: 19 pixels of 1-bit grey is 19 bits, 3 bytes; RGB
    // at 16 bits is 912 bits, 114 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(kWidth) * channels * c.bitDepth + 7) / 8;
    std::vector<Bytes> rows(kHeight, Bytes(rowBytes, 0));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int ch = 0; ch < channels; ++ch) {
                const unsigned v = storedSample(c, x, y, ch);
                const std::size_t index = static_cast<std::size_t>(x) * channels + ch;
                // 16-bit samples are stored big-endian, as PNG requires.
                if (c.bitDepth == 16) {
                    rows[y][2 * index] = static_cast<std::uint8_t>(v >> 8);
                    rows[y][2 * index + 1] = static_cast<std::uint8_t>(v);
                } else {
                    // Sub-byte samples are packed from the high bit down. At 2 bits, sample 5
                    // starts at bit 10, so it lands in byte 1 shifted left by 8 - 2 - 2 = 4.
                    const std::size_t bit = index * c.bitDepth;
                    rows[y][bit / 8] |= static_cast<std::uint8_t>(v << (8 - c.bitDepth - bit % 8));
                }
            }
        }
    }
    WriteBuffer out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No flush callback is given.
    png_set_write_fn(png, &out, appendToBuffer, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, c.bitDepth, c.colorType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Only the first three palette entries get alpha; the rest stay opaque.
    const png_byte paletteAlpha[] = {0, 100, 200};
    // The key is pixel (1, 0)'s stored samples. Grey keys use red's channel-0 value, and colour
    // keys use channels 0 to 2.
    png_color_16 key{};
    key.gray = key.red = static_cast<png_uint_16>(storedSample(c, 1, 0, 0));
    key.green = static_cast<png_uint_16>(storedSample(c, 1, 0, 1));
    key.blue = static_cast<png_uint_16>(storedSample(c, 1, 0, 2));
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < paletteSize(c); ++i)
            palette.push_back(png_color{static_cast<png_byte>(i * 20), static_cast<png_byte>(255 - i * 20),
                                        static_cast<png_byte>(i * 10)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // Palette tRNS holds alpha values; grey and RGB tRNS holds a single key colour.
        if (c.transparency) png_set_tRNS(png, info, paletteAlpha, 3, nullptr);
    } else if (c.transparency) {
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows) pointers.push_back(r.data());
    // png_write_image takes whole rows and produces the Adam7 passes itself when the IHDR asks for
    // interlacing.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// The picture the reader should give. 16-bit grey keeps the whole value, palette indices stay as
// they are, other 16-bit samples keep their high byte, and lower depths scale to 0 to 255 (4-bit 5
// gives 85, 2-bit 3 gives 255).
Picture expectedPicture(const PngCase& c) {
    Picture p(kWidth, kHeight, c.expected);
    const int channels = channelsOf(c.colorType);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
            // Palette cases have one channel, so each pixel's index goes straight to data[i].
            for (int ch = 0; ch < channels; ++ch) {
                const unsigned v = storedSample(c, x, y, ch);
                if (c.expected == PixelMode::I16)
                    set16(p, i, static_cast<std::uint16_t>(v));
                else if (c.colorType == PNG_COLOR_TYPE_PALETTE)
                    p.data[i] = static_cast<std::uint8_t>(v);
                else if (c.bitDepth == 16)
                    p.data[i * channels + ch] = static_cast<std::uint8_t>(v >> 8);
                else
                    p.data[i * channels + ch] = static_cast<std::uint8_t>(v * 255 / ((1u << c.bitDepth) - 1));
            }
        }
    }
    // The expected palette repeats the entries written, 3 bytes each.
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < paletteSize(c); ++i)
            p.palette.insert(p.palette.end(),
                             {static_cast<std::uint8_t>(i * 20), static_cast<std::uint8_t>(255 - i * 20),
                              static_cast<std::uint8_t>(i * 10)});
        if (c.transparency) p.paletteAlpha = {0, 100, 200};
    } else if (c.transparency) {
        // The key is the second pixel's colour, in the scale its samples are read in.
        if (c.expected == PixelMode::I16) p.colourKey = {get16(p, 1)};
        else p.colourKey.assign(p.data.begin() + channels, p.data.begin() + 2 * channels);
    }
    return p;
}

class PngReading : public ::testing::TestWithParam<PngCase> {};

// Decodes a libpng-written file and compares samples, palette size, palette alpha and colour key
// with the picture built independently from the same formula.
TEST_P(PngReading, GivesTheExpectedModeAndSamples) {
    const PngCase& c = GetParam();
    const Bytes png = writeWithLibpng(c);
    const Picture decoded = codec::decodePng(png.data(), png.size());
    const Picture expected = expectedPicture(c);
    expectSamePicture(decoded, expected);
    // Palette size, palette alpha and colour key are checked each on its own, apart from the
    // samples.
    EXPECT_EQ(decoded.palette.size(), expected.palette.size());
    EXPECT_EQ(decoded.paletteAlpha, expected.paletteAlpha);
    EXPECT_EQ(decoded.colourKey, expected.colourKey);
}

// Covers every colour type and bit depth. 1-bit grey reads as Bilevel, 2- to 8-bit grey as L,
// 16-bit grey as I16, and 16-bit grey-alpha and colour with their high bytes only.
const PngCase kPngCases[] = {
    {"grey1_interlaced_with_key", PNG_COLOR_TYPE_GRAY, 1, true, true, PixelMode::Bilevel},
    {"grey2_with_key", PNG_COLOR_TYPE_GRAY, 2, false, true, PixelMode::L},
    {"grey4_interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false, PixelMode::L},
    {"grey8_with_key", PNG_COLOR_TYPE_GRAY, 8, false, true, PixelMode::L},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false, PixelMode::I16},
    {"grey16_interlaced_with_key", PNG_COLOR_TYPE_GRAY, 16, true, true, PixelMode::I16},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, PixelMode::LA},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, PixelMode::LA},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false, PixelMode::P},
    {"palette2_trns", PNG_COLOR_TYPE_PALETTE, 2, false, true, PixelMode::P},
    {"palette4_trns_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true, PixelMode::P},
    {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true, PixelMode::P},
    {"rgb8_interlaced_with_key", PNG_COLOR_TYPE_RGB, 8, true, true, PixelMode::RGB},
    {"rgb16_with_key", PNG_COLOR_TYPE_RGB, 16, false, true, PixelMode::RGB},
    {"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, PixelMode::RGBA},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, PixelMode::RGBA},
};

INSTANTIATE_TEST_SUITE_P(Layouts, PngReading, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The written depth is the smallest of 1, 2, 4 and 8 bits that can index both the palette and the
// highest index used.
TEST(PngCodec, PaletteDepthFollowsTheEntriesNeeded) {
    const struct {
        int entries;
        int highestIndex;
        int bitDepth;
    } cases[] = {{2, 1, 1}, {4, 3, 2}, {16, 15, 4}, {17, 16, 8}, {256, 255, 8}, {3, 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        Picture p(23, 5, PixelMode::P);
        for (int i = 0; i < c.entries; ++i)
            p.palette.insert(p.palette.end(), {std::uint8_t(i), 7, std::uint8_t(255 - i)});
        // Indices cycle from 0 to highestIndex across the whole picture.
        for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>(i % (c.highestIndex + 1));
        const Bytes png = encodePicture(p, "png");
        // Offset 24 is 8 signature bytes, 4 of length, 4 of type, then 4 each of width and height.
        EXPECT_EQ(png[24], c.bitDepth);  // IHDR bit depth
        const Picture decoded = codec::decodePng(png.data(), png.size());
        expectSamePicture(decoded, p);  // indices beyond the palette get black entries
        // The decoded palette covers the highest index: the {3, 5, 4} row gives 6 entries, 18
        // bytes.
        EXPECT_EQ(decoded.palette.size(), 3u * std::max(c.entries, c.highestIndex + 1));
        // A palette without alpha gets no tRNS chunk.
        EXPECT_TRUE(decoded.paletteAlpha.empty());
    }
}

// The key goes back into tRNS where it can match a sample of the mode written.
TEST(PngCodec, WritesTheColourKeyBack) {
    // A key is written back only when it has one value for each colour channel, each fitting the
    // depth, in a mode without an alpha channel. Grey 300 is out of range, RGB needs three values,
    // and LA and RGBA carry alpha.
    const struct {
        PixelMode mode;
        std::vector<std::uint16_t> key;
        bool written;
    } cases[] = {
        {PixelMode::Bilevel, {255}, true}, {PixelMode::L, {7}, true},         {PixelMode::I16, {40000}, true},
        {PixelMode::RGB, {1, 2, 3}, true}, {PixelMode::L, {300}, false},      {PixelMode::RGB, {7}, false},
        {PixelMode::LA, {7}, false},       {PixelMode::RGBA, {1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(modeName(c.mode)) + " key of " + std::to_string(c.key.size()));
        Picture p = makePicture(c.mode, 9, 5);
        p.colourKey = c.key;
        const Bytes png = encodePicture(p, "png");
        const Picture decoded = codec::decodePng(png.data(), png.size());
        // The samples survive whether or not the key is written.
        expectSamePicture(decoded, p);
        EXPECT_EQ(decoded.colourKey, c.written ? c.key : std::vector<std::uint16_t>{});
    }
}

// A text chunk claiming 800 MB in a file of a few hundred bytes is refused
// before libpng allocates for it.
TEST(PngCodec, ChunkClaimingMoreThanTheFileIsRefusedFirst) {
    const Bytes good = encodePicture(makePicture(PixelMode::RGB, 8, 8), "png");
    // 33 bytes are the 8 signature bytes plus the IHDR chunk: 4 length, 4 type, 13 body and 4 CRC.
    Bytes bad(good.begin(), good.begin() + 33);  // signature and IHDR
    // The big-endian length 0x30000000 claims 805306368 bytes, while only 'a', 0, 'b' follow. The
    // rest of the original file then comes after it.
    const Bytes text = {0x30, 0, 0, 0, 't', 'E', 'X', 't', 'a', 0, 'b'};
    bad.insert(bad.end(), text.begin(), text.end());
    bad.insert(bad.end(), good.begin() + 33, good.end());
    try {
        decodePicture(bad);
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("tEXt chunk runs past the end"), std::string::npos) << e.what();
    }
    // The probe needs the header only: the size is known.
    const PictureInfo info = probePicture(bad.data(), bad.size());
    // The probe stops after IHDR and never reaches the oversized chunk.
    EXPECT_EQ(info.width, 8);
}

TEST(PngCodec, TruncatedPixelDataIsAnError) {
    // Half of a 64 x 48 RGB file ends inside the pixel data, and the message must say "truncated".
    const Bytes good = encodePicture(makePicture(PixelMode::RGB, 64, 48), "png");
    try {
        codec::decodePng(good.data(), good.size() / 2);
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
}

}  // namespace
