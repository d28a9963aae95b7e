/*
 * Checks the BMP and DIB decoders and the BMP encoder against hand-built files, round trips and
 * Pillow through pil_bridge. bmpCases builds each file from a BitmapSpec with bmpBytes and pairs
 * it with the picture it must decode to. ReadsEveryVariant and the truncation test both walk that
 * same list, so a case added there is checked twice. Error tests match a fragment of the
 * PictureError text, not the whole message. The Pillow tests write every file first, then read
 * them all in one bridge call and match the results by index.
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
using imaging::codec::decodeDib;
using picture_bytes::BitmapSpec;
using picture_bytes::bitmapRows;
using picture_bytes::bmpBytes;
using picture_bytes::Bytes;
using picture_fixture::makePicture;
using picture_fixture::patternPicture;

namespace {

// Four RGB palette entries of three bytes each, shared by the paletted, OS/2, RLE, error and icon
// cases.
const Bytes kFourColours = {10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 100, 0};

// Builds a 256-entry palette whose entry i is (i, i, i); with it an 8-bit file is expected to read
// as L rather than P.
Bytes greyRamp() {
    Bytes p;
    for (int i = 0; i < 256; ++i) p.insert(p.end(), 3, static_cast<std::uint8_t>(i));
    return p;
}

// One decoding case: the name shown by SCOPED_TRACE, the encoded file, and the picture the decoder
// must return.
struct BmpCase {
    const char* name;
    Bytes file;
    Picture expected;
};

// 3 x 2 pictures unless said otherwise; rows are stored bottom-up unless the height is negative.
std::vector<BmpCase> bmpCases() {
    std::vector<BmpCase> cases;
    // add encodes the spec at once, so later changes to s leave cases already pushed alone; this
    // lets successive cases reuse s and change only a field or two.
    auto add = [&](const char* name, const BitmapSpec& spec, Picture expected) {
        cases.push_back({name, bmpBytes(spec), std::move(expected)});
    };
    BitmapSpec s;

    // s = {} resets the spec before a new group; where it is absent, a case inherits every field
    // of the one before.
    s = {};
    // Rows are stored bottom first: 0x60 gives indices 0,1,1 for the bottom row and 0xA0 gives
    // 1,0,1 for the top, so the expected data starts with the top row, 255,0,255. A black then
    // white palette makes the result Bilevel.
    s.width = 3, s.height = 2, s.bits = 1, s.palette = {0, 0, 0, 255, 255, 255};
    s.pixels = bitmapRows({{0x60}, {0xA0}});
    add("1 bit black and white", s, makePicture(PixelMode::Bilevel, 3, 2, {255, 0, 255, 0, 255, 255}));

    // With a red and blue palette the same file reads as P, keeping the indices and both palette
    // entries.
    s.palette = {255, 0, 0, 0, 0, 255};
    add("1 bit coloured", s, makePicture(PixelMode::P, 3, 2, {1, 0, 1, 0, 1, 1}, {255, 0, 0, 0, 0, 255}));

    s = {};
    // Only three entries are declared; nibbles give 2,1,0 on the bottom row and 0,1,2 on the top,
    // and the palette comes back with three entries, not sixteen.
    s.width = 3, s.height = 2, s.bits = 4, s.colorsUsed = 3, s.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    s.pixels = bitmapRows({{0x21, 0x00}, {0x01, 0x20}});
    add("4 bit, short palette", s, makePicture(PixelMode::P, 3, 2, {0, 1, 2, 2, 1, 0}, s.palette));

    s = {};
    s.width = 3, s.height = 2, s.bits = 8, s.palette = greyRamp();
    // Bottom row 7,8,9 and top row 0,128,255; with the grey ramp the indices become L samples
    // unchanged.
    s.pixels = bitmapRows({{7, 8, 9}, {0, 128, 255}});
    add("8 bit grey ramp", s, makePicture(PixelMode::L, 3, 2, {0, 128, 255, 7, 8, 9}));

    s = {};
    // Index 4 lies past the two declared entries; the index is kept and the expected palette grows
    // to five entries, with black in entries 2 to 4.
    s.width = 3, s.height = 2, s.bits = 8, s.colorsUsed = 2, s.palette = {255, 0, 0, 0, 255, 0};
    s.pixels = bitmapRows({{1, 1, 1}, {0, 1, 4}});
    add("8 bit index past the palette", s,
        makePicture(PixelMode::P, 3, 2, {0, 1, 4, 1, 1, 1}, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    s = {};
    // Without compression the default 5-5-5 layout applies, little-endian: 0x7C00, 0x03E0 and
    // 0x001F are red, green and blue on the top row, and 0x4210 holds 16 in each channel, which
    // must read as 132.
    s.width = 3, s.height = 2, s.bits = 16;
    s.pixels = bitmapRows({{0x00, 0x00, 0xFF, 0x7F, 0x10, 0x42}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}});
    add("16 bit 5-5-5", s,
        makePicture(PixelMode::RGB, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 132, 132, 132}));

    // Bit fields with 5-6-5 masks; size and depth carry over from the case above. 0x8410 holds red
    // and blue 16 of 31 and green 32 of 63, read as 132, 130, 132.
    s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = bitmapRows({{0x00, 0x00, 0xFF, 0xFF, 0x10, 0x84}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}});
    add("16 bit 5-6-5 bit fields", s,
        makePicture(PixelMode::RGB, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 132, 130, 132}));

    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    s = {};
    // A negative height stores the top row first; each pixel is B, G, R, so 3,2,1 reads as 1,2,3.
    s.width = 3, s.height = -2, s.bits = 24;
    s.pixels = bitmapRows({{3, 2, 1, 6, 5, 4, 9, 8, 7}, {12, 11, 10, 15, 14, 13, 18, 17, 16}});
    add("24 bit top-down", s, makePicture(PixelMode::RGB, 3, 2, rgb));

    s = {};
    s.width = 3, s.height = 2, s.bits = 32;
    // Rows of 12 bytes need no padding, so the pixels are listed directly, bottom row first, as B,
    // G, R and an unused fourth byte.
    s.pixels = {12, 11, 10, 0, 15, 14, 13, 0, 18, 17, 16, 0, 3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0};
    add("32 bit, fourth byte ignored", s, makePicture(PixelMode::RGB, 3, 2, rgb));

    // A 124-byte header carrying masks, alpha included, while the compression is not set to bit
    // fields: the masks are not applied and the result stays RGB.
    s.headerSize = 124, s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    add("32 bit V5 header without bit fields", s, makePicture(PixelMode::RGB, 3, 2, rgb));

    const Bytes rgba = {1, 2, 3, 0, 4, 5, 6, 50, 7, 8, 9, 100, 10, 11, 12, 150, 13, 14, 15, 200, 16, 17, 18, 255};
    s = {};
    // Bit fields with an alpha mask give RGBA; each pixel reads as a little-endian word, so bytes
    // 12,11,10,150 give R 10, G 11, B 12, A 150. The alpha of 0 in the top-left pixel is kept as
    // 0.
    s.headerSize = 108, s.width = 3, s.height = 2, s.bits = 32, s.compression = 3;
    s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    s.pixels = {12, 11, 10, 150, 15, 14, 13, 200, 18, 17, 16, 255, 3, 2, 1, 0, 6, 5, 4, 50, 9, 8, 7, 100};
    add("32 bit V4 bit fields with alpha", s, makePicture(PixelMode::RGBA, 3, 2, rgba));

    s = {};
    // Compression 6 with the masks in the opposite byte order to the case above: red is the low
    // byte, so bytes 10,11,12,150 decode to the same R 10, G 11, B 12, A 150.
    s.width = 3, s.height = 2, s.bits = 32, s.compression = 6, s.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    s.pixels = {10, 11, 12, 150, 13, 14, 15, 200, 16, 17, 18, 255, 1, 2, 3, 0, 4, 5, 6, 50, 7, 8, 9, 100};
    add("32 bit alpha bit fields after the header", s, makePicture(PixelMode::RGBA, 3, 2, rgba));

    s = {};
    // The 12-byte core header uses three-byte palette entries; the four entries must come back
    // unchanged.
    s.headerSize = 12, s.width = 3, s.height = 2, s.bits = 8, s.palette = kFourColours;
    s.pixels = bitmapRows({{3, 2, 1}, {0, 1, 2}});
    add("OS/2 core header, 3-byte palette", s, makePicture(PixelMode::P, 3, 2, {0, 1, 2, 3, 2, 1}, kFourColours));

    s = {};
    s.headerSize = 12, s.width = 3, s.height = 2, s.bits = 24;
    s.pixels = bitmapRows({{12, 11, 10, 15, 14, 13, 18, 17, 16}, {3, 2, 1, 6, 5, 4, 9, 8, 7}});
    add("OS/2 core header, 24 bit", s, makePicture(PixelMode::RGB, 3, 2, rgb));

    s = {};
    // A 64-byte header with four colours: nibbles 3,2,1 on the bottom row and 0,1,2 on the top.
    s.headerSize = 64, s.width = 3, s.height = 2, s.bits = 4, s.colorsUsed = 4, s.palette = kFourColours;
    s.pixels = bitmapRows({{0x32, 0x10}, {0x01, 0x20}});
    add("OS/2 2.x header", s, makePicture(PixelMode::P, 3, 2, {0, 1, 2, 3, 2, 1}, kFourColours));

    // RLE8, 4 x 3: a run; an absolute block with its pad byte and a run; a delta, a run, end of bitmap.
    s = {};
    s.width = 4, s.height = 3, s.bits = 8, s.compression = 1, s.colorsUsed = 4, s.palette = kFourColours;
    // Decoded bottom row first: 4,1 fills the row with 1; 0,0 ends the line; 0,3 copies 2,3,2 and
    // skips the pad byte 0; 1,1 adds one 1; 0,0; the delta 0,2,2,0 moves two pixels right on the
    // top row; 2,3 writes 3,3; 0,1 ends. Skipped pixels stay index 0.
    s.pixels = {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    add("RLE8 runs, absolute block, delta", s,
        makePicture(PixelMode::P, 4, 3, {0, 0, 3, 3, 2, 3, 2, 1, 1, 1, 1, 1}, kFourColours));

    // RLE8, 3 x 3: a delta down and right, a run crossing the row end (clipped), end of bitmap.
    s.width = 3, s.height = 3;
    // 0,2,1,1 moves one pixel right and one row up to the middle row; the run 5,3 can fill only
    // that row's last two pixels, and nothing spills into the top row.
    s.pixels = {0, 2, 1, 1, 5, 3, 0, 1};
    add("RLE8 delta down and clipped run", s, makePicture(PixelMode::P, 3, 3, {0, 0, 0, 0, 3, 3, 0, 0, 0}, kFourColours));

    // RLE8 without the end-of-bitmap marker after a complete last row.
    s.width = 2, s.height = 1;
    // A single run of 2 completes the only row, so the missing end-of-bitmap marker must be
    // tolerated.
    s.pixels = {2, 3};
    add("RLE8 end marker missing", s, makePicture(PixelMode::P, 2, 1, {3, 3}, kFourColours));

    // RLE4, 8 x 1: a run of alternating nibbles, an odd absolute block, a run.
    const Bytes seven = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7};
    s = {};
    s.width = 8, s.height = 1, s.bits = 4, s.compression = 2, s.colorsUsed = 7, s.palette = seven;
    // 3,0x12 alternates nibbles as 1,2,1; 0,3 copies three nibbles 3,4,5 from 0x34,0x50, two bytes
    // that need no pad; 2,0x66 gives 6,6; 0,1 ends.
    s.pixels = {3, 0x12, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1};
    add("RLE4 runs and odd absolute block", s, makePicture(PixelMode::P, 8, 1, {1, 2, 1, 3, 4, 5, 6, 6}, seven));

    return cases;
}

}  // namespace

TEST(BmpCodec, ReadsEveryVariant) {
    for (const BmpCase& c : bmpCases()) {
        SCOPED_TRACE(c.name);
        // Each file must report the format bmp and match its expected picture by expectSamePixels.
        const Picture p = decodePicture(c.file);
        EXPECT_EQ(p.format, "bmp");
        picture_fixture::expectSamePixels(p, c.expected);
    }
}

TEST(BmpCodec, RoundTripsEveryWritableMode) {
    const struct {
        PixelMode mode;
        PixelMode readBack;
    } modes[] = {{PixelMode::Bilevel, PixelMode::Bilevel}, {PixelMode::L, PixelMode::L},
                 {PixelMode::P, PixelMode::P}, {PixelMode::RGB, PixelMode::RGB}, {PixelMode::RGBA, PixelMode::RGBA}};
    for (const auto& m : modes) {
        // Widths 1, 5 and 33 vary row padding: a 33-pixel 1-bit row needs 5 bytes, padded to 8.
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{33, 2}}) {
            SCOPED_TRACE(std::string(modeName(m.mode)) + " " + std::to_string(w) + "x" + std::to_string(h));
            const Picture original = patternPicture(m.mode, w, h);
            const Bytes file = encodePicture(original, "BMP");
            // Only the mode of the expected copy is replaced by readBack; with every pair here
            // identical, each mode must come back as itself.
            Picture expected = original;
            expected.mode = m.readBack;
            picture_fixture::expectSamePixels(decodePicture(file), expected);
        }
    }
}

TEST(BmpCodec, RefusesModesItCannotStore) {
    // The encoder must throw PictureError for LA, CMYK and I16 rather than write a file.
    for (PixelMode m : {PixelMode::LA, PixelMode::CMYK, PixelMode::I16})
        EXPECT_THROW(encodePicture(Picture(2, 2, m), "bmp"), PictureError) << modeName(m);
}

TEST(BmpCodec, CommonLibraryReadsOurFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        PixelMode mode;
        const char* pilMode;
    } modes[] = {{PixelMode::Bilevel, "1"}, {PixelMode::L, "L"}, {PixelMode::P, "P"}, {PixelMode::RGB, "RGB"},
                 {PixelMode::RGBA, "RGBA"}};
    std::vector<std::string> paths;
    for (const auto& m : modes) {
        // File names use the enum value so each mode gets its own path; paths keeps the order of
        // modes, which pil is matched against below.
        paths.push_back(dir.filePath(QString("out_%1.bmp").arg(static_cast<int>(m.mode))).toStdString());
        savePicture(patternPicture(m.mode, 7, 3), paths.back());
    }
    // One bridge call reads every path; its results are indexed like paths.
    const auto pil = pil_bridge::pilRead(paths);
    for (std::size_t i = 0; i < pil.size(); ++i) {
        SCOPED_TRACE(modes[i].pilMode);
        EXPECT_EQ(pil[i].mode, modes[i].pilMode);
        EXPECT_EQ(pil[i].width, 7);
        EXPECT_EQ(pil[i].height, 3);
        // Pillow's RGBA view of our file must equal ours of the source picture, so palette and
        // Bilevel conversions must agree too.
        EXPECT_EQ(pil[i].rgba, sample_pictures::toRgba(patternPicture(modes[i].mode, 7, 3)));
    }
}

TEST(BmpCodec, ReadsTheCommonLibrarysFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Picture source = patternPicture(PixelMode::RGBA, 6, 4);
    std::vector<pil_bridge::PilWrite> jobs;
    std::vector<std::string> paths;
    // PIL writes RGBA as 32-bit BI_RGB, which reads back as RGB.
    for (const char* mode : {"1", "L", "P", "RGB", "RGBA"}) {
        paths.push_back(dir.filePath(QString("pil_%1.bmp").arg(mode)).toStdString());
        // Every job gives Pillow the same 6x4 RGBA samples and asks for the named mode, with no
        // extra save options.
        jobs.push_back({paths.back(), mode, 6, 4, source.data, ""});
    }
    pil_bridge::pilWrite(jobs);
    const auto pil = pil_bridge::pilRead(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(jobs[i].mode);
        const Picture ours = openPicture(paths[i]);
        // Our mode must carry Pillow's name for it, and the RGBA pixels must match what Pillow
        // reads back from its own file.
        EXPECT_EQ(modeName(ours.mode), pil[i].mode);
        EXPECT_EQ(sample_pictures::toRgba(ours), pil[i].rgba);
    }
}

TEST(BmpCodec, BadFilesRaisePictureError) {
    BitmapSpec good;
    // A valid 3x2 24-bit file: each 9-byte row is padded to 12, giving 24 bytes of pixels.
    good.width = 3, good.height = 2, good.bits = 24, good.pixels = Bytes(24, 0);
    const Bytes goodFile = bmpBytes(good);
    // variant rebuilds a file from a changed copy of the good spec; patched overwrites four bytes,
    // little-endian, of the good file.
    auto variant = [&](auto change) {
        BitmapSpec s = good;
        change(s);
        return bmpBytes(s);
    };
    auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes b = goodFile;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    // Offset 10 of a BMP file holds the pixel data offset, so patched(10, 5000) points past the
    // file. 30 bytes leave 16 bytes of the info header after the 14-byte file header. 100000
    // squared pixels must trip the size limit, while 10000 squared passes it and fails on the
    // missing data.
    const struct {
        const char* name;
        Bytes file;
        const char* message;  // part of the error text
    } cases[] = {
        {"magic only", {'B', 'M'}, "truncated"},
        {"header size unknown", variant([](BitmapSpec& s) { s.headerSize = 200; }), "header size"},
        {"header cut", Bytes(goodFile.begin(), goodFile.begin() + 30), "truncated"},
        {"bit depth 7", variant([](BitmapSpec& s) { s.bits = 7; }), "bit depth"},
        {"JPEG compression", variant([](BitmapSpec& s) { s.compression = 4; }), "compression"},
        {"RLE8 at 24 bit", variant([](BitmapSpec& s) { s.compression = 1; }), "RLE8"},
        {"zero width", variant([](BitmapSpec& s) { s.width = 0; }), "size"},
        {"negative width", variant([](BitmapSpec& s) { s.width = -3; }), "size"},
        {"bomb", variant([](BitmapSpec& s) { s.width = 100000, s.height = 100000; }), "exceeds limit"},
        {"huge size, little data", variant([](BitmapSpec& s) { s.width = 10000, s.height = 10000; }), "truncated"},
        {"pixel data cut", variant([](BitmapSpec& s) { s.pixels.resize(8); }), "truncated"},
        {"pixel offset past the end", patched(10, 5000), "truncated"},
        {"palette too large", variant([](BitmapSpec& s) { s.bits = 8, s.colorsUsed = 70000; }), "palette"},
        {"palette missing", variant([](BitmapSpec& s) { s.bits = 8, s.colorsUsed = 256; }), "truncated"},
        {"gapped mask",
         variant([](BitmapSpec& s) { s.bits = 16, s.compression = 3, s.masks = {0xF00F, 0x0F00, 0x00F0}; }),
         "contiguous"},
        {"mask wider than the pixel",
         variant([](BitmapSpec& s) { s.bits = 16, s.compression = 3, s.masks = {0xF8000, 0x07E0, 0x001F}; }),
         "mask"},
        {"RLE8 data ends early",
         variant([](BitmapSpec& s) { s.bits = 8, s.compression = 1, s.palette = kFourColours, s.pixels = {2, 1}; }),
         "RLE"},
        {"RLE8 absolute block past the end",
         variant([](BitmapSpec& s) { s.bits = 8, s.compression = 1, s.palette = kFourColours, s.pixels = {0, 9, 1}; }),
         "RLE"},
        {"RLE8 delta cut",
         variant([](BitmapSpec& s) { s.bits = 8, s.compression = 1, s.palette = kFourColours, s.pixels = {0, 2, 1}; }),
         "RLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A normal return is reported as no error; any exception other than PictureError
            // escapes and fails the test.
            decodePicture(c.file);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BmpCodec, EveryTruncationFailsOrGivesASoundPicture) {
    for (const BmpCase& c : bmpCases()) {
        SCOPED_TRACE(c.name);
        // Every prefix shorter than the whole file is tried, starting with the empty one.
        for (std::size_t n = 0; n < c.file.size(); ++n) {
            SCOPED_TRACE(n);
            const Bytes cut(c.file.begin(), c.file.begin() + n);
            // True when a picture came out rather than a PictureError.
            const bool decoded = picture_fixture::expectErrorOrSoundPicture([&] { return decodePicture(cut); });
            // Only the last row's padding, or the end marker of run-length data, may be missing.
            if (n <= c.file.size() / 2) {
                EXPECT_FALSE(decoded) << "half a file read as a picture";
            }
        }
    }
}

TEST(DibCodec, IconEntriesUseTheAndMaskOrTheirAlpha) {
    const Bytes mask = bitmapRows({{0x40}, {0x80}});  // bottom row: middle pixel; top row: first pixel
    BitmapSpec s;
    // Height 4 is twice the 3x2 picture: the colour rows are followed by a 1-bit AND mask, read
    // with the third decodeDib argument set to true.
    s.width = 3, s.height = 4, s.bits = 8, s.colorsUsed = 4, s.palette = kFourColours;
    s.pixels = bitmapRows({{3, 2, 1}, {0, 1, 2}});
    s.pixels.insert(s.pixels.end(), mask.begin(), mask.end());
    Bytes dib = picture_bytes::dibBytes(s);
    // With a palette the mask gives the alpha: a set bit gives 0, the rest 255, so the top-left
    // and bottom-middle pixels turn transparent.
    const Picture palette = decodeDib(dib.data(), dib.size(), true);
    picture_fixture::expectSamePixels(
        palette, makePicture(PixelMode::RGBA, 3, 2,
                             {10, 20, 30, 0, 40, 50, 60, 255, 70, 80, 90, 255,
                              200, 100, 0, 255, 70, 80, 90, 0, 40, 50, 60, 255}));

    // 32-bit pixels with nonzero alpha: those alpha bytes are used, and the mask after the colours
    // has no effect.
    s.bits = 32, s.colorsUsed = 0, s.palette.clear();
    s.pixels = {1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 11, 12, 13, 40, 14, 15, 16, 50, 17, 18, 19, 60};
    s.pixels.insert(s.pixels.end(), mask.begin(), mask.end());
    dib = picture_bytes::dibBytes(s);
    const Picture alpha = decodeDib(dib.data(), dib.size(), true);
    picture_fixture::expectSamePixels(
        alpha, makePicture(PixelMode::RGBA, 3, 2,
                           {13, 12, 11, 40, 16, 15, 14, 50, 19, 18, 17, 60, 3, 2, 1, 10, 6, 5, 4, 20, 9, 8, 7, 30}));

    for (std::size_t i = 3; i < 24; i += 4) s.pixels[i] = 0;  // alpha unused: the mask decides
    dib = picture_bytes::dibBytes(s);
    // With every alpha at zero the mask decides, giving the same transparent pixels as the palette
    // case.
    const Picture masked = decodeDib(dib.data(), dib.size(), true);
    picture_fixture::expectSamePixels(
        masked, makePicture(PixelMode::RGBA, 3, 2,
                            {13, 12, 11, 0, 16, 15, 14, 255, 19, 18, 17, 255, 3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255}));
}
