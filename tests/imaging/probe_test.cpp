// The header probe: it agrees with the decoder on every sound file, gives the
// size of a file whose pixels are damaged, refuses damaged headers, and reads
// only the header of a large file.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "codecs_main_fixtures.h"
#include "imaging/byte_source.h"
#include "imaging/picture.h"
#include "support/format_variants.h"
#include "support/picture_bytes.h"

using namespace imaging;
using format_variants::Variant;
using picture_bytes::Bytes;

namespace {

// Builds the shared variant list once, on first use, in a function-local static, so every test
// reads the same vector and the references that variant() hands out stay valid until the program
// ends.
const std::vector<Variant>& variants() {
    static const std::vector<Variant> all = format_variants::allVariants();
    return all;
}

// A linear search by name. An unknown name throws rather than returning empty bytes, so a misspelt
// or removed sample fails the test loudly instead of passing on nothing.
const Bytes& variant(const std::string& name) {
    for (const Variant& v : variants())
        if (v.name == name) return v.bytes;
    throw std::invalid_argument("no variant " + name);
}

// Only the format name and the two sides are compared, since those are all that a probe reports
// alongside the decoder.
void expectSameInfo(const PictureInfo& probed, const Picture& decoded) {
    EXPECT_EQ(probed.format, decoded.format);
    EXPECT_EQ(probed.width, decoded.width);
    EXPECT_EQ(probed.height, decoded.height);
}

// Every sample is probed twice, from memory and from a copy written to the scratch directory, and
// both results must match a full decode.
TEST(Probe, AgreesWithTheDecoderOnEveryFormatAndVariant) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> formatsSeen;
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.name);
        const Picture decoded = decodePicture(v.bytes);
        EXPECT_EQ(decoded.format, v.format);
        expectSameInfo(probePicture(v.bytes.data(), v.bytes.size()), decoded);
        const QString path = QDir(dir.path()).filePath(QString::fromStdString(v.name));
        ASSERT_TRUE(codectest::writeFile(path, v.bytes));
        expectSameInfo(probePictureFile(path.toStdString()), decoded);
        formatsSeen.push_back(v.format);
    }
    // Guards the loop above: if every sample of a format disappeared from the list, the
    // per-variant checks would still pass, so each of the seven formats must appear at least once.
    for (const char* format : {"jpeg", "png", "bmp", "webp", "ico", "tga", "tiff"})
        EXPECT_NE(std::count(formatsSeen.begin(), formatsSeen.end(), format), 0) << format;
}

// ---- damaged pixels after a sound header -----------------------------------------------

Bytes cut(const Bytes& bytes, std::size_t keep) { return Bytes(bytes.begin(), bytes.begin() + keep); }

// Each case pairs a sound file with a damaged copy: the copy must fail to decode, yet its probe
// must report what the whole file decodes to, because the probe stops at the header.
TEST(Probe, GivesTheSizeOfAFileWhosePixelsAreDamaged) {
    const Bytes jpeg = variant("jpeg_progressive_with_metadata");
    const Bytes png = variant("png_interlaced_rgb");
    const Bytes webp = variant("webp_lossless_alpha");
    const Bytes ico = variant("ico_png_and_bitmaps");
    const Bytes bmp = variant("bmp_os2v2_top_down");
    const Bytes tga = variant("tga_short_map");
    // A 12 x 9 grey TIFF built around a zero-filled strip of 108 bytes; cutting 50 bytes off its
    // end lands inside that strip.
    Bytes strip(12 * 9);
    const Bytes tiff = picture_bytes::greyTiffBytes(12, 9, strip);
    // The last 12 bytes of a PNG are its IEND chunk, so size - 20 sits 8 bytes before IEND, just
    // ahead of the preceding chunk's 4-byte CRC.
    Bytes scrambledPng = png;  // the pixel data's checksum no longer holds
    scrambledPng[scrambledPng.size() - 20] ^= 0x55;

    const struct {
        const char* name;
        Bytes whole;
        Bytes damaged;
    } cases[] = {
        {"jpeg cut in its scans", jpeg, cut(jpeg, jpeg.size() - 200)},
        {"png cut in its data", png, cut(png, png.size() / 2)},
        {"png with scrambled data", png, scrambledPng},
        {"webp cut", webp, cut(webp, webp.size() - 10)},
        {"ico cut in its largest entry", ico, cut(ico, ico.size() - 100)},
        {"bmp cut", bmp, cut(bmp, bmp.size() - 8)},
        {"tga cut", tga, cut(tga, tga.size() - 2)},
        {"tiff cut in its strip", tiff, cut(tiff, tiff.size() - 50)},
    };
    // The whole file is decoded first, so a failure there shows up as a thrown error rather than
    // as a mismatch in expectSameInfo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture whole = decodePicture(c.whole);
        EXPECT_THROW(decodePicture(c.damaged), PictureError);
        expectSameInfo(probePicture(c.damaged.data(), c.damaged.size()), whole);
    }
}

// ---- damaged headers ---------------------------------------------------------------------

std::size_t find(const Bytes& bytes, const Bytes& what) {
    // Throws when the pattern is absent, so that a missing marker cannot turn into an offset
    // computed from end().
    const auto at = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    if (at == bytes.end()) throw std::invalid_argument("pattern not found");
    return static_cast<std::size_t>(at - bytes.begin());
}

// Takes the bytes by value and returns the altered copy, so the calls can be nested as they are
// below. There is no bounds check: at + with.size() must stay within the bytes.
Bytes changed(Bytes bytes, std::size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// A PNG's IHDR field changed, with the checksum made to match again.
Bytes pngHeaderChanged(std::size_t field, const Bytes& with) {
    // PNG layout: an 8-byte signature, the IHDR length at 8, its type at 12 and its 13 data bytes
    // at 16. `field` is therefore an offset into IHDR data: 0 is the width, 8 the bit depth, 9 the
    // colour type and 12 the interlace method.
    Bytes png = changed(variant("png_interlaced_rgb"), 16 + field, with);
    // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12. It is written
    // big-endian at 29, straight after the data.
    const uLong crc = crc32(0, png.data() + 12, 17);
    return changed(png, 29, {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                             static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
}

struct DamagedHeader {
    std::string name;
    Bytes bytes;
};

std::vector<DamagedHeader> damagedHeaders() {
    const Bytes jpeg = variant("jpeg_444_restart_optimised");
    // SOF0 layout from the marker: length at +2, precision at +4, height at +5, width at +7,
    // component count at +9 and the first component's sampling factors at +11. 0x50 asks for a
    // horizontal factor of 5, one more than JPEG allows.
    const std::size_t sof = find(jpeg, {0xFF, 0xC0});
    const Bytes png = variant("png_interlaced_rgb");
    const Bytes bmp = variant("bmp_short_palette");
    const Bytes webp = variant("webp_lossy_alpha");
    const Bytes lossless = variant("webp_lossless_alpha");
    const Bytes ico = variant("ico_png_and_bitmaps");
    Bytes badPngEntry = variant("ico_png_short_palette");
    // 6 header bytes plus one 16-byte directory entry reach a PNG image at 22, and its IHDR width
    // starts 16 bytes further in. Flipping a bit there breaks the IHDR checksum.
    badPngEntry[6 + 16 + 16] ^= 1;  // the entry's IHDR width, checksum left as it was

    // Compression 3 is BI_BITFIELDS. The red mask 0xF00F covers bits 0-3 and 12-15 with a gap
    // between them, so it is not one contiguous run.
    picture_bytes::BitmapSpec crooked;
    crooked.width = 2, crooked.height = 1, crooked.bits = 16, crooked.compression = 3;
    crooked.masks = {0xF00F, 0x07E0, 0x0010}, crooked.pixels = Bytes(4, 0);

    // 65535 x 65535 pixels is about 4.3 billion, yet only 64 pixel bytes are supplied; refusing it
    // depends only on the header.
    picture_bytes::TgaSpec huge;
    huge.width = 65535, huge.height = 65535, huge.pixels = Bytes(64, 0);

    // Offsets used below. BMP: header size at 14, height at 22, bits per pixel at 28, compression
    // at 30 (1 is RLE8). WebP: the first chunk's size at 16, and the VP8 start code 11 bytes after
    // its fourcc. ICO: the count at 4, with each entry's image offset at 18, 34, 50 and 66. TIFF:
    // the first directory's offset at 4. The PNG size case sets both sides to 0x000186A0, which is
    // 100000.
    return {
        {"jpeg zero width", changed(jpeg, sof + 7, {0, 0})},
        {"jpeg frame header of wrong length", changed(jpeg, sof + 3, {static_cast<std::uint8_t>(jpeg[sof + 3] + 1)})},
        {"jpeg with two components", changed(jpeg, sof + 9, {2})},
        {"jpeg bogus sampling", changed(jpeg, sof + 11, {0x50})},
        {"jpeg cut in its frame header", cut(jpeg, sof + 8)},
        {"jpeg cut before its frame header", cut(jpeg, sof - 1)},
        {"jpeg end before the frame", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"jpeg scan before the frame", {0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0}},
        {"jpeg unknown marker", {0xFF, 0xD8, 0xFF, 0x02, 0, 4, 0, 0, 0xFF, 0xC0}},
        {"png header checksum", changed(png, 19, {static_cast<std::uint8_t>(png[19] ^ 1)})},
        {"png bit depth 3", pngHeaderChanged(8, {3})},
        {"png colour type 5", pngHeaderChanged(9, {5})},
        {"png 16-bit palette", pngHeaderChanged(8, {16, 3})},
        {"png interlace 2", pngHeaderChanged(12, {2})},
        {"png zero width", pngHeaderChanged(0, {0, 0, 0, 0})},
        {"png beyond the size limit", pngHeaderChanged(0, {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0})},
        {"png data before the header", changed(png, 12, {'I', 'D', 'A', 'T'})},
        {"png cut in its header", cut(png, 30)},
        {"bmp header size 70", changed(bmp, 14, {70})},
        {"bmp 7 bits", changed(bmp, 28, {7})},
        {"bmp RLE8 at 24 bits", changed(changed(bmp, 28, {24}), 30, {1})},
        {"bmp crooked bit field", picture_bytes::bmpBytes(crooked)},
        {"bmp zero height", changed(bmp, 22, {0, 0, 0, 0})},
        {"bmp cut in its header", cut(bmp, 40)},
        {"webp vp8 signature", changed(webp, find(webp, {'V', 'P', '8', ' '}) + 11, {0})},
        {"webp extended header size", changed(webp, 16, {9})},
        {"webp vp8l version", changed(lossless, 24, {static_cast<std::uint8_t>(lossless[24] | 0x20)})},
        {"webp unknown first chunk", changed(lossless, 12, {'V', 'P', '9', 'L'})},
        {"webp cut in its header", cut(lossless, 22)},
        {"ico without entries", changed(ico, 4, {0, 0})},
        {"ico entries outside the file", changed(changed(changed(changed(ico, 18, {0xFF, 0xFF, 0xFF}), 34, {0xFF, 0xFF, 0xFF}),
                                                 50, {0xFF, 0xFF, 0xFF}), 66, {0xFF, 0xFF, 0xFF})},
        {"ico largest entry's header checksum", badPngEntry},
        {"ico cut in its directory", cut(ico, 40)},
        {"tiff directory outside the file", changed(picture_bytes::greyTiffBytes(4, 4, Bytes(16)), 4, {0, 0, 0, 1})},
        {"tiff without width", picture_bytes::greyTiffBytes(4, 4, Bytes(16), false)},
        {"tga beyond the size limit", picture_bytes::tgaBytes(huge)},
    };
}

// A probe that succeeds, or fails to identify the format, counts as a failure. Only a PictureError
// that carries a non-empty reason passes, meaning the format was recognised and its header was
// refused.
TEST(Probe, RefusesDamagedHeadersAsTheDecoderDoes) {
    for (const DamagedHeader& c : damagedHeaders()) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodePicture(c.bytes), PictureError);
        try {
            const PictureInfo info = probePicture(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "probed as " << info.format << " " << info.width << " x " << info.height;
        } catch (const UnidentifiedPictureError& e) {
            ADD_FAILURE() << "not even identified: " << e.what();
        } catch (const PictureError& e) {
            EXPECT_STRNE(e.what(), "");
        }
    }
}

// A zero-length view of the same bytes must be unidentified too. The file-based error must name
// the path, and a missing file must still raise a PictureError.
TEST(Probe, UnknownBytesAndMissingFiles) {
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!'};
    EXPECT_THROW(probePicture(text.data(), text.size()), UnidentifiedPictureError);
    EXPECT_THROW(probePicture(text.data(), 0), UnidentifiedPictureError);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath("text.png").toStdString();
    ASSERT_TRUE(codectest::writeFile(QString::fromStdString(path), text));
    try {
        probePictureFile(path);
        ADD_FAILURE() << "text probed as a picture";
    } catch (const UnidentifiedPictureError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_THROW(probePictureFile(path + ".missing"), PictureError);
}

// ---- reading only the header ---------------------------------------------------------------

// A huge file: `head` at its start, `tail` at its end, zeros between; counts what is read.
class HugeFile : public ByteSource {
public:
    // Stands in for a file of any size without allocating it: `head` covers the start, `tail` the
    // last bytes, and zeros fill the rest. `head` wins where the two overlap.
    HugeFile(Bytes head, Bytes tail, std::uint64_t size) : head_(std::move(head)), tail_(std::move(tail)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
        // Clamps the read to what lies past `offset` and gives 0 at or beyond the end. With a size
        // of 100 and a 10-byte tail, tailStart is 90, so a read of 10 at offset 95 returns 5
        // bytes, tail[5] to tail[9]. The size must be at least the tail's length, or tailStart
        // wraps.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, offset < size_ ? size_ - offset : 0));
        const std::uint64_t tailStart = size_ - tail_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t at = offset + i;
            out[i] = at < head_.size() ? head_[at] : at >= tailStart ? tail_[at - tailStart] : 0;
        }
        // Counts only bytes actually returned, which is what the read limits in the tests measure.
        bytesRead += n;
        return n;
    }
    std::uint64_t bytesRead = 0;

private:
    Bytes head_, tail_;
    std::uint64_t size_;
};

// A TIFF whose directory sits at the end of `size` bytes.
HugeFile tiffWithDirectoryAtTheEnd(std::uint64_t size) {
    // The small TIFF has its 8-byte header, then the directory, then a 4-byte strip. Dropping the
    // header and the strip leaves just the directory, which is moved to the last bytes of the huge
    // file. Its offset is rewritten into bytes 4-7 low byte first; 3 GiB still fits in those 32
    // bits.
    const Bytes first = picture_bytes::greyTiffBytes(640, 480, Bytes(4));  // directory at 8, strip after it
    const std::size_t directoryLength = first.size() - 8 - 4;
    const std::uint64_t directoryAt = size - directoryLength;
    Bytes head(first.begin(), first.begin() + 8);
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<std::uint8_t>(directoryAt >> (8 * i));
    return HugeFile(head, Bytes(first.begin() + 8, first.end() - 4), size);
}

TEST(Probe, ReadsOnlyTheHeaderOfAHugeFile) {
    // At 3 GiB the file cannot be read whole, and a probe that reads more than 64 KiB of it has
    // gone past the header.
    constexpr std::uint64_t kSize = 3ull << 30;
    constexpr std::uint64_t kMostRead = 64 * 1024;
    for (const char* name : {"jpeg_progressive_with_metadata", "png_interlaced_rgba16", "bmp_v4_alpha",
                             "webp_animated_mixed", "webp_icc_profile", "ico_png_and_bitmaps", "tga_rle_mapped"}) {
        SCOPED_TRACE(name);
        const Bytes& bytes = variant(name);
        // Every byte after the sample is zero, so anything past the real header is filler.
        HugeFile file(bytes, {}, kSize);
        expectSameInfo(probePicture(file), decodePicture(bytes));
        EXPECT_LE(file.bytesRead, kMostRead);
    }

    HugeFile tiff = tiffWithDirectoryAtTheEnd(kSize);
    const PictureInfo info = probePicture(tiff);
    EXPECT_EQ(info.format, "tiff");
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_LE(tiff.bytesRead, kMostRead);

    // A JPEG start followed by nothing but zeros: the search for a marker gives up.
    HugeFile stray({0xFF, 0xD8, 0xFF}, {}, kSize);
    EXPECT_THROW(probePicture(stray), PictureError);
    // The allowance is 16 MiB of marker search on top of the header limit; reading all 3 GiB would
    // fail this.
    EXPECT_LE(stray.bytesRead, (16u << 20) + kMostRead);
}

// Nothing asked for, nothing read: an empty buffer has no storage to copy to.
TEST(ByteSources, ReadOfNothingFromMemoryIsEmpty) {
    const Bytes bytes = {1, 2, 3, 4};
    MemorySource memory(bytes.data(), bytes.size());
    // A window two bytes long starting at byte 1 of the four, so asking for 8 bytes at 0 is
    // clamped to {2, 3}.
    WindowSource window(memory, 1, 2);
    EXPECT_TRUE(memory.bytesAt(2, 0).empty());
    EXPECT_TRUE(window.bytesAt(0, 0).empty());
    EXPECT_EQ(window.bytesAt(0, 8), Bytes({2, 3}));
}

// Writes the low 32 bits of v, low byte first; any higher bits are dropped.
void setLe32(Bytes& bytes, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The orientation metadata after 2 GiB of pixel data: found by the chunks'
// lengths, the pixel data left unread.
TEST(Probe, FindsTheOrientationAfterHugePixelData) {
    // 2147483632 bytes, just under 2 GiB. Because it is even, the WebP chunk needs no pad byte.
    constexpr std::uint64_t kPixelBytes = 0x7FFFFFF0;  // as long as a PNG chunk may be, and even
    constexpr std::uint64_t kMostRead = 64 * 1024;

    const Bytes& png = variant("png_exif_after_data_orientation_5");
    // Both offsets point at the chunk's 4-byte length, which comes before its type.
    const std::size_t idat = find(png, {'I', 'D', 'A', 'T'}) - 4;
    const std::size_t exif = find(png, {'e', 'X', 'I', 'f'}) - 4;
    Bytes pngHead(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(idat + 8));
    // The PNG chunk length is big-endian. The head ends with IDAT's length and type, and its real
    // data is replaced by the zero filler.
    for (int i = 0; i < 4; ++i) pngHead[idat + i] = static_cast<std::uint8_t>(kPixelBytes >> (24 - 8 * i));
    const Bytes pngTail(png.begin() + static_cast<std::ptrdiff_t>(exif), png.end());
    // Head, then kPixelBytes of filler data, then IDAT's 4-byte CRC, then everything from the eXIf
    // chunk to the end. Any chunks that lay between IDAT and eXIf are gone.
    HugeFile hugePng(pngHead, pngTail, pngHead.size() + kPixelBytes + 4 + pngTail.size());

    const Bytes& webp = variant("webp_exif_orientation_7");
    // The VP8X chunk, 8 header bytes plus 10 of data from offset 12, ends at 30. The VP8L size
    // field is therefore at 34 and its bitstream starts at 38.
    ASSERT_EQ(std::string(webp.begin() + 30, webp.begin() + 34), "VP8L");
    const std::size_t webpExif = find(webp, {'E', 'X', 'I', 'F'});
    Bytes webpHead(webp.begin(), webp.begin() + 38 + 10);  // the bitstream's header
    const Bytes webpTail(webp.begin() + static_cast<std::ptrdiff_t>(webpExif), webp.end());
    const std::uint64_t webpSize = 38 + kPixelBytes + webpTail.size();
    // The RIFF size counts everything after its first 8 bytes.
    setLe32(webpHead, 4, webpSize - 8);
    setLe32(webpHead, 34, kPixelBytes);
    HugeFile hugeWebp(webpHead, webpTail, webpSize);

    // Orientations 5 and 7 both swap the sides, so the upright decode must be portrait.
    for (auto [file, bytes] : {std::pair<HugeFile*, const Bytes*>{&hugePng, &png}, {&hugeWebp, &webp}}) {
        const Picture upright = decodePicture(*bytes);
        SCOPED_TRACE(upright.format);
        EXPECT_LT(upright.width, upright.height);  // both are landscape as stored
        expectSameInfo(probePicture(*file), upright);
        EXPECT_LE(file->bytesRead, kMostRead);
    }
}

// ---- palettes ------------------------------------------------------------------------------------

TEST(PaletteInvariant, IndicesPastThePaletteReadAsOpaqueBlack) {
    const struct {
        const char* format;
        Bytes bytes;
    } cases[] = {
        {"png", format_variants::pngWithShortPalette()},
        {"bmp", format_variants::bmpWithShortPalette()},
        {"tga", format_variants::tgaWithShortMap()},
        {"ico", format_variants::icoWithShortPalettePng()},
    };
    // The first three RGB entries of the short palette, padded with zeros to six entries, so
    // indices 3 to 5 must come out black.
    Bytes expected(format_variants::kShortPalette, format_variants::kShortPalette + 9);
    expected.resize(6 * 3, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const Picture p = decodePicture(c.bytes);
        EXPECT_EQ(p.format, c.format);
        ASSERT_STREQ(modeName(p.mode), "P");
        EXPECT_EQ(p.data, Bytes({0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(p.palette, expected);
        // The padding adds no transparency: the picture must report no alpha.
        EXPECT_FALSE(p.hasAlpha());
        // Every writer takes the picture as it is.
        for (const char* format : {"png", "bmp", "tga", "tiff", "webp"}) EXPECT_NO_THROW(encodePicture(p, format)) << format;
    }
}

}  // namespace
