// PNG image data filtered and deflated by our own writer, in one strip or in
// several: libpng (which checks the stream and its checksum) and PIL read
// back every sample, and the bytes do not depend on the number of threads
// nor on whether the rows are stored or made as they are needed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <ostream>
#include <string>

#include "support/scratch_files.h"
#include "support/pil_bridge.h"
#include "support/picture_fixture.h"
#include "imaging/codec_png_deflate.h"
#include "imaging/picture.h"

using namespace imaging;

namespace {

struct Layout {
    const char* name;
    PixelMode mode;
    int width, height;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// The last three are cut into strips of filtered rows.
const Layout kLayouts[] = {
    {"rgb_1x1", PixelMode::RGB, 1, 1},         {"rgb_one_row", PixelMode::RGB, 57, 1},
    {"rgb_one_column", PixelMode::RGB, 1, 33}, {"rgba", PixelMode::RGBA, 41, 29},
    {"grey", PixelMode::L, 40, 30},            {"grey_alpha", PixelMode::LA, 23, 19},
    {"grey_16", PixelMode::I16, 31, 17},       {"bilevel", PixelMode::Bilevel, 37, 11},
    {"palette_packed", PixelMode::P, 35, 21},  {"palette_8_bit", PixelMode::P, 300, 2},
    {"rgb_mid_size", PixelMode::RGB, 1365, 1074},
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

TEST(PngImageData, BytesDoNotDependOnTheThreadCount) {
    const Picture source = testsupport::patternPicture(1365, 1074, PixelMode::RGB);
    std::vector<const std::uint8_t*> rows;
    for (int y = 0; y < source.height; ++y) rows.push_back(source.row(y));
    // `made`: rows copied out as they are asked for, as a writer that makes
    // them on the fly (an alpha from a colour key) has them.
    const auto streamWith = [&](int threads, bool made) {
        std::vector<std::uint8_t> stream;
        int pieces = 0;
        const auto consume = [&](const std::uint8_t* data, std::size_t size) {
            stream.insert(stream.end(), data, data + size);
            ++pieces;
        };
        const auto makeRow = [&](int y, std::uint8_t* out) { std::memcpy(out, rows[y], source.rowBytes()); };
        if (made)
            codec::deflatePngImageData(makeRow, source.height, source.rowBytes(), 3, consume, threads);
        else
            codec::deflatePngImageData(rows.data(), source.height, source.rowBytes(), 3, consume, threads);
        EXPECT_GT(pieces, 4) << "not cut into strips";
        return stream;
    };
    const std::vector<std::uint8_t> one = streamWith(1, false);
    for (const int threads : {2, 3, 8}) EXPECT_EQ(streamWith(threads, false), one) << threads << " threads";
    for (const int threads : {1, 3, 8}) EXPECT_EQ(streamWith(threads, true), one) << threads << " threads, rows made";

    // One zlib stream of the filter byte and samples of every row.
    std::vector<std::uint8_t> filtered(source.height * (source.rowBytes() + 1) + 1);
    uLongf size = static_cast<uLongf>(filtered.size());
    ASSERT_EQ(uncompress(filtered.data(), &size, one.data(), static_cast<uLong>(one.size())), Z_OK);
    EXPECT_EQ(size, filtered.size() - 1);
}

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
