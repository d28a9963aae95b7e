/*
 * Tests resizeLanczos across the modes in kAllModes: the output's size, mode and carried fields,
 * exact results for same-size and uniform inputs, quality on a fine checkerboard and a ramp,
 * refusals of bad sizes and bad pixel data, and byte agreement with Pillow's LANCZOS. photoLike
 * builds the deterministic picture most tests start from, and uniform builds flat pictures to
 * compare against. pillowResize writes the source's raw samples to a temporary directory, runs a
 * Python script through pil_bridge and reads the result back, unpacking Bilevel bits so the bytes
 * line up with ours.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "support/pil_bridge.h"

using namespace imaging;

namespace {

// Modes the per-mode loops walk; the Pillow comparison below picks its own subset.
constexpr PixelMode kAllModes[] = {PixelMode::Bilevel, PixelMode::L,    PixelMode::LA,   PixelMode::P,   PixelMode::RGB,
                                   PixelMode::RGBA,    PixelMode::CMYK, PixelMode::I16, PixelMode::I, PixelMode::F};

// Reads the i-th 16-bit sample (byte offset 2*i) in host byte order; memcpy avoids an unaligned or
// type-punned load from the byte vector.
std::uint16_t sample16(const Picture& p, std::size_t i) {
    std::uint16_t v;
    std::memcpy(&v, &p.data[2 * i], 2);
    return v;
}

// Writes the i-th 16-bit sample at byte offset 2*i, the counterpart of sample16.
void setSample16(Picture& p, std::size_t i, std::uint16_t v) { std::memcpy(&p.data[2 * i], &v, 2); }

// Smooth gradients, noise and hard edges, like a photo; alpha (LA, RGBA) runs
// from fully transparent to opaque with a hard-edged hole. Deterministic.
Picture photoLike(int width, int height, PixelMode mode) {
    Picture p(width, height, mode);
    // A fixed seed gives the same bytes on every call, so a failure can be reproduced.
    std::uint32_t state = 2024;
    const auto noise = [&] {
        // Linear congruential step; the top five bits give 0 .. 31, shifted to -16 .. 15.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 27) - 16;  // -16 .. 15
    };
    const bool wide = mode == PixelMode::I || mode == PixelMode::F;
    const int bands = wide ? 4 : bandCount(mode);  // I and F: four bytes of pattern, made wide below
    const bool alphaLast = mode == PixelMode::LA || mode == PixelMode::RGBA;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Hard edges: a block from a third to a half of the width below the top quarter (width
            // 40 gives x 14 .. 19), plus diagonal stripes where (x + 2y) mod 37 is below 3.
            const bool edge = (x > width / 3 && x < width / 2 && y > height / 4) || (x + 2 * y) % 37 < 3;
            for (int b = 0; b < bands; ++b) {
                int v;
                if (alphaLast && b == bands - 1) {
                    // Alpha is 0 in the left eighth, elsewhere rises with y from 40 (height 30, y
                    // 15 gives 40 + 127 = 167), and saturates to 255 in the right quarter.
                    v = x < width / 8 ? 0 : std::min(255, 40 + 255 * y / height + (x > width * 3 / 4 ? 255 : 0));
                    // A fully transparent rectangle inside the opaque area gives the hard-edged
                    // hole.
                    if (x > width / 2 && x < width * 5 / 8 && y > height / 2 && y < height * 3 / 4) v = 0;
                } else {
                    // Each band has its own sine frequency so bands differ; 128 ± 90 plus noise
                    // spans about 22 .. 233 before clamping.
                    v = 128 + static_cast<int>(90 * std::sin(x * (0.05 + 0.01 * b) + y * 0.03 * (b + 1))) + noise();
                    // Edge pixels alternate 250 and 5 by band, so neighbouring bands jump in
                    // opposite directions.
                    if (edge) v = b % 2 ? 250 : 5;
                }
                // Bands are interleaved: pixel (x, y) starts at (y * width + x) * bands.
                p.data[(static_cast<std::size_t>(y) * width + x) * bands + b] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    // Bilevel keeps one byte per pixel, thresholded so only 0 and 255 occur.
    if (mode == PixelMode::Bilevel)
        for (auto& v : p.data) v = v > 128 ? 255 : 0;
    if (mode == PixelMode::I || mode == PixelMode::F) {
        // The same picture spread over a wide range, below zero and with
        // fractions (F), from the first byte of each sample.
        for (std::size_t i = 0; i < p.data.size() / 4; ++i) {
            // The first byte carries the picture and the second adds fine detail to the wide
            // value.
            const int v = p.data[4 * i];
            const int fine = p.data[4 * i + 1];
            if (mode == PixelMode::I) {
                // v 0 gives -900000000 + fine and v 255 gives 885000765 + fine, so values cross
                // zero and stay inside int32.
                const std::int32_t wide = v * 7000003 - 900000000 + fine;
                std::memcpy(&p.data[4 * i], &wide, 4);
            } else {
                // Spans about -100 .. 249.35 with fractions of up to 255/1024 added.
                const float wide = static_cast<float>(v * 1.37 - 100.0 + fine / 1024.0);
                std::memcpy(&p.data[4 * i], &wide, 4);
            }
        }
    }
    if (mode == PixelMode::P) {
        // 256 entries of (i, 255 - i, 7), so any index byte is a valid entry; paletteAlpha covers
        // the first two entries only.
        for (int i = 0; i < 256; ++i) p.palette.insert(p.palette.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7});
        p.paletteAlpha = {0, 128};
    }
    return p;
}

// Fills every pixel with the bands in pixel, one byte each; for I16 pixel must hold one value,
// stored as a 16-bit sample.
Picture uniform(int width, int height, PixelMode mode, std::vector<int> pixel) {
    Picture p(width, height, mode);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        for (std::size_t b = 0; b < pixel.size(); ++b) {
            if (mode == PixelMode::I16) setSample16(p, i, static_cast<std::uint16_t>(pixel[b]));
            else p.data[i * pixel.size() + b] = static_cast<std::uint8_t>(pixel[b]);
        }
    return p;
}

// ---- sizes, modes and the picture's other fields --------------------------------

TEST(ResizeLanczos, KeepsModePaletteColourProfileAndKeyAndDropsFormatForEveryMode) {
    // Shrinks, enlargements, mixed directions and a 1x1 output, from a 40x30 source for each mode.
    for (PixelMode mode : kAllModes)
        for (auto [w, h] : {std::pair{13, 7}, std::pair{80, 50}, std::pair{31, 90}, std::pair{1, 1}}) {
            SCOPED_TRACE(std::string(modeName(mode)) + " to " + std::to_string(w) + "x" + std::to_string(h));
            Picture source = photoLike(40, 30, mode);
            // Non-empty format, profile and key, so that keeping or dropping each one shows in the
            // result.
            source.format = "png";
            source.iccProfile = {0, 0, 2, 0x30, 'a', 'c', 's', 'p'};
            source.colourKey = {7};
            const Picture out = resizeLanczos(source, w, h);
            EXPECT_EQ(out.iccProfile, source.iccProfile);
            EXPECT_EQ(out.colourKey, source.colourKey);
            EXPECT_EQ(out.width, w);
            EXPECT_EQ(out.height, h);
            EXPECT_EQ(out.mode, mode);
            EXPECT_EQ(out.format, "");
            EXPECT_EQ(out.palette, source.palette);
            EXPECT_EQ(out.paletteAlpha, source.paletteAlpha);
            // Asserted before the Bilevel check so a short buffer stops this case instead of being
            // read.
            ASSERT_EQ(out.data.size(), out.rowBytes() * h);
            if (mode == PixelMode::Bilevel) {
                // Bilevel output must stay strictly black or white, never an in-between grey.
                EXPECT_TRUE(std::all_of(out.data.begin(), out.data.end(), [](auto v) { return v == 0 || v == 255; }));
            }
        }
}

// Resizing to the source's own size must return every sample byte for byte, while format is still
// cleared.
TEST(ResizeLanczos, SameSizeKeepsEverySample) {
    for (PixelMode mode : kAllModes) {
        SCOPED_TRACE(modeName(mode));
        Picture source = photoLike(23, 17, mode);
        source.format = "bmp";
        const Picture out = resizeLanczos(source, 23, 17);
        EXPECT_EQ(out.data, source.data);
        EXPECT_EQ(out.format, "");
    }
}

TEST(ResizeLanczos, UniformPictureStaysUniform) {
    struct Case {
        PixelMode mode;
        std::vector<int> pixel;
    };
    // The P case checks that index 42 survives unchanged, as an index must not be averaged.
    const Case cases[] = {{PixelMode::L, {77}},
                          {PixelMode::LA, {200, 255}},
                          {PixelMode::RGB, {10, 200, 30}},
                          {PixelMode::RGBA, {10, 200, 30, 255}},
                          {PixelMode::CMYK, {0, 255, 128, 3}},
                          {PixelMode::I16, {40000}},
                          {PixelMode::P, {42}}};
    for (const Case& c : cases)
        for (auto [w, h] : {std::pair{9, 5}, std::pair{100, 70}, std::pair{17, 140}}) {
            SCOPED_TRACE(std::string(modeName(c.mode)) + " to " + std::to_string(w) + "x" + std::to_string(h));
            const Picture out = resizeLanczos(uniform(41, 29, c.mode, c.pixel), w, h);
            // Exact equality: weights that sum to one must reproduce a flat value without rounding
            // drift.
            EXPECT_EQ(out.data, uniform(w, h, c.mode, c.pixel).data);
        }
}

TEST(ResizeLanczos, SemiTransparentUniformStaysUniformWithinALevel) {
    // Colour is resampled premultiplied by alpha in 8 bits, which can cost a level.
    const Picture out = resizeLanczos(uniform(41, 29, PixelMode::RGBA, {200, 100, 31, 128}), 15, 60);
    // Every pixel must equal the first, and each channel stays within one level of the input.
    for (std::size_t i = 0; i < out.data.size(); i += 4) {
        ASSERT_EQ(std::vector<int>(out.data.begin() + i, out.data.begin() + i + 4),
                  std::vector<int>(out.data.begin(), out.data.begin() + 4));
        EXPECT_NEAR(out.data[i], 200, 1);
        EXPECT_NEAR(out.data[i + 1], 100, 1);
        EXPECT_NEAR(out.data[i + 2], 31, 1);
        // Alpha itself is resampled exactly; only premultiplied colour may drift.
        EXPECT_EQ(out.data[i + 3], 128);
    }
}

// ---- quality -------------------------------------------------------------------

TEST(ResizeLanczos, FineCheckerboardShrinksToEvenGrey) {
    // A one-pixel checkerboard shrunk by a non-integer factor: a filter that
    // does not widen with the scale gives moire patterns far from mid-grey.
    for (PixelMode mode : {PixelMode::L, PixelMode::I16}) {
        SCOPED_TRACE(modeName(mode));
        const int top = mode == PixelMode::I16 ? 65535 : 255;
        Picture board(240, 180, mode);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 240 + x;
                // Neighbours alternate 0 and top, so the true average of any area is half of top.
                const int v = (x + y) % 2 ? top : 0;
                if (mode == PixelMode::I16) setSample16(board, i, static_cast<std::uint16_t>(v));
                else board.data[i] = static_cast<std::uint8_t>(v);
            }
        // 240 to 97 and 180 to 71 are non-integer ratios of about 2.47 and 2.54.
        const Picture out = resizeLanczos(board, 97, 71);
        for (std::size_t i = 0; i < static_cast<std::size_t>(97) * 71; ++i) {
            const double v = mode == PixelMode::I16 ? sample16(out, i) : out.data[i];
            // Every output pixel must lie within 3% of mid-grey.
            ASSERT_NEAR(v / top, 0.5, 0.03) << "pixel " << i;
        }
    }
}

TEST(ResizeLanczos, EnlargedRampStaysSmoothAndMonotonic) {
    for (PixelMode mode : {PixelMode::L, PixelMode::I16}) {
        SCOPED_TRACE(modeName(mode));
        const double top = mode == PixelMode::I16 ? 65535 : 255;
        Picture ramp(32, 4, mode);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 32; ++x) {
                // Columns run evenly from 0 to top across the 32 pixels; all four rows are equal.
                const double v = top * x / 31;
                const std::size_t i = static_cast<std::size_t>(y) * 32 + x;
                if (mode == PixelMode::I16) setSample16(ramp, i, static_cast<std::uint16_t>(std::lround(v)));
                else ramp.data[i] = static_cast<std::uint8_t>(std::lround(v));
            }
        // Fourfold horizontally; since rows are equal, the 4-to-9 vertical resize should not
        // change any column.
        const Picture out = resizeLanczos(ramp, 128, 9);
        for (int y = 0; y < 9; ++y) {
            double previous = -1;
            for (int x = 8; x < 120; ++x) {  // away from the ends, where the ramp stops
                const std::size_t i = static_cast<std::size_t>(y) * 128 + x;
                const double v = mode == PixelMode::I16 ? sample16(out, i) : out.data[i];
                // For x 8: 8.5 * 0.25 - 0.5 = 1.625, so L expects 255 * 1.625 / 31 ≈ 13.4 within
                // 2.55.
                const double centre = (x + 0.5) * 32 / 128 - 0.5;  // source position of this pixel
                EXPECT_NEAR(v, top * centre / 31, top * 0.01) << "x " << x;
                // previous starts at -1 so the first pixel always passes; after that values must
                // never fall.
                EXPECT_GE(v, previous);
                previous = v;
            }
        }
    }
}

// ---- refusals --------------------------------------------------------------------

TEST(ResizeLanczos, RefusesSizesThatAreNotPositiveOrTooLarge) {
    const Picture source = photoLike(10, 10, PixelMode::RGB);
    // Zero and negative sides in each position, plus a 100000x100000 request expected to be too
    // large.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 5}, std::pair{5, -3}, std::pair{0, 0},
                        std::pair{100000, 100000}})
        EXPECT_THROW(resizeLanczos(source, w, h), PictureError) << w << "x" << h;
}

TEST(ResizeLanczos, RefusesPictureWithoutValidPixels) {
    // A default Picture has no pixel data for any size.
    EXPECT_THROW(resizeLanczos(Picture(), 5, 5), PictureError);
    Picture truncated = photoLike(10, 10, PixelMode::RGB);
    // One byte short of width * height * bands.
    truncated.data.resize(truncated.data.size() - 1);
    EXPECT_THROW(resizeLanczos(truncated, 5, 5), PictureError);
}

// ---- agreement with the common imaging library ------------------------------------

std::vector<std::uint8_t> readFile(const QString& path) {
    // A missing or unreadable file yields an empty vector, which the size assertion in the test
    // then reports.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Resizes the picture's samples with Pillow's LANCZOS (run by the system's
// python3, which has PIL) and returns the result's samples in our layout.
std::vector<std::uint8_t> pillowResize(const Picture& source, int width, int height) {
    // The directory and both files are removed when dir goes out of scope.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString in = dir.filePath("in.raw"), out = dir.filePath("out.raw");
    {
        // The script reads these bytes with Image.frombytes under modeName(source.mode), so
        // rawPixelBytes must give the layout Pillow expects for that mode name.
        const std::vector<std::uint8_t> raw = rawPixelBytes(source);
        std::ofstream(in.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    }
    // Arguments: mode, source width and height, target width and height, input and output paths.
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "mode, sw, sh, dw, dh, src, dst = sys.argv[1:]\n"
        "im = Image.frombytes(mode, (int(sw), int(sh)), open(src, 'rb').read())\n"
        "open(dst, 'wb').write(im.resize((int(dw), int(dh)), Image.LANCZOS).tobytes())\n";
    // A failed run is recorded instead of rethrown; the missing output then reads as empty and
    // fails the size assertion.
    try {
        pil_bridge::runPython(script, {modeName(source.mode), std::to_string(source.width),
                                       std::to_string(source.height), std::to_string(width), std::to_string(height),
                                       in.toStdString(), out.toStdString()});
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::vector<std::uint8_t> samples = readFile(out);
    if (source.mode == PixelMode::Bilevel) {  // packed eight pixels a byte, rows on byte boundaries
        // Pillow packs Bilevel rows to whole bytes: width 150 gives 19 bytes a row.
        const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
        std::vector<std::uint8_t> unpacked(static_cast<std::size_t>(width) * height);
        // Most significant bit first: x 9 reads byte 1 with mask 0x40.
        for (int y = 0; y < height && samples.size() == stride * height; ++y)
            for (int x = 0; x < width; ++x)
                unpacked[static_cast<std::size_t>(y) * width + x] = samples[y * stride + x / 8] & (0x80 >> (x % 8)) ? 255 : 0;
        samples = unpacked;
    }
    return samples;
}

// One comparison: a name for the test, the mode, and source and target sizes.
struct PillowCase {
    const char* name;
    PixelMode mode;
    int fromW, fromH, toW, toH;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const PillowCase& c, std::ostream* os) { *os << c.name; }

class AgreesWithPillow : public testing::TestWithParam<PillowCase> {};

TEST_P(AgreesWithPillow, WithinALevel) {
    const PillowCase& c = GetParam();
    const Picture source = photoLike(c.fromW, c.fromH, c.mode);
    const Picture ours = resizeLanczos(source, c.toW, c.toH);
    const std::vector<std::uint8_t> theirs = pillowResize(source, c.toW, c.toH);
    // Sizes must match before bytes are compared index by index.
    ASSERT_EQ(theirs.size(), ours.data.size());

    double total = 0;
    int worst = 0;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        // Compares individual bytes, so for multi-byte samples this is per byte, not per value.
        const int d = std::abs(int(theirs[i]) - int(ours.data[i]));
        total += d;
        worst = std::max(worst, d);
    }
    const double mean = total / theirs.size();
    // Records the figures in the test report, whichever branch below decides pass or fail.
    RecordProperty("mean_difference", std::to_string(mean));
    RecordProperty("max_difference", worst);
    if (c.mode == PixelMode::P || c.mode == PixelMode::Bilevel) {
        EXPECT_EQ(worst, 0);  // both pick the nearest pixel
    } else if (c.mode == PixelMode::I || c.mode == PixelMode::F) {
        EXPECT_TRUE(rawPixelBytes(ours) == theirs) << "32-bit samples differ";  // the same double-precision sums
    } else {
        // On average under a hundredth of a level apart, and no byte more than two levels off.
        EXPECT_LT(mean, 0.01);
        EXPECT_LE(worst, 2);
    }
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Resize, AgreesWithPillow,
    testing::Values(PillowCase{"rgb_shrink", PixelMode::RGB, 301, 203, 97, 61},
                    PillowCase{"rgb_enlarge", PixelMode::RGB, 61, 47, 150, 101},
                    PillowCase{"rgb_mixed", PixelMode::RGB, 120, 80, 50, 170},
                    PillowCase{"rgb_shrink_in_bands", PixelMode::RGB, 800, 600, 320, 240},
                    PillowCase{"rgba_shrink", PixelMode::RGBA, 301, 203, 97, 61},
                    PillowCase{"rgba_enlarge", PixelMode::RGBA, 61, 47, 150, 101},
                    PillowCase{"l_shrink", PixelMode::L, 301, 203, 97, 61},
                    PillowCase{"la_enlarge", PixelMode::LA, 61, 47, 150, 101},
                    PillowCase{"cmyk_mixed", PixelMode::CMYK, 120, 80, 50, 170},
                    PillowCase{"p_shrink", PixelMode::P, 301, 203, 97, 61},
                    PillowCase{"bilevel_enlarge", PixelMode::Bilevel, 61, 47, 150, 101},
                    // Scales at which some source positions fall exactly on a pixel's edge.
                    PillowCase{"p_enlarge_ties", PixelMode::P, 100, 60, 150, 90},
                    PillowCase{"p_shrink_ties", PixelMode::P, 120, 64, 100, 96},
                    PillowCase{"bilevel_ties", PixelMode::Bilevel, 64, 120, 96, 100},
                    PillowCase{"i_shrink", PixelMode::I, 301, 203, 97, 61},
                    PillowCase{"i_enlarge_across", PixelMode::I, 61, 47, 150, 47},
                    PillowCase{"f_mixed", PixelMode::F, 120, 80, 50, 170},
                    PillowCase{"f_shrink_down", PixelMode::F, 64, 300, 64, 71}),
    [](const testing::TestParamInfo<PillowCase>& info) { return std::string(info.param.name); });

}  // namespace
