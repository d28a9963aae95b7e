// One local conversion: size rules, quality, target paths, bad sources, and
// what the caller's record holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/conversion_fixtures.h"
#include "support/libjpeg_writer.h"
#include "support/picture_bytes.h"
#include "tlibrary/imageconvert.h"
#include "imaging/picture.h"

using namespace tlibrary;
using namespace imaging;
using testsupport::localParams;
using testsupport::patternPicture;
using testsupport::readBytes;
using testsupport::ScratchDir;
using testsupport::writeBytes;

namespace {

const std::int64_t kAbsent = -999999;  // table marker: leave the key out

struct ResizeCase {
    const char* name;
    int srcW, srcH;
    RecordValue rule;  // as the record holds it: only a number equal to 0 or 1 picks a side
    std::int64_t sizeW, sizeH;
    int expectW, expectH;  // 0: the conversion fails with 300
};

const ResizeCase kResizeCases[] = {
    {"width_rules_truncated_height", 100, 100, 0, 29, 999, 29, 28},
    {"width_rules_size_h_unused", 400, 300, 0, 100, 1, 100, 75},
    {"width_rules_enlarges", 20, 10, 0, 60, 0, 60, 30},
    {"height_rules", 800, 600, 1, 1, 300, 400, 300},
    {"rule_2_exact", 80, 60, 2, 13, 47, 13, 47},
    {"other_rule_exact", 80, 60, 5, 50, 10, 50, 10},
    {"computed_height_zero", 1000, 1, 0, 10, 50, 0, 0},
    {"computed_width_negative", 80, 60, 1, 10, -5, 0, 0},
    {"given_width_zero", 80, 60, 2, 0, 10, 0, 0},
    {"size_w_absent_under_rule_1", 80, 60, 1, kAbsent, 30, 0, 0},
    {"size_h_absent_under_rule_0", 80, 60, 0, 40, kAbsent, 0, 0},
    {"size_ratio_absent", 80, 60, kAbsent, 40, 30, 0, 0},
    // A rule is compared, not truncated: 0.5 and the text "0" are neither 0 nor 1.
    {"rule_half_is_exact", 80, 60, 0.5, 50, 10, 50, 10},
    {"rule_text_zero_is_exact", 80, 60, std::string("0"), 50, 10, 50, 10},
    {"rule_real_one", 800, 600, 1.0, 1, 300, 400, 300},
    {"rule_true_is_one", 800, 600, true, 1, 300, 400, 300},
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeRule : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeRule, GivesTheComputedSizeOrFails) {
    const ResizeCase& c = GetParam();
    ScratchDir dir;
    const std::string src = dir.path("src.png"), tar = dir.path("out.png");
    writeBytes(src, encodePicture(patternPicture(c.srcW, c.srcH, PixelMode::RGB), "png"));

    ConvertParams params = localParams(src, tar);
    params.set("isresize", true);
    if (c.rule != RecordValue(kAbsent)) params.set("size_ratio", c.rule);
    if (c.sizeW != kAbsent) params.set("size_w", c.sizeW);
    if (c.sizeH != kAbsent) params.set("size_h", c.sizeH);

    const ConvertOutcome out = ImageConvert("").convert(params);
    EXPECT_EQ(params.getString("srcformat"), "png");
    if (c.expectW == 0) {
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, 300);
        EXPECT_TRUE(out.err && !out.err->empty());
        EXPECT_FALSE(std::filesystem::exists(tar));
        return;
    }
    ASSERT_TRUE(out.ok) << out.err.value_or("");
    EXPECT_EQ(out.code, 0);
    EXPECT_FALSE(out.err.has_value());
    const Picture result = openPicture(tar);
    EXPECT_EQ(result.width, c.expectW);
    EXPECT_EQ(result.height, c.expectH);
}

INSTANTIATE_TEST_SUITE_P(ImageConvert, ResizeRule, ::testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without `isresize` (or with it false) the size keys are not even read.
TEST(ImageConvert, NoResizeKeepsSizeAndPixelsWithoutReadingSizeKeys) {
    ScratchDir dir;
    const Picture source = patternPicture(37, 21, PixelMode::RGB);
    const std::string src = dir.path("src.png");
    writeBytes(src, encodePicture(source, "png"));

    for (const bool withFlag : {false, true}) {
        SCOPED_TRACE(withFlag ? "isresize false" : "isresize absent");
        const std::string tar = dir.path(withFlag ? "a.png" : "b.png");
        ConvertParams params = localParams(src, tar);
        params.set("size_w", std::string("not a number"));
        params.set("size_ratio", std::string("not a number"));
        if (withFlag) params.set("isresize", false);
        const ConvertOutcome out = ImageConvert("").convert(params);
        ASSERT_TRUE(out.ok) << out.err.value_or("");
        const Picture result = openPicture(tar);
        EXPECT_EQ(result.width, 37);
        EXPECT_EQ(result.height, 21);
        EXPECT_EQ(result.mode, PixelMode::RGB);
        EXPECT_EQ(result.data, source.data);
    }
}

// Quality reaches the lossy encoders; absent means the format's default, and
// formats without a quality setting ignore it.
TEST(ImageConvert, QualityPresentOrAbsent) {
    ScratchDir dir;
    const std::string src = dir.path("src.png");
    writeBytes(src, encodePicture(patternPicture(64, 48, PixelMode::RGB), "png"));

    auto convertWith = [&](const std::string& name, std::int64_t quality) {
        ConvertParams params = localParams(src, dir.path(name));
        if (quality != kAbsent) params.set("quality", quality);
        const ConvertOutcome out = ImageConvert("").convert(params);
        EXPECT_TRUE(out.ok) << name << ": " << out.err.value_or("");
        return readBytes(dir.path(name));
    };
    struct Row { const char* ext; int defaultQuality; };
    for (const Row row : {Row{"jpg", 75}, Row{"webp", 80}}) {
        SCOPED_TRACE(row.ext);
        const std::string ext = row.ext;
        const auto low = convertWith("q10." + ext, 10);
        const auto none = convertWith("none." + ext, kAbsent);
        const auto dflt = convertWith("default." + ext, row.defaultQuality);
        const auto high = convertWith("q95." + ext, 95);
        EXPECT_LT(low.size(), none.size());
        EXPECT_LT(none.size(), high.size());
        EXPECT_EQ(none, dflt);
    }
    EXPECT_EQ(convertWith("q10.png", 10), convertWith("none.png", kAbsent));
}

TEST(ImageConvert, ExtensionMatchedWithoutRegardToCase) {
    ScratchDir dir;
    const std::string src = dir.path("src.png");
    writeBytes(src, encodePicture(patternPicture(16, 8, PixelMode::RGB), "png"));
    for (const auto& [name, format] : std::vector<std::pair<std::string, std::string>>{
             {"OUT.JPG", "jpeg"}, {"out.Png", "png"}, {"out.TIFF", "tiff"}}) {
        ConvertParams params = localParams(src, dir.path(name));
        ASSERT_TRUE(ImageConvert("").convert(params).ok) << name;
        EXPECT_EQ(openPicture(dir.path(name)).format, format) << name;
    }
}

// The source's format comes from its content; the record gets it in lower
// case whatever the caller put there.
TEST(ImageConvert, SourceFormatDetectedFromContent) {
    ScratchDir dir;
    const std::string src = dir.path("really_jpeg.png"), tar = dir.path("out.bmp");
    writeBytes(src, encodePicture(patternPicture(30, 20, PixelMode::RGB), "jpeg"));
    ConvertParams params = localParams(src, tar);
    params.set("srcformat", std::string("PNG"));
    const ConvertOutcome out = ImageConvert("").convert(params);
    ASSERT_TRUE(out.ok) << out.err.value_or("");
    EXPECT_EQ(params.getString("srcformat"), "jpeg");
    EXPECT_EQ(openPicture(tar).format, "bmp");
}

// A save refused before anything is written (a mode the format cannot
// store) leaves no file behind, keeps an existing target as it was, and the
// record still tells the detected source format. Saves whose write itself
// fails are in failed_write_test.cpp.
TEST(ImageConvert, FailedSaveLeavesExistingTargetAndNoLeftovers) {
    ScratchDir dir;
    const std::string src = dir.path("alpha.png"), tar = dir.path("keep.jpg");
    writeBytes(src, encodePicture(patternPicture(20, 20, PixelMode::RGBA), "png"));
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    writeBytes(tar, old);

    ConvertParams params = localParams(src, tar);
    const ConvertOutcome out = ImageConvert("").convert(params);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 300);
    EXPECT_EQ(params.getString("srcformat"), "png");
    EXPECT_EQ(readBytes(tar), old);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"alpha.png", "keep.jpg"}));

    // A successful conversion replaces the file of that name.
    const std::string png = dir.path("keep.png");
    writeBytes(png, old);
    ConvertParams replace = localParams(src, png);
    ASSERT_TRUE(ImageConvert("").convert(replace).ok);
    EXPECT_EQ(openPicture(png).mode, PixelMode::RGBA);
}

TEST(ImageConvert, TargetPathsThatCannotBeWritten) {
    ScratchDir dir;
    const std::string src = dir.path("src.png");
    writeBytes(src, encodePicture(patternPicture(12, 12, PixelMode::RGB), "png"));
    std::filesystem::create_directory(dir.path("sub.png"));

    // A name that is only an extension has none: no hidden ".png" is written.
    for (const std::string name :
         {"noext", "trailingdot.", "out.gif", "out.xyz", "missing/out.png", "sub.png", ".png", "..png"}) {
        SCOPED_TRACE(name);
        ConvertParams params = localParams(src, dir.path(name));
        const ConvertOutcome out = ImageConvert("").convert(params);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, 300);
        EXPECT_TRUE(out.err && !out.err->empty());
        EXPECT_EQ(params.getString("srcformat"), "png");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"src.png", "sub.png"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("sub.png")));
}

// CRC-32 of PNG chunks, to forge a header that passes the checksum.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A real PNG whose header claims 100000 x 100000 pixels.
std::vector<std::uint8_t> pngBomb() {
    std::vector<std::uint8_t> png = encodePicture(patternPicture(8, 8, PixelMode::RGB), "png");
    putBigEndian(png, 16, 100000);  // IHDR width, after signature, length and type
    putBigEndian(png, 20, 100000);
    putBigEndian(png, 29, crc32(png.data() + 12, 17));  // over type and data
    return png;
}

// A BMP header claiming 100000 x 100000 pixels at 24 bits, without pixel data.
std::vector<std::uint8_t> bmpBomb() {
    picture_bytes::BitmapSpec spec;
    spec.width = 100000;
    spec.height = 100000;
    return picture_bytes::bmpBytes(spec);
}

// Sources without a sound picture header: nothing is opened, so the record's
// `srcformat` stays as it was, and no target appears.
TEST(ImageConvert, BadSourcesFailWithoutTarget) {
    ScratchDir dir;
    const std::vector<std::uint8_t> png = encodePicture(patternPicture(40, 30, PixelMode::RGB), "png");
    std::vector<std::uint8_t> lyingPng(png.begin(), png.begin() + 8);
    for (int i = 0; i < 200; ++i) lyingPng.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    std::vector<std::uint8_t> lyingJpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    for (int i = 0; i < 200; ++i) lyingJpeg.push_back(static_cast<std::uint8_t>(i * 53 + 7));
    const std::string text = "<html><body>not a picture</body></html>\n";

    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sources = {
        {"empty.png", {}},
        {"text.jpg", std::vector<std::uint8_t>(text.begin(), text.end())},
        {"header_cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 20)},
        {"lying.png", lyingPng},
        {"lying.jpg", lyingJpeg},
        {"bomb.png", pngBomb()},
        {"bomb.bmp", bmpBomb()},
    };
    for (const auto& [name, bytes] : sources) writeBytes(dir.path(name), bytes);
    std::vector<std::string> names = {"does_not_exist.png", "."};
    for (const auto& source : sources) names.push_back(source.first);

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ConvertParams params = localParams(dir.path(name), dir.path("out.png"));
        const ConvertOutcome out = ImageConvert("").convert(params);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, 300);
        EXPECT_TRUE(out.err && !out.err->empty());
        EXPECT_FALSE(params.contains("srcformat"));
        EXPECT_FALSE(std::filesystem::exists(dir.path("out.png")));
    }
}

// A sparse file costs nothing on disk but all of its size in memory: one
// over the limit is refused before a byte of it is read.
TEST(ImageConvert, SourceFileOverTheLimitIsRefusedUnread) {
    ScratchDir dir;
    const std::string source = dir.path("huge.jpg");
    writeBytes(source, {0xFF, 0xD8, 0xFF, 0xE0});
    std::filesystem::resize_file(source, kMaxLocalFileBytes + 1);

    ConvertParams params = localParams(source, dir.path("out.png"));
    const ConvertOutcome out = ImageConvert("").convert(params);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 300);
    EXPECT_NE(out.err.value_or("").find("larger than the limit of 1073741824 bytes"), std::string::npos)
        << out.err.value_or("");
    EXPECT_FALSE(params.contains("srcformat"));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.png")));
}

// A sound header followed by damaged pixels: the source was opened, so the
// record names its format, but the conversion fails and writes nothing.
TEST(ImageConvert, DamagedPixelsAfterASoundHeaderNameTheFormat) {
    ScratchDir dir;
    const Picture picture = patternPicture(40, 30, PixelMode::RGB);
    struct Source {
        const char* name;
        const char* format;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Source> sources;
    for (const char* format : {"png", "jpeg", "bmp", "webp", "tga"}) {
        const std::vector<std::uint8_t> whole = encodePicture(picture, format);
        sources.push_back({format, format, std::vector<std::uint8_t>(whole.begin(), whole.end() - 60)});
    }
    const std::vector<std::uint8_t> jpeg = encodePicture(picture, "jpeg");
    sources.push_back({"cut_after_frame.jpg", "jpeg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 300)});
    // Directory first, then a strip shorter than the picture needs.
    sources.push_back({"short_strip.tiff", "tiff", picture_bytes::greyTiffBytes(40, 30, std::vector<std::uint8_t>(200))});

    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string path = dir.path(std::string("damaged_") + source.name);
        writeBytes(path, source.bytes);
        ConvertParams params = localParams(path, dir.path("out.png"));
        const ConvertOutcome out = ImageConvert("").convert(params);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, 300);
        EXPECT_TRUE(out.err && !out.err->empty());
        ASSERT_TRUE(params.contains("srcformat"));
        EXPECT_EQ(params.getString("srcformat"), source.format);
        EXPECT_FALSE(std::filesystem::exists(dir.path("out.png")));
    }
}

// Keys read directly must be present: `isremote` before anything is opened,
// `srcpic` to open, `tarpic` at the save (after the source was opened).
TEST(ImageConvert, MissingRequiredKeys) {
    ScratchDir dir;
    const std::string src = dir.path("src.png"), tar = dir.path("out.png");
    writeBytes(src, encodePicture(patternPicture(10, 10, PixelMode::RGB), "png"));
    for (const std::string key : {"isremote", "srcpic", "tarpic"}) {
        SCOPED_TRACE(key);
        ConvertParams params = localParams(src, tar);
        params.erase(key);
        const ConvertOutcome out = ImageConvert("").convert(params);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, 300);
        ASSERT_TRUE(out.err.has_value());
        EXPECT_NE(out.err->find(key), std::string::npos) << *out.err;
        EXPECT_EQ(params.contains("srcformat"), key == "tarpic");
        EXPECT_FALSE(std::filesystem::exists(tar));
    }
}

// A photo tagged 6 keeps its pixels landscape (200 x 100, dark on the left)
// and shows as a portrait (100 x 200, dark at the top): every output is that
// portrait, and a width rule applies to the portrait's width.
TEST(ImageConvert, TaggedPhotoConvertsUprightAndIsResizedByItsUprightWidth) {
    ScratchDir dir;
    testsupport::LibjpegJob job;
    job.width = 200, job.height = 100, job.components = 3, job.colorSpace = JCS_RGB;
    for (int x = 0; x < job.width; ++x) job.samples.insert(job.samples.end(), 3, x < 100 ? 0 : 255);
    job.exif = picture_bytes::exifWithOrientation(6);
    const std::string src = dir.path("portrait.jpg");
    writeBytes(src, testsupport::libjpegFile(job));

    const struct {
        const char* target;
        std::int64_t width;  // 0: size kept
        int expectW, expectH;
    } cases[] = {
        {"out.jpg", 0, 100, 200}, {"out.png", 0, 100, 200}, {"out.webp", 0, 100, 200},
        {"out.tiff", 0, 100, 200}, {"by_width.png", 50, 50, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ConvertParams params = localParams(src, dir.path(c.target));
        if (c.width) {
            params.set("isresize", true);
            params.set("size_ratio", std::int64_t{0});
            params.set("size_w", c.width);
            params.set("size_h", std::int64_t{0});
        }
        const ConvertOutcome out = ImageConvert("").convert(params);
        ASSERT_TRUE(out.ok) << out.err.value_or("");
        const Picture written = openPicture(dir.path(c.target));
        ASSERT_EQ(written.width, c.expectW);
        ASSERT_EQ(written.height, c.expectH);
        const int channels = bytesPerPixel(written.mode);
        const auto brightness = [&](int y) { return static_cast<int>(written.row(y)[written.width / 2 * channels]); };
        EXPECT_LT(brightness(written.height / 4), 64);
        EXPECT_GT(brightness(written.height * 3 / 4), 192);
    }
}

}  // namespace
