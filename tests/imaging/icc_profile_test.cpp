// Colour profiles in JPEG (APP2 markers), PNG (iCCP) and WEBP (ICCP): kept
// through our own round trips, read from files Pillow writes, read back by
// Pillow, left out where they do not describe the written samples, and
// damaged ones dropped without losing the picture.
#include <zlib.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <QDir>
#include <QTemporaryDir>
#include <sstream>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"
#include "support/libjpeg_writer.h"

using namespace imaging;
using namespace codectest;

namespace {

// A profile header naming `space` ("RGB ", "GRAY", "CMYK"), then filler bytes.
Bytes fakeProfile(const char* space, std::size_t size) {
    // Builds the header fields an ICC profile carries at fixed offsets: big-endian total size at
    // 0, colour space at 16 and the "acsp" signature at 36, so `size` must be at least 40; the
    // rest is position-dependent filler, so a reordered or truncated copy compares unequal.
    Bytes p(size);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
    // Big-endian: for size 3000 (0x00000BB8) the first four bytes become 00 00 0B B8.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    std::memcpy(p.data() + 16, space, 4);
    std::memcpy(p.data() + 36, "acsp", 4);
    return p;
}

// Searches the whole encoded file for the tag bytes, so it reports whether the encoder wrote a
// profile marker or chunk anywhere, not where.
bool contains(const Bytes& bytes, const std::string& tag) {
    return std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) != bytes.end();
}

// JPEG profiles start with the APP2 identifier "ICC_PROFILE", PNG uses the iCCP chunk type and
// WEBP the ICCP chunk; any other format name falls to "ICCP".
const char* tagOf(const std::string& format) {
    return format == "jpeg" ? "ICC_PROFILE" : format == "png" ? "iCCP" : "ICCP";
}

// Each row checks that the tag is written exactly when kept, that the decoder returns the
// identical profile or an empty one, and that the picture itself still decodes; mismatched colour
// spaces and WEBP's RGB-only output must drop the profile.
TEST(IccProfile, KeptWhereItDescribesTheWrittenSamples) {
    const struct {
        const char* format;
        PixelMode mode;
        const char* space;
        std::size_t size;
        bool kept;
    } cases[] = {
        {"jpeg", PixelMode::RGB, "RGB ", 3000, true},
        {"jpeg", PixelMode::RGB, "RGB ", 200000, true},  // four APP2 markers
        {"jpeg", PixelMode::L, "GRAY", 500, true},
        {"jpeg", PixelMode::Bilevel, "GRAY", 500, true},
        {"jpeg", PixelMode::CMYK, "CMYK", 4000, true},
        {"jpeg", PixelMode::RGB, "CMYK", 4000, false},
        {"png", PixelMode::RGBA, "RGB ", 200000, true},
        {"png", PixelMode::P, "RGB ", 3000, true},
        {"png", PixelMode::LA, "GRAY", 500, true},
        {"png", PixelMode::L, "RGB ", 3000, false},
        {"webp", PixelMode::RGB, "RGB ", 3000, true},
        {"webp", PixelMode::RGBA, "RGB ", 200000, true},
        {"webp", PixelMode::CMYK, "CMYK", 4000, false},  // written as RGB
        {"webp", PixelMode::L, "GRAY", 500, false},       // written as RGB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + modeName(c.mode) + " " + c.space + " " + std::to_string(c.size));
        Picture picture = makePicture(c.mode, 40, 30);
        picture.iccProfile = fakeProfile(c.space, c.size);
        const Bytes encoded = encodePicture(picture, c.format);
        EXPECT_EQ(contains(encoded, tagOf(c.format)), c.kept);
        const Picture decoded = decodePicture(encoded);
        // A dropped profile must come back as empty Bytes, not as a partial or altered copy.
        EXPECT_EQ(decoded.iccProfile, c.kept ? picture.iccProfile : Bytes());
        EXPECT_EQ(decoded.width, 40);
    }
}

TEST(IccProfile, NoneWrittenWithoutOne) {
    for (const char* format : {"jpeg", "png", "webp"}) {
        SCOPED_TRACE(format);
        const Bytes encoded = encodePicture(makePicture(PixelMode::RGB, 20, 10), format);
        EXPECT_FALSE(contains(encoded, tagOf(format)));
        EXPECT_TRUE(decodePicture(encoded).iccProfile.empty());
    }
}

TEST(IccProfile, KeptThroughResizing) {
    Picture picture = makePicture(PixelMode::RGB, 40, 30);
    picture.iccProfile = fakeProfile("RGB ", 700);
    // Resampling changes the samples but not their colour space, so the profile carries over
    // unchanged.
    EXPECT_EQ(resizeLanczos(picture, 20, 15).iccProfile, picture.iccProfile);
}

TEST(IccProfile, TooLargeForJpegIsAnError) {
    Picture picture = makePicture(PixelMode::RGB, 16, 16);
    // A JPEG APP2 marker holds at most 65519 profile bytes and its one-byte sequence number allows
    // 255 markers, so 255 * 65519 + 1 = 16707346 bytes is one more than JPEG can carry.
    picture.iccProfile = fakeProfile("RGB ", 255 * 65519 + 1);
    EXPECT_THROW(encodePicture(picture, "jpeg"), PictureError);
}

// ---- JPEG markers in any order, and broken sets ------------------------------------

struct Part {
    // The one-based position and the total marker count written into each APP2 marker, followed by
    // that marker's share of the profile.
    int sequence;
    int count;
    Bytes data;
};

// A small grey JPEG with the given APP2 profile markers, written by libjpeg.
Bytes jpegWithMarkers(const std::vector<Part>& parts) {
    testsupport::LibjpegJob job;
    job.height = 8;
    job.samples.assign(16, 128);
    // Runs inside libjpegFile while the job is being written, so capturing `parts` by reference is
    // valid for the whole call.
    job.writeMarkers = [&parts](jpeg_compress_struct& c) {
        for (const Part& p : parts) {
            // Twelve bytes: the identifier together with its terminating NUL, as JPEG ICC markers
            // begin.
            Bytes marker(reinterpret_cast<const std::uint8_t*>("ICC_PROFILE"), reinterpret_cast<const std::uint8_t*>("ICC_PROFILE") + 12);
            marker.push_back(static_cast<std::uint8_t>(p.sequence));
            marker.push_back(static_cast<std::uint8_t>(p.count));
            marker.insert(marker.end(), p.data.begin(), p.data.end());
            // Markers go out in the order of `parts`, which lets the shuffled and broken cases put
            // sequence numbers out of order.
            jpeg_write_marker(&c, JPEG_APP0 + 2, marker.data(), static_cast<unsigned int>(marker.size()));
        }
    };
    return testsupport::libjpegFile(job);
}

// The decoder must join parts by sequence number and accept the set only if every number from 1 to
// count appears once with the same count; any other set yields no profile.
TEST(IccProfile, JpegPartsAreJoinedInSequenceOrderAndCheckedWhole) {
    const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6};
    const struct {
        const char* name;
        std::vector<Part> parts;
        Bytes expected;
    } cases[] = {
        {"in order", {{1, 3, a}, {2, 3, b}, {3, 3, c}}, {1, 2, 3, 4, 5, 6}},
        {"shuffled", {{3, 3, c}, {1, 3, a}, {2, 3, b}}, {1, 2, 3, 4, 5, 6}},
        {"single", {{1, 1, b}}, b},
        {"part missing", {{1, 3, a}, {3, 3, c}}, {}},
        {"part twice", {{1, 2, a}, {1, 2, a}, {2, 2, b}}, {}},
        {"counts disagree", {{1, 2, a}, {2, 3, b}}, {}},
        {"sequence zero", {{0, 2, a}, {1, 2, b}}, {}},
        {"count zero", {{1, 0, a}}, {}},
        {"sequence beyond count", {{1, 2, a}, {3, 2, b}}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes jpeg = jpegWithMarkers(k.parts);
        const Picture decoded = decodePicture(jpeg);
        EXPECT_EQ(decoded.iccProfile, k.expected);
        // A bad profile set must not stop the pixels from decoding.
        EXPECT_EQ(decoded.width, 16);  // the picture is read either way
    }
}

// ---- damaged PNG profiles ---------------------------------------------------------

// `png` with a chunk inserted right after IHDR.
Bytes withChunkAfterHeader(const Bytes& png, const char* type, const Bytes& data) {
    // PNG chunk layout: big-endian data length, four-byte type, data, then a CRC computed over
    // type and data only, hence skipping the first four bytes.
    Bytes chunk;
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(data.size() >> (24 - 8 * i)));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    // 33 bytes are the 8-byte PNG signature plus the IHDR chunk (4 length + 4 type + 13 data + 4
    // CRC = 25).
    Bytes out(png.begin(), png.begin() + 33);  // signature and IHDR
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// iCCP data is a NUL-terminated profile name, a compression-method byte of 0 and a zlib stream;
// `keep` truncates that stream, and an empty name leaves just the NUL.
Bytes iccpData(const char* name, const Bytes& profile, std::size_t keep = SIZE_MAX) {
    Bytes data(name, name + std::strlen(name) + 1);
    data.push_back(0);
    uLongf size = compressBound(static_cast<uLong>(profile.size()));
    Bytes deflated(size);
    compress2(deflated.data(), &size, profile.data(), static_cast<uLong>(profile.size()), 9);
    // With the default SIZE_MAX the whole stream stays; a `keep` of 40 cuts it mid-stream so
    // inflating fails.
    deflated.resize(std::min<std::size_t>(size, keep));
    data.insert(data.end(), deflated.begin(), deflated.end());
    return data;
}

// A chunk of 16 MiB + 1 zeros compresses to a small chunk yet must be refused once inflating
// passes 16 MiB, and every bad case must still yield the same pixels as the plain file.
TEST(IccProfile, PngProfileThatIsDamagedOrTooLargeIsDropped) {
    const Picture picture = makePicture(PixelMode::RGB, 24, 16);
    const Bytes plain = encodePicture(picture, "png");
    const Bytes profile = fakeProfile("RGB ", 5000);
    Bytes garbled = iccpData("x", profile);
    // Starting at 6 leaves the name, method byte and zlib header of the "x" chunk intact, so the
    // damage lands in the deflate data itself.
    for (std::size_t i = 6; i < garbled.size(); i += 3) garbled[i] ^= 0x5A;
    const struct {
        const char* name;
        Bytes chunk;
        Bytes expected;
    } cases[] = {
        {"sound", iccpData("sRGB", profile), profile},
        {"cut short", iccpData("sRGB", profile, 40), {}},
        {"garbled", garbled, {}},
        {"no name", iccpData("", profile), {}},
        {"inflates beyond 16 MiB", iccpData("big", Bytes((16u << 20) + 1, 0)), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture decoded = decodePicture(withChunkAfterHeader(plain, "iCCP", c.chunk));
        EXPECT_EQ(decoded.iccProfile, c.expected);
        EXPECT_EQ(decoded.data, picture.data);
    }
}

// ---- Pillow ------------------------------------------------------------------------

// "write DIR": Pillow saves pil.jpg, pil.png and pil.webp with DIR/profile.icc.
// "read DIR NAME...": prints each name and whether Pillow finds that profile.
const char* kPillowIccScript = R"PY(
import os, sys
from PIL import Image
d = sys.argv[2]
profile = open(os.path.join(d, "profile.icc"), "rb").read()
if sys.argv[1] == "write":
    im = Image.frombytes("RGB", (48, 32), bytes((x * 5 + y * 3 + c * 40) % 256
                                                for y in range(32) for x in range(48) for c in range(3)))
    for name in ("pil.jpg", "pil.png", "pil.webp"):
        im.save(os.path.join(d, name), icc_profile=profile)
else:
    for name in sys.argv[3:]:
        print(name, Image.open(os.path.join(d, name)).info.get("icc_profile") == profile)
)PY";

// Runs both directions: we read the three files Pillow writes, then Pillow reads the three we
// write, comparing the profile byte for byte each time.
TEST(IccProfile, PillowAndWeReadEachOthersProfiles) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    // 150000 bytes need three APP2 markers (150000 / 65519 rounds up to 3), so the split and join
    // are exercised.
    const Bytes profile = fakeProfile("RGB ", 150000);  // three JPEG markers
    ASSERT_TRUE(writeFile(dir.filePath("profile.icc"), profile));

    ASSERT_TRUE(runPython(kPillowIccScript, {QStringLiteral("write"), temp.path()}));
    for (const char* name : {"pil.jpg", "pil.png", "pil.webp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openPicture(dir.filePath(name).toStdString()).iccProfile, profile);
    }

    Picture picture = makePicture(PixelMode::RGB, 48, 32);
    picture.iccProfile = profile;
    // "read" mode takes the directory followed by the file names, which the loop below appends.
    QStringList ours{QStringLiteral("read"), temp.path()};
    for (const char* format : {"jpeg", "png", "webp"}) {
        const QString name = QStringLiteral("ours.") + format;
        ASSERT_TRUE(writeFile(dir.filePath(name), encodePicture(picture, format)));
        ours << name;
    }
    QByteArray output;
    ASSERT_TRUE(runPython(kPillowIccScript, ours, &output));
    // The script prints one line per name in argument order, so any profile Pillow cannot find
    // shows as False in its place.
    EXPECT_EQ(output.toStdString(), "ours.jpeg True\nours.png True\nours.webp True\n");
}

}  // namespace
