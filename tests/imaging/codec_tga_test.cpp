/*
 * Checks the TGA codec from every side: hand-built files covering each origin, pixel depth, colour
 * map, grey and 1-bit layout and RLE packet kind are decoded and compared with the picture they
 * should give. Every writable mode is round-tripped, and files are exchanged with PIL in both
 * directions, with PIL's own reading serving as the reference. Header sniffing is probed with
 * plausible and implausible headers, and bad or cut files must raise PictureError. Files are built
 * by tgaBytes from a TgaSpec. tgaCases is shared by three tests, and one of them picks a case by
 * its position in the list.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

#include "support/picture_bytes.h"
#include "support/picture_fixture.h"
#include "support/pil_bridge.h"
#include "support/sample_pictures.h"
#include "imaging/codecs.h"

using namespace imaging;
using picture_bytes::Bytes;
using picture_bytes::tgaBytes;
using picture_bytes::TgaSpec;
using picture_fixture::makePicture;
using picture_fixture::patternPicture;

namespace {

// Bits of the image descriptor byte: this one mirrors each row, and 0x20 stores the top row first.
// The low four bits (8 in some cases) give the alpha bits per pixel.
constexpr unsigned kRightToLeftOrigin = 0x10;
constexpr unsigned kTopDownOrigin = 0x20;

// The 3 x 2 RGB picture most cases store, top row first.
const Bytes kRgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// A 3 x 2, 24-bit spec whose pixels are stored as B, G, R; header fields not set here keep
// TgaSpec's defaults, which the cases rely on for a true-colour image type.
TgaSpec trueColour(unsigned descriptor, Bytes pixels) {
    TgaSpec s;
    s.width = 3, s.height = 2, s.depth = 24, s.descriptor = descriptor, s.pixels = std::move(pixels);
    return s;
}

// One decoding case: its name for the trace, the file bytes from tgaBytes, and the picture the
// decoder must return.
struct TgaCase {
    const char* name;
    Bytes file;
    Picture expected;
};

// Cases are appended in a fixed order, and BadFilesRaisePictureError takes element 11 ("colour map
// from entry 2"), so inserting a case before it changes that test.
std::vector<TgaCase> tgaCases() {
    std::vector<TgaCase> cases;
    auto add = [&](const char* name, const TgaSpec& spec, Picture expected) {
        cases.push_back({name, tgaBytes(spec), std::move(expected)});
    };
    const Picture rgb = makePicture(PixelMode::RGB, 3, 2, kRgb);

    // Bottom-up storage: the first stored pixel is the bottom-left one, RGB (10, 11, 12) written
    // as 12, 11, 10.
    add("origin bottom-left", trueColour(0, {12, 11, 10, 15, 14, 13, 18, 17, 16, 3, 2, 1, 6, 5, 4, 9, 8, 7}), rgb);
    add("origin top-left", trueColour(0x20, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}), rgb);
    // Bottom-up and mirrored, so the stream opens with the bottom-right pixel (16, 17, 18) as 18,
    // 17, 16 and walks backwards through the picture.
    add("origin bottom-right", trueColour(0x10, {18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}), rgb);
    add("origin top-right", trueColour(0x30, {9, 8, 7, 6, 5, 4, 3, 2, 1, 18, 17, 16, 15, 14, 13, 12, 11, 10}), rgb);

    // From here on, s is edited in place, so each case inherits the fields the previous one left
    // set.
    TgaSpec s = trueColour(0x20, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16});
    s.id = "made by hand";
    add("id field skipped", s, rgb);

    // The id is cleared so that this case has only the colour map to skip: mapLength 2 at 24 bits
    // is 6 bytes ignored for a true-colour image.
    s.id.clear();
    s.mapType = 1, s.mapLength = 2, s.mapDepth = 24, s.map = {9, 9, 9, 9, 9, 9};
    add("colour map beside true colour skipped", s, rgb);

    // Little-endian 5-5-5 words: 0x7C00 is full red, 0x03E0 green, 0x001F blue, then black, then
    // 0xFFFF white, whose top bit plays no part. The last, 0x4210, has 16 of 31 in each field,
    // which scales to 132.
    s = trueColour(0x20, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x10, 0x42});
    s.depth = 16;
    const Picture fiveBit =
        makePicture(PixelMode::RGB, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 132, 132, 132});
    add("16 bit", s, fiveBit);
    // The same bytes declared as 15 bits must decode identically, so depth 15 and 16 share one
    // reading.
    s.depth = 15;
    add("15 bit", s, fiveBit);

    // Stored B, G, R, A; descriptor 0x28 is top-down with 8 alpha bits declared.
    const Bytes bgra = {3, 2, 1, 0, 6, 5, 4, 50, 9, 8, 7, 100, 12, 11, 10, 150, 15, 14, 13, 200, 18, 17, 16, 255};
    s = trueColour(0x28, bgra);
    s.depth = 32;
    add("32 bit with alpha", s,
        makePicture(PixelMode::RGBA, 3, 2,
                    {1, 2, 3, 0, 4, 5, 6, 50, 7, 8, 9, 100, 10, 11, 12, 150, 13, 14, 15, 200, 16, 17, 18, 255}));
    // With no alpha bits declared, alpha that is not all zero still makes the picture RGBA.
    s.descriptor = 0x20;
    add("32 bit, alpha undeclared but used", s,
        makePicture(PixelMode::RGBA, 3, 2,
                    {1, 2, 3, 0, 4, 5, 6, 50, 7, 8, 9, 100, 10, 11, 12, 150, 13, 14, 15, 200, 16, 17, 18, 255}));
    // Zeroing every fourth byte makes alpha all zero, and then it is treated as padding and the
    // picture comes back RGB.
    for (std::size_t i = 3; i < s.pixels.size(); i += 4) s.pixels[i] = 0;
    add("32 bit, undeclared zero alpha is padding", s, rgb);

    // The expected palette has five entries: entries 0 and 1 lie below mapFirst and come back
    // black, and entries 2 to 4 are the map's BGR triples turned to RGB.
    const Bytes palette = {0, 0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    s = {};
    // Image type 1 is colour-mapped; the pixel indices 2 to 4 address the map starting at mapFirst
    // 2.
    s.mapType = 1, s.imageType = 1, s.mapFirst = 2, s.mapLength = 3, s.mapDepth = 24;
    s.map = {30, 20, 10, 60, 50, 40, 90, 80, 70};
    s.width = 3, s.height = 2, s.depth = 8, s.descriptor = 0x20, s.pixels = {2, 3, 4, 4, 3, 2};
    add("colour map from entry 2", s, makePicture(PixelMode::P, 3, 2, {2, 3, 4, 4, 3, 2}, palette));

    // The 32-bit map adds alpha 255, 0 and 128 to entries 2 to 4; the padded entries 0 and 1 get
    // alpha 255.
    s.mapDepth = 32, s.map = {30, 20, 10, 255, 60, 50, 40, 0, 90, 80, 70, 128};
    add("32-bit colour map", s,
        makePicture(PixelMode::P, 3, 2, {2, 3, 4, 4, 3, 2}, palette, {255, 255, 255, 0, 128}));

    // The map now holds three 16-bit entries (red, green, blue) from index 0, but one pixel uses
    // index 5, so the palette is extended with black up to that index.
    s.mapDepth = 16, s.mapFirst = 0, s.map = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, s.pixels = {0, 1, 2, 2, 1, 5};
    add("16-bit colour map, index past the map", s,
        makePicture(PixelMode::P, 3, 2, {0, 1, 2, 2, 1, 5},
                    {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Grey, image type 3, bottom-up: stored rows 4 5 6 then 1 2 3 read top row first as 1 2 3 / 4
    // 5 6.
    s = {};
    s.imageType = 3, s.width = 3, s.height = 2, s.depth = 8, s.pixels = {4, 5, 6, 1, 2, 3};
    add("grey 8 bit", s, makePicture(PixelMode::L, 3, 2, {1, 2, 3, 4, 5, 6}));
    // Only the mirror bit is set, so storage stays bottom-up and each row is reversed: the bottom
    // row 4 5 6 becomes 6 5 4.
    s.descriptor = kRightToLeftOrigin;
    add("grey 8 bit, right to left", s, makePicture(PixelMode::L, 3, 2, {3, 2, 1, 6, 5, 4}));
    // At 16 bits with 8 alpha bits declared, each pixel is a grey byte followed by an alpha byte
    // and decodes as LA.
    s.depth = 16, s.descriptor = 8, s.pixels = {4, 40, 5, 50, 6, 60, 1, 10, 2, 20, 3, 30};
    add("grey 16 bit with alpha", s, makePicture(PixelMode::LA, 3, 2, {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60}));
    s.descriptor = 8 | kRightToLeftOrigin;
    add("grey 16 bit with alpha, right to left", s,
        makePicture(PixelMode::LA, 3, 2, {3, 30, 2, 20, 1, 10, 6, 60, 5, 50, 4, 40}));
    // One bit per pixel, most significant bit first, each row padded to a whole byte. The bottom
    // row 0x40 is 010 and the top row 0xA0 is 101; a set bit reads as 255.
    s.depth = 1, s.descriptor = 0, s.pixels = {0x40, 0xA0};
    add("grey 1 bit", s, makePicture(PixelMode::Bilevel, 3, 2, {255, 0, 255, 0, 255, 0}));
    s.pixels = {0x60, 0xA0};  // rows 011 and 101, each stored right to left
    s.descriptor = kRightToLeftOrigin;
    add("grey 1 bit, right to left", s, makePicture(PixelMode::Bilevel, 3, 2, {255, 0, 255, 255, 255, 0}));
    // Top-down as well, so the first stored row, 011 read right to left as 110, becomes the top
    // row.
    s.descriptor = kRightToLeftOrigin | kTopDownOrigin;
    add("grey 1 bit, right to left, top down", s,
        makePicture(PixelMode::Bilevel, 3, 2, {255, 255, 0, 255, 0, 255}));

    // RLE: a run of four crossing the first row's end, then a raw packet of two.
    s = trueColour(0x20, {0x83, 3, 2, 1, 0x01, 6, 5, 4, 9, 8, 7});
    // Image type 10 is RLE true colour: 0x83 has the run flag and a count of 3 + 1 = 4 copies, and
    // 0x01 is a raw packet of 2 pixels, six in all.
    s.imageType = 10;
    add("RLE true colour, run across rows", s,
        makePicture(PixelMode::RGB, 3, 2, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Raw packet of four crossing the row end, bottom-up, then a run of two.
    s = {};
    // Image type 11 is RLE grey, stored bottom-up: a raw 4 (0x03) gives 1 2 3 | 4, and a run of 2
    // (0x81) gives 9 9. The bottom row is therefore 1 2 3 and the top row 4 9 9.
    s.imageType = 11, s.width = 3, s.height = 2, s.depth = 8, s.pixels = {0x03, 1, 2, 3, 4, 0x81, 9};
    add("RLE grey, raw packet across rows", s, makePicture(PixelMode::L, 3, 2, {4, 9, 9, 1, 2, 3}));

    s = {};
    // Image type 9 is RLE colour-mapped with two BGR entries, red and blue. 0x82 repeats index 1
    // three times and 0x00 gives one raw index 0.
    s.mapType = 1, s.imageType = 9, s.mapLength = 2, s.mapDepth = 24, s.map = {0, 0, 255, 255, 0, 0};
    s.width = 2, s.height = 2, s.depth = 8, s.descriptor = 0x20, s.pixels = {0x82, 1, 0x00, 0};
    add("RLE colour-mapped", s, makePicture(PixelMode::P, 2, 2, {1, 1, 1, 0}, {255, 0, 0, 0, 0, 255}));

    return cases;
}

}  // namespace

// Every case must decode, report format "tga", and match its expected picture sample for sample.
TEST(TgaCodec, ReadsEveryVariant) {
    for (const TgaCase& c : tgaCases()) {
        SCOPED_TRACE(c.name);
        const Picture p = decodePicture(c.file);
        EXPECT_EQ(p.format, "tga");
        picture_fixture::expectSamePixels(p, c.expected);
    }
}

// Each writable mode is encoded and decoded again. Bilevel comes back as L with the same 0/255
// samples, so its expectation is the same pattern relabelled as L.
TEST(TgaCodec, RoundTripsEveryWritableMode) {
    Picture transparentPalette = patternPicture(PixelMode::P, 5, 3);
    transparentPalette.paletteAlpha = {255, 0, 128, 255, 255};
    Picture bilevelAsGrey = patternPicture(PixelMode::Bilevel, 5, 3);
    bilevelAsGrey.mode = PixelMode::L;
    const struct {
        Picture original;
        Picture readBack;
    } cases[] = {
        {patternPicture(PixelMode::Bilevel, 5, 3), bilevelAsGrey},
        {patternPicture(PixelMode::L, 5, 3), patternPicture(PixelMode::L, 5, 3)},
        {patternPicture(PixelMode::LA, 5, 3), patternPicture(PixelMode::LA, 5, 3)},
        {patternPicture(PixelMode::P, 5, 3), patternPicture(PixelMode::P, 5, 3)},
        {transparentPalette, transparentPalette},
        {patternPicture(PixelMode::RGB, 5, 3), patternPicture(PixelMode::RGB, 5, 3)},
        {patternPicture(PixelMode::RGBA, 5, 3), patternPicture(PixelMode::RGBA, 5, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(modeName(c.original.mode));
        picture_fixture::expectSamePixels(decodePicture(encodePicture(c.original, "tga")), c.readBack);
    }
    // CMYK has no TGA form, and a width of 70000 does not fit TGA's 16-bit size field; both must
    // throw.
    EXPECT_THROW(encodePicture(Picture(2, 2, PixelMode::CMYK), "tga"), PictureError);
    EXPECT_THROW(encodePicture(Picture(70000, 1, PixelMode::L), "tga"), PictureError);
}

// Pictures we save are read by PIL in one batch; each must come back in the listed PIL mode with
// the same RGBA samples, which catches flipped or mirrored output.
TEST(TgaCodec, CommonLibraryReadsOurFilesTheRightWayUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Not a P picture with palette alpha: this PIL cannot load 32-bit colour maps at all.
    const struct {
        Picture picture;
        const char* pilMode;
    } cases[] = {{patternPicture(PixelMode::Bilevel, 7, 3), "L"}, {patternPicture(PixelMode::L, 7, 3), "L"},
                 {patternPicture(PixelMode::LA, 7, 3), "LA"},     {patternPicture(PixelMode::P, 7, 3), "P"},
                 {patternPicture(PixelMode::RGB, 7, 3), "RGB"},   {patternPicture(PixelMode::RGBA, 7, 3), "RGBA"}};
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        // File names carry the case's index, so paths[i], pil[i] and cases[i] stay aligned.
        paths.push_back(dir.filePath(QString("out_%1.tga").arg(paths.size())).toStdString());
        savePicture(c.picture, paths.back());
    }
    const auto pil = pil_bridge::pilRead(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(pil[i].mode, cases[i].pilMode);
        EXPECT_EQ(pil[i].rgba, sample_pictures::toRgba(cases[i].picture));
    }
}

// PIL writes TGA files in each mode, with and without RLE; our reading of each file must match
// PIL's own reading in mode name and RGBA samples.
TEST(TgaCodec, ReadsTheCommonLibrarysFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Picture source = patternPicture(PixelMode::RGBA, 300, 3);  // wide enough for runs to cross rows
    std::vector<pil_bridge::PilWrite> jobs;
    // Mode "1" is written only without RLE, so there are 11 jobs; the job count in each file name
    // keeps the names unique.
    for (const char* mode : {"1", "L", "LA", "P", "RGB", "RGBA"})
        for (const char* options : {"rle=False", "rle=True"})
            if (std::string(mode) != "1" || std::string(options) == "rle=False")
                jobs.push_back({dir.filePath(QString("pil_%1_%2.tga").arg(mode).arg(jobs.size())).toStdString(), mode,
                                300, 3, source.data, options});
    pil_bridge::pilWrite(jobs);
    std::vector<std::string> paths;
    for (const auto& j : jobs) paths.push_back(j.path);
    const auto pil = pil_bridge::pilRead(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(jobs[i].mode + " " + jobs[i].saveOptions);
        const Picture ours = openPicture(paths[i]);
        EXPECT_EQ(modeName(ours.mode), pil[i].mode);
        EXPECT_EQ(sample_pictures::toRgba(ours), pil[i].rgba);
    }
}

// looksLikeTga judges the header alone. A bare 18-byte header passes and so does an id reaching
// past the end, but a colour map longer than the file fails, as do fewer than 18 bytes and any
// out-of-range type, depth, map or size field.
TEST(TgaCodec, LooksLikeTgaAcceptsOnlyPlausibleHeaders) {
    // Builds a 2 x 1 spec with six zero pixel bytes, applies one change to it, and returns the
    // file.
    auto file = [](auto change) {
        TgaSpec s;
        s.width = 2, s.height = 1, s.pixels = Bytes(6, 0);
        change(s);
        return tgaBytes(s);
    };
    const Bytes plain = file([](TgaSpec&) {});
    const struct {
        const char* name;
        Bytes bytes;
        bool expected;
    } cases[] = {
        {"true colour", file([](TgaSpec&) {}), true},
        {"grey RLE", file([](TgaSpec& s) { s.imageType = 11, s.depth = 8; }), true},
        {"grey 1 bit", file([](TgaSpec& s) { s.imageType = 3, s.depth = 1; }), true},
        {"colour-mapped",
         file([](TgaSpec& s) { s.mapType = 1, s.imageType = 1, s.mapLength = 1, s.mapDepth = 24, s.map = {1, 2, 3}, s.depth = 8; }),
         true},
        {"header only", Bytes(plain.begin(), plain.begin() + 18), true},
        {"shorter than a header", Bytes(17, 0), false},
        {"empty", Bytes(), false},
        {"colour map type 2", file([](TgaSpec& s) { s.mapType = 2; }), false},
        {"image type 0", file([](TgaSpec& s) { s.imageType = 0; }), false},
        {"image type 4", file([](TgaSpec& s) { s.imageType = 4; }), false},
        {"pixel depth 12", file([](TgaSpec& s) { s.depth = 12; }), false},
        {"grey at 24 bit", file([](TgaSpec& s) { s.imageType = 3; }), false},
        {"1 bit RLE", file([](TgaSpec& s) { s.imageType = 11, s.depth = 1; }), false},
        {"mapped without map", file([](TgaSpec& s) { s.imageType = 1, s.depth = 8; }), false},
        {"map depth 8", file([](TgaSpec& s) { s.mapType = 1, s.mapLength = 1, s.mapDepth = 8, s.map = {1}; }), false},
        {"empty map", file([](TgaSpec& s) { s.mapType = 1, s.mapLength = 0, s.mapDepth = 24; }), false},
        {"map past the end", file([](TgaSpec& s) { s.mapType = 1, s.mapLength = 100, s.mapDepth = 24; }), false},
        {"zero width", file([](TgaSpec& s) { s.width = 0; }), false},
        {"zero height", file([](TgaSpec& s) { s.height = 0; }), false},
        {"interleaved", file([](TgaSpec& s) { s.descriptor = 0x40; }), false},
        {"id past the end", file([](TgaSpec& s) { s.id = std::string(10, 'x'), s.pixels.clear(); }), true},
        {"text file", Bytes({'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', ',', ' ', 't', 'h', 'i', 's', ' ', 'i', 's'}),
         false},
    };
    // Each case's verdict is checked, with its name in the message.
    for (const auto& c : cases) EXPECT_EQ(codec::looksLikeTga(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
    // The last resort of detection: a plausible header is reported as TGA.
    EXPECT_EQ(detectFormat(cases[0].bytes.data(), cases[0].bytes.size()), "tga");
}

// Each bad file must throw PictureError whose message names the cause. A 65535-square size trips
// the size limit before any data check, while 10000 square passes the limit and fails on missing
// data.
TEST(TgaCodec, BadFilesRaisePictureError) {
    auto file = [](auto change) {
        TgaSpec s;
        s.width = 3, s.height = 2, s.pixels = Bytes(18, 0);
        change(s);
        return tgaBytes(s);
    };
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"pixels cut", file([](TgaSpec& s) { s.pixels.resize(17); }), "truncated"},
        {"bomb", file([](TgaSpec& s) { s.width = 65535, s.height = 65535; }), "exceeds limit"},
        {"large, little data", file([](TgaSpec& s) { s.width = 10000, s.height = 10000; }), "truncated"},
        {"RLE large, little data", file([](TgaSpec& s) { s.imageType = 10, s.width = 10000, s.height = 10000; }),
         "truncated"},
        {"RLE run value cut", file([](TgaSpec& s) { s.imageType = 10, s.pixels = {0x80, 1, 2, 3, 0x84, 1, 2}; }),
         "truncated"},
        {"RLE raw packet cut", file([](TgaSpec& s) { s.imageType = 10, s.pixels = {0x05, 1, 2, 3, 4}; }), "truncated"},
        {"RLE packets end early", file([](TgaSpec& s) { s.imageType = 10, s.pixels = {0x80, 1, 2, 3}; }), "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            codec::decodeTga(c.file.data(), c.file.size());
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The colour-mapped case, cut anywhere inside its 18-byte header, must throw.
    const Bytes mapped = tgaCases()[11].file;
    for (std::size_t n = 0; n < 18; ++n) EXPECT_THROW(codec::decodeTga(mapped.data(), n), PictureError);
}

// Every strict prefix of every case is decoded; pictures counts the prefixes the helper reports as
// decoded, and it must stay at zero, so each cut must raise an error.
TEST(TgaCodec, EveryTruncationFailsOrGivesASoundPicture) {
    for (const TgaCase& c : tgaCases()) {
        SCOPED_TRACE(c.name);
        int pictures = 0;
        for (std::size_t n = 0; n < c.file.size(); ++n) {
            SCOPED_TRACE(n);
            pictures += picture_fixture::expectErrorOrSoundPicture([&] { return codec::decodeTga(c.file.data(), n); });
        }
        EXPECT_EQ(pictures, 0) << "a cut file has no room for all its pixels";
    }
}
