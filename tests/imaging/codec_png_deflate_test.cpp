// PNG image data filtered and deflated by our own writer, in one strip or in
// several: libpng (which checks the stream and its checksum) and PIL read
// back every sample.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/scratch_files.h"
#include "support/pil_bridge.h"
#include "support/picture_fixture.h"
#include "imaging/picture.h"

using namespace imaging;

namespace {

struct Layout {
    const char* name;
    PixelMode mode;
    int width, height;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// The last two hold more than one strip of filtered rows (three for the largest).
const Layout kLayouts[] = {
    {"rgb_1x1", PixelMode::RGB, 1, 1},         {"rgb_one_row", PixelMode::RGB, 57, 1},
    {"rgb_one_column", PixelMode::RGB, 1, 33}, {"rgba", PixelMode::RGBA, 41, 29},
    {"grey", PixelMode::L, 40, 30},            {"grey_alpha", PixelMode::LA, 23, 19},
    {"grey_16", PixelMode::I16, 31, 17},       {"bilevel", PixelMode::Bilevel, 37, 11},
    {"palette_packed", PixelMode::P, 35, 21},  {"palette_8_bit", PixelMode::P, 300, 2},
    {"rgb_two_strips", PixelMode::RGB, 2400, 1400},
    {"rgb_three_strips", PixelMode::RGB, 2400, 1800},
};

Picture pictureFor(const Layout& l) {
    if (l.mode == PixelMode::P && l.width * l.height > 256) {  // every index used: 8-bit samples
        Picture p(l.width, l.height, PixelMode::P);
        for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>(i * 7);
        for (int i = 0; i < 256 * 3; ++i) p.palette.push_back(static_cast<std::uint8_t>(i * 5));
        return p;
    }
    if (l.mode == PixelMode::RGB || l.mode == PixelMode::RGBA || l.mode == PixelMode::L || l.mode == PixelMode::LA)
        return testsupport::patternPicture(l.width, l.height, l.mode);
    return picture_fixture::patternPicture(l.mode, l.width, l.height);
}

class PngImageData : public ::testing::TestWithParam<Layout> {};

TEST_P(PngImageData, ReadsBackEverySample) {
    const Picture source = pictureFor(GetParam());
    const std::vector<std::uint8_t> png = encodePicture(source, "png");
    EXPECT_EQ(encodePicture(source, "png"), png);  // strips on threads, same bytes every time
    picture_fixture::expectSamePixels(decodePicture(png), source);
}

INSTANTIATE_TEST_SUITE_P(Png, PngImageData, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngImageData, PilReadsStripsBack) {
    testsupport::ScratchDir dir;
    const Picture source = testsupport::patternPicture(2400, 1200, PixelMode::RGB);  // two strips
    const std::string path = dir.path("strips.png");
    testsupport::writeBytes(path, encodePicture(source, "png"));
    const auto read = pil_bridge::pilRead({path});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].mode, "RGB");
    ASSERT_EQ(read[0].rgba.size(), source.data.size() / 3 * 4);
    for (std::size_t i = 0, j = 0; i < source.data.size(); i += 3, j += 4) {
        if (read[0].rgba[j] != source.data[i] || read[0].rgba[j + 1] != source.data[i + 1] ||
            read[0].rgba[j + 2] != source.data[i + 2] || read[0].rgba[j + 3] != 255) {
            FAIL() << "pixel " << i / 3 << " differs";
        }
    }
}

}  // namespace
