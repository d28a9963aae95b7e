// JPEG specifics: quality and chroma defaults, Adobe CMYK, truncation.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"
#include "support/libjpeg_writer.h"

using namespace imaging;
using namespace codectest;

namespace {

// The first frame (SOF) segment's marker and each component's sampling byte, horizontal factor in
// the high nibble.
struct FrameHeader {
    int marker = 0;             // 0xC0 baseline, 0xC2 progressive, ...
    std::vector<int> sampling;  // per component, 0xHV
};

// Walks the marker segments after the 2-byte SOI. Each segment is 0xFF, a marker, and a big-endian
// length that counts itself, so the next one starts at i + 2 + length. A non-0xFF byte ends the
// walk with marker 0.
FrameHeader frameHeader(const Bytes& jpeg) {
    FrameHeader h;
    for (std::size_t i = 2; i + 4 < jpeg.size();) {
        if (jpeg[i] != 0xFF) return h;
        const int marker = jpeg[i + 1];
        const std::size_t length = (jpeg[i + 2] << 8) | jpeg[i + 3];
        // C0 to CF are frame markers except C4, C8 and CC. Within the segment, the component count
        // is at i + 9 and each component takes 3 bytes, its sampling byte second.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            h.marker = marker;
            const int components = jpeg[i + 9];
            for (int c = 0; c < components; ++c) h.sampling.push_back(jpeg[i + 11 + 3 * c]);
            return h;
        }
        i += 2 + length;
    }
    return h;
}

// Looks for an APP14 segment of length 14 whose payload starts with "Adobe".
bool hasAdobeMarker(const Bytes& jpeg) {
    const std::uint8_t tag[] = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e'};
    return std::search(jpeg.begin(), jpeg.end(), std::begin(tag), std::end(tag)) != jpeg.end();
}

// No quality gives the same bytes as 75, 0 is raised to 1 and 500 lowered to 100, and lower
// quality gives a smaller file.
TEST(JpegCodec, QualityDefaultsToSeventyFiveAndIsClamped) {
    const Picture picture = makePicture(PixelMode::RGB, 64, 48);
    const Bytes byDefault = encodePicture(picture, "jpeg", std::nullopt);
    EXPECT_EQ(byDefault, encodePicture(picture, "jpeg", 75));
    EXPECT_EQ(encodePicture(picture, "jpeg", 0), encodePicture(picture, "jpeg", 1));
    EXPECT_EQ(encodePicture(picture, "jpeg", 500), encodePicture(picture, "jpeg", 100));
    EXPECT_LT(encodePicture(picture, "jpeg", 30).size(), byDefault.size());
    EXPECT_GT(encodePicture(picture, "jpeg", 95).size(), byDefault.size());
}

// With or without a quality, the output is a baseline frame (C0): luma sampled 2 x 2 (0x22) and
// both chroma bands 1 x 1 (0x11), a quarter of the chroma samples.
TEST(JpegCodec, WritesBaselineWithQuarterChromaWithOrWithoutQuality) {
    const Picture picture = makePicture(PixelMode::RGB, 40, 24);
    for (const std::optional<int> quality : {std::optional<int>(), std::optional<int>(10), std::optional<int>(100)}) {
        SCOPED_TRACE(quality.value_or(-1));
        const FrameHeader h = frameHeader(encodePicture(picture, "jpeg", quality));
        EXPECT_EQ(h.marker, 0xC0);
        EXPECT_EQ(h.sampling, (std::vector<int>{0x22, 0x11, 0x11}));
    }
}

TEST(JpegCodec, BilevelIsWrittenAsGrey) {
    const Picture bilevel = makePicture(PixelMode::Bilevel, 48, 32);  // 8 x 8 blocks, on the DCT grid
    const Bytes jpeg = encodePicture(bilevel, "jpeg", std::nullopt);
    Picture decoded = codec::decodeJpeg(jpeg.data(), jpeg.size());
    expectSameShape(decoded, PixelMode::L, 48, 32);
    // Thresholding at 128 removes compression noise, so the grey samples can be compared with the
    // 0/255 original exactly.
    for (auto& v : decoded.data) v = v >= 128 ? 255 : 0;
    EXPECT_EQ(decoded.data, bilevel.data);
}

// A flat CMYK JPEG written by libjpeg itself, storing `stored` per pixel.
Bytes cmykJpeg(bool adobeMarker, const std::uint8_t stored[4]) {
    // libjpeg writes 4 components as CMYK, the stored values repeating in component order.
    testsupport::LibjpegJob job;
    job.components = 4;
    job.colorSpace = JCS_CMYK;
    job.samples.resize(16 * 4);
    for (std::size_t i = 0; i < job.samples.size(); ++i) job.samples[i] = stored[i % 4];
    // Quality 95 keeps the flat values close, and the flag decides whether libjpeg writes the
    // Adobe marker.
    job.configure = [adobeMarker](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 95, TRUE);
        c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    };
    return testsupport::libjpegFile(job);
}

// With the marker, libjpeg stores each value inverted (255 - 10 = 245, and so on), and the decoder
// must invert it back. Without it, the ink values are stored as they are; both must decode to the
// ink values within 1.
TEST(JpegCodec, AdobeCmykIsStoredInvertedAndReadAsInk) {
    const std::uint8_t ink[4] = {10, 90, 170, 240};
    const std::uint8_t inverted[4] = {245, 165, 85, 15};
    const struct {
        bool adobe;
        const std::uint8_t* stored;
    } cases[] = {{true, inverted}, {false, ink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adobe);
        const Bytes jpeg = cmykJpeg(c.adobe, c.stored);
        ASSERT_EQ(hasAdobeMarker(jpeg), c.adobe);
        const Picture decoded = codec::decodeJpeg(jpeg.data(), jpeg.size());
        expectSameShape(decoded, PixelMode::CMYK, 16, 16);
        EXPECT_LE(difference(decoded, flatPicture(PixelMode::CMYK, 16, 16, {ink, ink + 4})).max, 1);  // measured: 0
    }
    // Ours carry the marker, so other readers invert them back too.
    EXPECT_TRUE(hasAdobeMarker(encodePicture(makePicture(PixelMode::CMYK, 8, 8), "jpeg", std::nullopt)));
}

// A file cut to 70% must fail with a message naming truncation. Two bytes of SOI followed by 100
// bytes of 0x42 hold no valid marker and must also throw.
TEST(JpegCodec, TruncatedOrGarbledDataIsAnError) {
    const Bytes good = encodePicture(makePicture(PixelMode::RGB, 64, 48), "jpeg", std::nullopt);
    try {
        codec::decodeJpeg(good.data(), good.size() * 7 / 10);
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
    Bytes garbled(good.begin(), good.begin() + 2);
    garbled.insert(garbled.end(), 100, 0x42);
    EXPECT_THROW(codec::decodeJpeg(garbled.data(), garbled.size()), PictureError);
}

}  // namespace
