// Every source format against every target extension: the file written has
// the format its extension names, the source's size and, when both ends are
// lossless, the source's samples; a mode the target cannot store fails with 300.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include "support/conversion_fixtures.h"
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

struct Source {
    const char* format;  // encoder name and detected name
    PixelMode mode;      // handed to our encoder, and what the source opens as
    int width, height;   // icons are square, so that every icon size keeps the picture whole
    bool lossless;
};

const Source kSources[] = {
    {"jpeg", PixelMode::RGB, 48, 32, false}, {"png", PixelMode::RGB, 48, 32, true},
    {"png", PixelMode::RGBA, 48, 32, true},  {"bmp", PixelMode::RGB, 48, 32, true},
    {"webp", PixelMode::RGB, 48, 32, false}, {"ico", PixelMode::RGBA, 32, 32, true},
    {"tga", PixelMode::RGB, 48, 32, true},   {"tiff", PixelMode::RGB, 48, 32, true},
};

struct Target {
    const char* extension;
    const char* format;  // detected when the file is opened again ("" for EPS, which is not read)
    bool lossless;
    bool storesAlpha;
};

const Target kTargets[] = {
    {"jpg", "jpeg", false, false}, {"jpeg", "jpeg", false, false}, {"png", "png", true, true},
    {"bmp", "bmp", true, true},    {"webp", "webp", false, true},  {"ico", "ico", true, true},
    {"eps", "", false, false},     {"tga", "tga", true, true},     {"tiff", "tiff", true, true},
};

// Short names in test listings instead of byte dumps.
void PrintTo(const Source& s, std::ostream* os) { *os << s.format << '/' << modeName(s.mode); }
void PrintTo(const Target& t, std::ostream* os) { *os << t.extension; }

class FormatMatrix : public ::testing::TestWithParam<std::tuple<Source, Target>> {};

TEST_P(FormatMatrix, ConvertsOrRefusesTheMode) {
    const auto& [source, target] = GetParam();
    ScratchDir dir;
    const std::string src = dir.path(std::string("src.") + source.format);
    const std::string tar = dir.path(std::string("out.") + target.extension);
    writeBytes(src, encodePicture(patternPicture(source.width, source.height, source.mode), source.format));
    const Picture original = openPicture(src);
    ASSERT_EQ(original.mode, source.mode);
    ASSERT_EQ(original.width, source.width);
    ASSERT_EQ(original.height, source.height);

    ConvertParams params = localParams(src, tar);
    params.set("quality", std::int64_t{90});
    const ConvertOutcome out = ImageConvert("").convert(params);
    EXPECT_EQ(params.getString("srcformat"), source.format);

    const bool hasAlpha = source.mode == PixelMode::RGBA;
    if (hasAlpha && !target.storesAlpha) {
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, 300);
        ASSERT_TRUE(out.err.has_value());
        EXPECT_NE(out.err->find("RGBA"), std::string::npos) << *out.err;
        EXPECT_FALSE(std::filesystem::exists(tar));
        return;
    }
    ASSERT_TRUE(out.ok) << out.err.value_or("");
    EXPECT_EQ(out.code, 0);
    EXPECT_FALSE(out.err.has_value());

    if (std::string(target.extension) == "eps") {
        const auto bytes = readBytes(tar);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.rfind("%!PS-Adobe", 0), 0u);
        EXPECT_NE(text.find("%%BoundingBox: 0 0 " + std::to_string(source.width) + " " +
                            std::to_string(source.height)),
                  std::string::npos);
        return;
    }
    const Picture written = openPicture(tar);
    EXPECT_EQ(written.format, target.format);
    // An icon holds the standard square sizes that fit; 48 x 32 reads back as
    // its 32-pixel entry, 32 x 21.
    const bool shrunkIcon = std::string(target.extension) == "ico" && source.width != source.height;
    EXPECT_EQ(written.width, shrunkIcon ? 32 : source.width);
    EXPECT_EQ(written.height, shrunkIcon ? 21 : source.height);
    EXPECT_EQ(written.hasAlpha(), hasAlpha);
    if (source.lossless && target.lossless && !shrunkIcon) {
        EXPECT_EQ(written.mode, original.mode);
        EXPECT_EQ(written.data, original.data);
    }
}

std::string caseName(const ::testing::TestParamInfo<FormatMatrix::ParamType>& info) {
    const auto& [source, target] = info.param;
    return std::string(source.format) + (source.mode == PixelMode::RGBA ? "_rgba" : "") + "_to_" +
           target.extension;
}

INSTANTIATE_TEST_SUITE_P(ImageConvert, FormatMatrix,
                         ::testing::Combine(::testing::ValuesIn(kSources), ::testing::ValuesIn(kTargets)), caseName);

}  // namespace
