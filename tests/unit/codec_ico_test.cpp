/*
 * Checks the ICO decoder through decodePicture and codec::decodeIco on icon files built in memory
 * by icoBytes from directory entries of width, height, depth and DIB bytes. solidDib gives each
 * entry a single colour, so the first decoded pixel shows which entry was chosen. The cases cover
 * choosing the largest entry and then the deepest, skipping entries placed outside the file,
 * clipping overlong lengths, and PictureError for damaged or cut files.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/picture_bytes.h"
#include "support/picture_fixture.h"
#include "tlibrary/codecs.h"

using namespace tlibrary;
using picture_bytes::BitmapSpec;
using picture_bytes::Bytes;
using picture_bytes::IconEntrySpec;
using picture_bytes::icoBytes;

namespace {

// An icon bitmap of one colour: `bits` 4, 8 (palette) or 32, with an empty AND mask.
Bytes solidDib(int size, unsigned bits, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    BitmapSpec s;
    // A DIB inside an icon records twice its height: the colour rows followed by the AND mask
    // rows.
    s.width = size, s.height = 2 * size, s.bits = bits;
    // Rows are padded to whole 4-byte words: 16 pixels at 8 bits give (128 + 31) / 32 * 4 = 16
    // bytes, and a 16-pixel mask row gives (16 + 31) / 32 * 4 = 4.
    const std::size_t colourRow = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
    const std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    if (bits <= 8) {
        // A one-colour palette with all indices zero makes every pixel palette entry 0.
        s.colorsUsed = 1, s.palette = {r, g, b};
        s.pixels.assign(colourRow * size, 0);
    } else {
        for (int i = 0; i < size * size; ++i) s.pixels.insert(s.pixels.end(), {b, g, r, 255});
    }
    // Zero mask bits leave every pixel visible.
    s.pixels.insert(s.pixels.end(), maskRow * size, 0);
    return picture_bytes::dibBytes(s);
}

Picture decodeIcon(const Bytes& file) {
    Picture p = decodePicture(file);
    EXPECT_EQ(p.format, "ico");
    return p;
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
    // A 32-pixel 4-bit entry beats a 16-pixel 8-bit one: size outranks depth.
    expectSolid(decodeIcon(icoBytes({{16, 16, 8, small8}, {32, 32, 4, large4}})), 32, 2, 2, 2);
    expectSolid(decodeIcon(icoBytes({{32, 32, 4, large4}, {32, 32, 32, large32}, {16, 16, 8, small8}})), 32, 3, 3, 3);
    // No depth in the directory: the entry's own header tells.
    expectSolid(decodeIcon(icoBytes({{32, 32, 0, large32}, {32, 32, 0, large4}})), 32, 3, 3, 3);
    // Size byte 0 stands for 256: that entry wins although its data is small.
    expectSolid(decodeIcon(icoBytes({{32, 32, 32, large32}, {0, 0, 8, small8}})), 16, 1, 1, 1);
}

TEST(IcoCodec, SkipsEntriesOutsideTheFileAndClipsLyingLengths) {
    Bytes file = icoBytes({{16, 16, 8, solidDib(16, 8, 1, 1, 1)}, {48, 48, 32, solidDib(16, 32, 9, 9, 9)}});
    // Each 16-byte directory entry follows the 6-byte header, and bytes 12..15 of an entry hold
    // its data offset.
    file[6 + 16 + 12] = 0xFF, file[6 + 16 + 13] = 0xFF;  // second entry's offset far past the end
    expectSolid(decodeIcon(file), 16, 1, 1, 1);

    file = icoBytes({{16, 16, 8, solidDib(16, 8, 1, 1, 1)}});
    // Bytes 8..11 of the first entry hold its data length.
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
    // Each damaged file must raise PictureError whose text names the problem: the patched byte at
    // 22 + 4 lies in the DIB header's width, since the first entry's data starts at 6 + 16.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            codec::decodeIco(c.file.data(), c.file.size());
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Every prefix of a good file, the empty one included, must either decode or raise
    // PictureError; any other exception fails.
    for (std::size_t n = 0; n < good.size(); ++n) {
        try {
            codec::decodeIco(good.data(), n);
        } catch (const PictureError&) {
        }
    }
}
