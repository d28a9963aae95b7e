/*
 * Checks the ICO decoder's choice among entries, its handling of damaged directories and its
 * errors, and the encoder's set of entry sizes, against hand-built files and Pillow. solidDib
 * builds one-colour bitmap entries and icoBytes wraps them in a directory. writtenEntries parses
 * the directory of an encoded file, checking planes and depth, and decodes each PNG entry.
 * expectSolid checks the size, the RGBA mode and the first pixel's colour.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

#include "support/picture_bytes.h"
#include "support/picture_fixture.h"
#include "support/pil_bridge.h"
#include "support/sample_pictures.h"
#include "imaging/codecs.h"
#include "imaging/le_bytes.h"

using namespace imaging;
using picture_bytes::BitmapSpec;
using picture_bytes::Bytes;
using picture_bytes::IconEntrySpec;
using picture_bytes::icoBytes;
namespace le = imaging::le;

namespace {

// An icon bitmap of one colour: `bits` 4, 8 (palette) or 32, with an empty AND mask.
Bytes solidDib(int size, unsigned bits, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    BitmapSpec s;
    // Height is twice the size because an icon bitmap stores its colour rows and then its AND
    // mask. Rows pad to 4 bytes: 16 pixels at 4 bits make an 8-byte colour row and a 4-byte mask
    // row.
    s.width = size, s.height = 2 * size, s.bits = bits;
    const std::size_t colourRow = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
    const std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    if (bits <= 8) {
        s.colorsUsed = 1, s.palette = {r, g, b};
        // Every index is 0, the single palette entry.
        s.pixels.assign(colourRow * size, 0);
    } else {
        // 32-bit pixels are written B, G, R with alpha 255.
        for (int i = 0; i < size * size; ++i) s.pixels.insert(s.pixels.end(), {b, g, r, 255});
    }
    // An all-zero mask leaves every pixel opaque.
    s.pixels.insert(s.pixels.end(), maskRow * size, 0);
    return picture_bytes::dibBytes(s);
}

Picture decodeIcon(const Bytes& file) {
    Picture p = decodePicture(file);
    EXPECT_EQ(p.format, "ico");
    return p;
}

struct WrittenEntry {
    int width;  // as the directory says, 0 read as 256
    int height;
    Picture picture;
};

// The entries of an icon we wrote: directory fields checked, PNG data decoded.
std::vector<WrittenEntry> writtenEntries(const Bytes& file) {
    std::vector<WrittenEntry> entries;
    EXPECT_GE(file.size(), 6u);
    // A 6-byte header with the entry count at offset 4, then 16-byte entries holding the width and
    // height bytes, planes, bit count, data length and data offset.
    const std::size_t count = le::u16(file.data() + 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = file.data() + 6 + 16 * i;
        EXPECT_EQ(le::u16(e + 4), 1u);   // planes
        EXPECT_EQ(le::u16(e + 6), 32u);  // bits
        const std::size_t length = le::u32(e + 8);
        const std::size_t offset = le::u32(e + 12);
        EXPECT_LE(offset + length, file.size());
        entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, codec::decodePng(file.data() + offset, length)});
    }
    return entries;
}

void expectSolid(const Picture& p, int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    EXPECT_EQ(p.mode, PixelMode::RGBA);
    EXPECT_EQ(p.width, size);
    EXPECT_EQ(p.height, size);
    ASSERT_FALSE(p.data.empty());
    EXPECT_EQ(p.data[0], r);
    EXPECT_EQ(p.data[1], g);
    EXPECT_EQ(p.data[2], b);
    EXPECT_EQ(p.data[3], 255);
}

}  // namespace

TEST(IcoCodec, ReadsTheLargestEntryThenTheDeepest) {
    const Bytes small8 = solidDib(16, 8, 1, 1, 1);
    const Bytes large4 = solidDib(32, 4, 2, 2, 2);
    const Bytes large32 = solidDib(32, 32, 3, 3, 3);
    // 16x16 at 8 bits loses to 32x32 at 4 bits: size is compared before depth.
    expectSolid(decodeIcon(icoBytes({{16, 16, 8, small8}, {32, 32, 4, large4}})), 32, 2, 2, 2);
    // Between the two 32x32 entries, 32 bits beats 4.
    expectSolid(decodeIcon(icoBytes({{32, 32, 4, large4}, {32, 32, 32, large32}, {16, 16, 8, small8}})), 32, 3, 3, 3);
    // No depth in the directory: the entry's own header tells.
    expectSolid(decodeIcon(icoBytes({{32, 32, 0, large32}, {32, 32, 0, large4}})), 32, 3, 3, 3);
    // Size byte 0 stands for 256: that entry wins although its data is small.
    expectSolid(decodeIcon(icoBytes({{32, 32, 32, large32}, {0, 0, 8, small8}})), 16, 1, 1, 1);
}

TEST(IcoCodec, SkipsEntriesOutsideTheFileAndClipsLyingLengths) {
    Bytes file = icoBytes({{16, 16, 8, solidDib(16, 8, 1, 1, 1)}, {48, 48, 32, solidDib(16, 32, 9, 9, 9)}});
    // Bytes 12 and 13 of the second entry are the low half of its offset; 0xFFFF puts it past the
    // file, so that entry is skipped and the 16x16 one is read.
    file[6 + 16 + 12] = 0xFF, file[6 + 16 + 13] = 0xFF;  // second entry's offset far past the end
    expectSolid(decodeIcon(file), 16, 1, 1, 1);

    file = icoBytes({{16, 16, 8, solidDib(16, 8, 1, 1, 1)}});
    // The first entry's length becomes at least 0xFFFFFF; it is clipped to the end of the file and
    // the entry still decodes.
    file[6 + 8] = 0xFF, file[6 + 9] = 0xFF, file[6 + 10] = 0xFF;  // length far past the end
    expectSolid(decodeIcon(file), 16, 1, 1, 1);
}

TEST(IcoCodec, BadFilesRaisePictureError) {
    const Bytes good = icoBytes({{16, 16, 8, solidDib(16, 8, 1, 1, 1)}});
    auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // no entries is a header with type 1 and a count of 0. An offset of 4 points inside the
    // directory, so the only entry is dropped. Byte 4 of the DIB at offset 22 is the low byte of
    // its width, turning 16 into 0. Byte 2 is the type, and 3 is not an icon.
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"no entries", {0, 0, 1, 0, 0, 0}, "no entries"},
        {"directory cut", Bytes(good.begin(), good.begin() + 12), "directory"},
        {"offset into the directory", patched(6 + 12, 4), "no entry"},
        {"damaged entry", patched(22 + 4, 0), "size"},  // DIB width 0
        {"type 3", patched(2, 3), "not an icon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            codec::decodeIco(c.file.data(), c.file.size());
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A cut entry loses its AND mask (all opaque then) or its colours (an error).
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        const bool decoded =
            picture_fixture::expectErrorOrSoundPicture([&] { return codec::decodeIco(good.data(), n); });
        // The 16-row mask takes 4 bytes a row, so the last 64 bytes are mask; a cut before them
        // leaves colours missing and must fail.
        if (n < good.size() - 16 * 4) {
            EXPECT_FALSE(decoded) << "colours cut off, yet read as a picture";
        }
    }
}

TEST(IcoCodec, WritesTheStandardSizesThatFitKeepingTheAspectRatio) {
    // A standard size is kept only when it does not exceed the shorter side; it then sets the
    // longer side and the other side follows the ratio, rounded. So 100x50 stops at 48, since 64
    // exceeds 50, with 48x24, and 20x300 gives 1x16.
    const struct {
        int width;
        int height;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {
        {300, 300, {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}},
        {256, 256, {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}},
        {100, 50, {{16, 8}, {24, 12}, {32, 16}, {48, 24}}},
        {20, 300, {{1, 16}}},
        {16, 16, {{16, 16}}},
        {10, 12, {{10, 12}}},   // below the smallest size: its own size
        {1000, 8, {{256, 2}}},  // ... but never beyond 256
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Picture picture = sample_pictures::patternPicture(PixelMode::RGBA, c.width, c.height);
        const Bytes file = encodePicture(picture, "ICO");
        const std::vector<WrittenEntry> entries = writtenEntries(file);
        ASSERT_EQ(entries.size(), c.sizes.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].width, c.sizes[i].first);
            EXPECT_EQ(entries[i].height, c.sizes[i].second);
            EXPECT_EQ(entries[i].picture.width, c.sizes[i].first);
            EXPECT_EQ(entries[i].picture.height, c.sizes[i].second);
            EXPECT_EQ(entries[i].picture.mode, PixelMode::RGBA);
        }
        // Decoding picks the last, largest entry; its pixels equal the source only when that entry
        // was written unscaled.
        const Picture back = decodePicture(file);
        EXPECT_EQ(back.width, c.sizes.back().first);
        EXPECT_EQ(back.height, c.sizes.back().second);
        if (c.sizes.back() == std::pair{c.width, c.height}) {
            EXPECT_EQ(back.data, picture.data);
        }
    }
}

TEST(IcoCodec, KeepsThePicturesModeInEveryEntry) {
    for (PixelMode m : {PixelMode::Bilevel, PixelMode::L, PixelMode::LA, PixelMode::P, PixelMode::RGB, PixelMode::RGBA,
                        PixelMode::I16}) {
        SCOPED_TRACE(modeName(m));
        // A 10x7 picture is below 16, so it keeps its own size, and a round trip must return the
        // same mode and pixels.
        const Picture small = sample_pictures::patternPicture(m, 10, 7);
        picture_fixture::expectSamePixels(decodePicture(encodePicture(small, "ico")), small);
        const std::vector<WrittenEntry> entries = writtenEntries(encodePicture(sample_pictures::patternPicture(m, 40, 30), "ico"));
        // 40x30 has 30 as its shorter side, so 32 and the larger sizes are left out.
        ASSERT_EQ(entries.size(), 2u);  // 16 and 24
        for (const WrittenEntry& e : entries) EXPECT_EQ(e.picture.mode, m);
    }
    EXPECT_THROW(encodePicture(Picture(20, 20, PixelMode::CMYK), "ico"), PictureError);
}

TEST(IcoCodec, AgreesWithTheCommonLibrary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ours read by PIL: it picks the same (largest) entry with the same pixels.
    const std::string ours = dir.filePath("ours.ico").toStdString();
    savePicture(sample_pictures::patternPicture(PixelMode::RGBA, 150, 100), ours);
    // PIL's, with PNG and with bitmap entries, read by us.
    const Picture source = sample_pictures::patternPicture(PixelMode::RGBA, 48, 40);
    std::vector<pil_bridge::PilWrite> jobs;
    // Five modes times two entry formats make ten files, named by job index; the empty option
    // leaves Pillow's default entry format.
    for (const char* mode : {"RGBA", "RGB", "P", "L", "1"})
        for (const char* format : {"", "bitmap_format='bmp'"})
            jobs.push_back({dir.filePath(QString("pil_%1.ico").arg(jobs.size())).toStdString(), mode, 48, 40,
                            source.data, format});
    pil_bridge::pilWrite(jobs);
    // Our file comes first, so pil[i] for i of 1 and above belongs to jobs[i - 1].
    std::vector<std::string> paths{ours};
    for (const auto& j : jobs) paths.push_back(j.path);
    const auto pil = pil_bridge::pilRead(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i == 0 ? std::string("ours") : jobs[i - 1].mode + " " + jobs[i - 1].saveOptions);
        const Picture p = openPicture(paths[i]);
        EXPECT_EQ(p.width, pil[i].width);
        EXPECT_EQ(p.height, pil[i].height);
        // Our choice of entry must match Pillow's: the same size and the same RGBA pixels.
        EXPECT_EQ(sample_pictures::toRgba(p), pil[i].rgba);
    }
    // 150x100 keeps sizes up to 64, the largest not above 100; at 64 wide, 100 x 64 / 150 = 42.67
    // rows, rounded to 43, which Pillow must report too.
    EXPECT_EQ(pil[0].width, 64);
    EXPECT_EQ(pil[0].height, 43);
}
