/*
 * Checks Aimg's recolouring and background fill against pixels written out by hand. The helpers
 * copy four-int pixels row by row into interleaved samples and read results back as RGBA
 * quadruples, so each expectation is a literal pixel. changeImageColor and changeImageGradient are
 * checked for which pixels they paint, how a gradient type or centre turns a pixel's place into a
 * colour, and which invalid argument is reported first. fillImageBgColor is checked for mixing by
 * mask and for returning failures inside its Outcome.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tlibrary/aimg.h"

using namespace tlibrary;
using namespace imaging;

namespace {

using Px = std::array<int, 4>;
using Colors = std::vector<std::vector<double>>;

// A picture of `width` columns filled row by row from `pixels`.
Picture picture(int width, const std::vector<Px>& pixels, PixelMode mode = PixelMode::RGBA) {
    // Only the first bands entries of each Px are copied, so an L pixel written as {200} uses
    // index 0 alone; sample b of pixel i lands at i * bands + b.
    const int bands = bandCount(mode);
    Picture p(width, static_cast<int>(pixels.size()) / width, mode);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int b = 0; b < bands; ++b) p.data[i * bands + b] = static_cast<std::uint8_t>(pixels[i][b]);
    return p;
}

Picture uniform(int width, int height, Px pixel) {
    return picture(width, std::vector<Px>(static_cast<std::size_t>(width) * height, pixel));
}

Px at(const Picture& p, int x, int y) {
    // Four bytes a pixel from the start of row y, so this reads RGBA pictures only, which is what
    // the results below are asserted to be.
    const std::uint8_t* s = p.row(y) + 4 * static_cast<std::size_t>(x);
    return {s[0], s[1], s[2], s[3]};
}

std::vector<Px> pixels(const Picture& p) {
    std::vector<Px> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.push_back(at(p, x, y));
    return out;
}

const Colors kBlackWhiteBlack{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}};

// Grey levels of the red channel, row by row.
std::vector<int> reds(const Picture& p) {
    std::vector<int> out;
    for (const Px& px : pixels(p)) out.push_back(px[0]);
    return out;
}

const Aimg aimg;

}  // namespace

// The cases put the near-white boundary between 234 and 235 in one channel, show that an alpha of
// 1 already counts as visible, and that white stays unpainted at half alpha.
TEST(Recolour, PaintsOnlyVisiblePixelsThatAreNotNearWhite) {
    // Source pixel, and whether it is painted.
    const std::vector<std::pair<Px, bool>> cases = {
        {{234, 255, 255, 1}, true},    {{255, 255, 234, 200}, true}, {{0, 0, 0, 255}, true},
        {{235, 235, 235, 255}, false}, {{0, 0, 0, 0}, false},        {{255, 255, 255, 128}, false},
    };
    std::vector<Px> source;
    for (const auto& c : cases) source.push_back(c.first);
    const Picture in = picture(static_cast<int>(source.size()), source);

    // One colour, and a gradient whose three colours are that colour: the same pixels change.
    const std::vector<Picture> results = {aimg.changeImageColor(in, {10, 20, 30, 40}),
                                          aimg.changeImageGradient(in, {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}}, 1)};
    // Three equal colours paint one colour wherever the gradient lays its positions, so both calls
    // must change exactly the same pixels.
    for (const Picture& out : results) {
        ASSERT_EQ(out.mode, PixelMode::RGBA);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Px& src = cases[i].first;
            // Painted pixels take the colour's first three components and keep their own alpha;
            // the 40 is unused, so {255, 255, 234, 200} becomes {10, 20, 30, 200}.
            const Px expected = cases[i].second ? Px{10, 20, 30, src[3]} : src;
            EXPECT_EQ(at(out, static_cast<int>(i), 0), expected) << "pixel " << i;
        }
    }
    EXPECT_EQ(pixels(in), source);  // the picture passed in is not touched
}

TEST(Recolour, NothingToPaintGivesTheSameSamples) {
    for (const Px& px : {Px{240, 250, 255, 255}, Px{12, 34, 56, 0}}) {
        const Picture in = uniform(4, 3, px);
        EXPECT_EQ(aimg.changeImageColor(in, {1, 2, 3}).data, in.data);
        EXPECT_EQ(aimg.changeImageGradient(in, kBlackWhiteBlack, 3).data, in.data);
    }
}

TEST(Recolour, OneColourIsClampedAndTruncated) {
    // Components are clamped to 0..255 and then truncated: -5 gives 0, 300 gives 255 and 12.9
    // gives 12, while the alpha 99 is kept.
    const Picture out = aimg.changeImageColor(uniform(1, 1, {0, 0, 0, 99}), {-5, 300, 12.9});
    EXPECT_EQ(at(out, 0, 0), (Px{0, 255, 12, 99}));
    // Fewer than three components, or a NaN, throws instead of being clamped.
    EXPECT_THROW(aimg.changeImageColor(uniform(1, 1, {0, 0, 0, 99}), {1, 2}), std::invalid_argument);
    EXPECT_THROW(aimg.changeImageColor(uniform(1, 1, {0, 0, 0, 99}), {1, std::nan(""), 3}), std::invalid_argument);
}

// The three colours sit at positions 0, 0.5 and 1 with linear mixing between them, so with black,
// white and black the red value is 510 times the position's distance from the nearer end.
TEST(Recolour, GradientTypesLayPositionsOverThePicture) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double type;
        int width, height;
        std::vector<int> expected;  // red, row by row
    };
    const std::vector<Case> cases = {
        // Vertical: truncation gives 127 for 127.5.
        {0, 1, 5, {0, 127, 255, 127, 0}},
        // Types outside 0..3, and types that are no whole number, are vertical.
        {7, 1, 5, {0, 127, 255, 127, 0}},
        {-1, 1, 5, {0, 127, 255, 127, 0}},
        {1.5, 1, 5, {0, 127, 255, 127, 0}},
        {nan, 1, 5, {0, 127, 255, 127, 0}},
        // Horizontal.
        {1, 5, 1, {0, 127, 255, 127, 0}},
        // Diagonal: (x + y) / (w + h - 2).
        {2, 3, 3, {0, 127, 255, 127, 255, 127, 255, 127, 0}},
        // One pixel across the gradient's direction: every pixel takes the start colour.
        {0, 3, 1, {0, 0, 0}},
        {1, 1, 3, {0, 0, 0}},
        {2, 1, 1, {0}},
    };
    // For the 3 x 3 diagonal case the divisor is 3 + 3 - 2 = 4, so pixel (1, 0) sits at 0.25 and
    // takes 127, and the centre (1, 1) sits at 0.5 and takes 255.
    for (const Case& c : cases) {
        const Picture out = aimg.changeImageGradient(uniform(c.width, c.height, {0, 0, 0, 255}),
                                                     {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}, c.type);
        EXPECT_EQ(reds(out), c.expected) << "type " << c.type << " on " << c.width << " x " << c.height;
        for (const Px& px : pixels(out)) {
            EXPECT_EQ(px[0], px[1]);
            EXPECT_EQ(px[0], px[2]);
            EXPECT_EQ(px[3], 255);
        }
    }
}

TEST(Recolour, GradientEndsAndMiddleAreTheGivenColoursExactly) {
    // Positions 0, 0.5 and 1 of a vertical gradient, for every 8-bit value.
    for (int v = 0; v < 256; ++v) {
        // Every channel differs between the three stops and moves with v; for v = 10 the stops are
        // {10, 245, 5}, {70, 10, 252} and {245, 130, 10}.
        const Colors colors{{double(v), double(255 - v), double(v / 2)},
                            {double((v * 7) % 256), double(v), double(255 - v / 3)},
                            {double(255 - v), double((v * 13) % 256), double(v)}};
        // Rows 0, 1 and 2 of a 1 x 3 vertical gradient sit at 0, 0.5 and 1, so row y must equal
        // colors[y] with no rounding drift, and alpha 7 must survive.
        const Picture out = aimg.changeImageGradient(uniform(1, 3, {0, 0, 0, 7}), colors, 0);
        for (int y = 0; y < 3; ++y) {
            const Px px = at(out, 0, y);
            const Px expected{int(colors[y][0]), int(colors[y][1]), int(colors[y][2]), 7};
            ASSERT_EQ(px, expected) << "value " << v << " row " << y;
        }
    }
}

TEST(Recolour, RadialGradientFromTheCentreOrAGivenPoint) {
    const Colors colors{{10, 20, 30}, {100, 110, 120}, {200, 210, 220}};
    const Picture in = uniform(3, 3, {0, 0, 0, 255});

    // At 2/3 a corner is a third of the way from the middle stop to the end stop: 100 + (200 -
    // 100) / 3 = 133.3, giving 133, and likewise 143 and 153.
    const Picture centred = aimg.changeImageGradient(in, colors, 3);
    EXPECT_EQ(at(centred, 1, 1), (Px{10, 20, 30, 255}));
    // Corners lie at sqrt(2) / sqrt(4.5) = 2/3: a third of the way from middle to end.
    for (const auto& [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}})
        EXPECT_EQ(at(centred, x, y), (Px{133, 143, 153, 255}));

    // A centre in the corner puts the far corner beyond the end: it takes the end colour.
    const Picture cornered = aimg.changeImageGradient(in, colors, 3, std::pair{0.0, 0.0});
    EXPECT_EQ(at(cornered, 0, 0), (Px{10, 20, 30, 255}));
    EXPECT_EQ(at(cornered, 2, 2), (Px{200, 210, 220, 255}));
}

// Colour checks come before the mode check: the RGB picture would raise PictureError, yet each
// case must raise invalid_argument with this exact message. Unlike changeImageColor, which clamps,
// the gradient refuses values outside 0..255, NaN, and anything but three colours of three
// components.
TEST(Recolour, InvalidColorsFailBeforeThePictureIsRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Colors> invalid = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0}, {0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 256, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, -1}},
        {{0, 0, 0}, {nan, 0, 0}, {0, 0, 0}},
    };
    const Picture rgb(2, 2, PixelMode::RGB);  // would fail too, but later
    for (const Colors& colors : invalid) {
        try {
            aimg.changeImageGradient(rgb, colors, 0);
            ADD_FAILURE() << "accepted invalid colours";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "colors is not valid");
        }
    }
    EXPECT_NO_THROW(aimg.changeImageGradient(uniform(1, 1, {0, 0, 0, 255}), {{127.5, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0));
}

// RGB is refused as well, though it holds the colours: both methods want the four RGBA channels
// and raise PictureError otherwise.
TEST(Recolour, PicturesWithoutFourChannelsFail) {
    for (PixelMode mode : {PixelMode::RGB, PixelMode::LA, PixelMode::L, PixelMode::CMYK, PixelMode::P}) {
        const Picture in(2, 2, mode);
        EXPECT_THROW(aimg.changeImageColor(in, {1, 2, 3}), PictureError) << modeName(mode);
        EXPECT_THROW(aimg.changeImageGradient(in, kBlackWhiteBlack, 0), PictureError) << modeName(mode);
    }
}

// The mask m is the alpha, or the grey level for L and Bilevel, and each output channel is source
// · m / 255 + fill · (255 - m) / 255 to the nearest whole value: for L 200 over black, 200 · 200 /
// 255 = 156.9 gives 157; for alpha 128 over white, 64.25 + 127 = 191.25 gives 191.
TEST(BackgroundFill, MixesEveryChannelByTheMask) {
    struct Case {
        PixelMode mode;
        Px source;
        std::vector<int> fill;
        Px expected;
    };
    const std::vector<Case> cases = {
        // Alpha is mixed like the colours, not composited.
        {PixelMode::RGBA, {0, 0, 0, 128}, {255, 255, 255, 255}, {127, 127, 127, 191}},
        {PixelMode::RGBA, {9, 8, 7, 255}, {255, 255, 255, 255}, {9, 8, 7, 255}},
        {PixelMode::RGBA, {9, 8, 7, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {PixelMode::LA, {0, 128}, {255, 255, 255, 255}, {127, 127, 127, 191}},
        // Grey: the grey level is the mask, the picture itself opaque.
        {PixelMode::L, {200}, {0, 0, 0, 0}, {157, 157, 157, 200}},
        {PixelMode::L, {0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {PixelMode::Bilevel, {255}, {10, 20, 30, 40}, {255, 255, 255, 255}},
        {PixelMode::Bilevel, {0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        // Three components: an opaque fill.
        {PixelMode::RGBA, {0, 0, 0, 0}, {10, 20, 30}, {10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        const Outcome<Picture> out = aimg.fillImageBgColor(picture(1, {c.source}, c.mode), c.fill);
        ASSERT_TRUE(out.ok) << modeName(c.mode) << ": " << out.error.value_or("");
        ASSERT_TRUE(out.value.has_value());
        // Success carries an empty error string, not an absent one.
        EXPECT_EQ(out.error, std::optional<std::string>(""));
        EXPECT_EQ(out.value->mode, PixelMode::RGBA);
        EXPECT_EQ(at(*out.value, 0, 0), c.expected) << modeName(c.mode);
    }
    // Size kept, pixel for pixel.
    const Picture two = picture(2, {{0, 0, 0, 255}, {0, 0, 0, 0}, {5, 5, 5, 255}, {0, 0, 0, 0}});
    const Outcome<Picture> big = aimg.fillImageBgColor(two, {50, 60, 70, 80});
    ASSERT_TRUE(big.ok);
    EXPECT_EQ(pixels(*big.value),
              (std::vector<Px>{{0, 0, 0, 255}, {50, 60, 70, 80}, {5, 5, 5, 255}, {50, 60, 70, 80}}));
}

// Each failure must come back as ok false, no value and a non-empty message rather than as an
// exception: modes with no mask, fill colours of the wrong length or out of range, and a picture
// with no pixels.
TEST(BackgroundFill, FailuresStayInsideTheOutcome) {
    const std::vector<std::pair<Picture, std::vector<int>>> cases = {
        {Picture(2, 2, PixelMode::RGB), {255, 255, 255, 255}},  // no mask
        {Picture(2, 2, PixelMode::P), {255, 255, 255, 255}},
        {Picture(2, 2, PixelMode::CMYK), {255, 255, 255, 255}},
        {Picture(2, 2, PixelMode::RGBA), {255, 255}},  // colours refused
        {Picture(2, 2, PixelMode::RGBA), {255, 256, 0, 0}},
        {Picture(2, 2, PixelMode::RGBA), {0, 0, 0, -1}},
        {Picture(), {0, 0, 0, 0}},  // no pixels
    };
    for (const auto& [in, fill] : cases) {
        const Outcome<Picture> out = aimg.fillImageBgColor(in, fill);
        EXPECT_FALSE(out.ok) << modeName(in.mode);
        EXPECT_FALSE(out.value.has_value());
        ASSERT_TRUE(out.error.has_value());
        EXPECT_FALSE(out.error->empty());
    }
}
