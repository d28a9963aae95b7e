/*
 * Tests the picture filters of Aimg: clarity, which chains deblur, an HD step over HTTP and
 * sharpen as its flags ask, and sharpen, brightness and deblur called directly. Pictures are built
 * from formulas by filled() and compared whole by expectSamePicture. One HD test runs against a
 * local LoopbackServer, and the others make the HD step fail before it reaches the network.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "tlibrary/aimg.h"

using namespace tlibrary;
using namespace imaging;

namespace {

// A picture whose samples are value(x, y, band); 16-bit for I;16.
Picture filled(int width, int height, PixelMode mode, const std::function<int(int, int, int)>& value,
               const std::string& format = "png") {
    Picture p(width, height, mode);
    p.format = format;
    // bandCount gives samples per pixel, so i indexes samples, not bytes.
    const int bands = bandCount(mode);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bands; ++b) {
                const std::size_t i = (static_cast<std::size_t>(y) * width + x) * bands + b;
                if (mode == PixelMode::I16) {
                    const auto v = static_cast<std::uint16_t>(value(x, y, b));
                    // An I;16 sample takes two bytes in the machine's byte order, so sample i
                    // starts at byte 2 * i.
                    std::memcpy(&p.data[2 * i], &v, 2);
                } else {
                    // 8-bit modes keep only the low byte of the value: 300 would be stored as 44.
                    p.data[i] = static_cast<std::uint8_t>(value(x, y, b));
                }
            }
    return p;
}

Picture noisy(int width, int height, PixelMode mode) {
    // Deterministic noise: at x = 1, y = 1, band 0 the sample is (37 + 11 + 1) % 256 = 49. Bands
    // differ by 71, so neighbouring bands never hold the same value.
    return filled(width, height, mode, [](int x, int y, int b) { return (x * 37 + y * 11 + b * 71 + x * y) % 256; });
}

// Left half `left`, right half `right`, in every band: a sharp vertical edge at x = 40.
Picture edge(PixelMode mode, int left, int right) {
    return filled(80, 20, mode, [=](int x, int, int) { return x < 40 ? left : right; });
}

int at(const Picture& p, int x, int y, int band = 0) {
    // Reads one byte per sample, so it suits only 8-bit modes.
    return p.data[(static_cast<std::size_t>(y) * p.width + x) * bandCount(p.mode) + band];
}

// The two weights add up to 1 (1.5 - 0.5), which the uniform-area test expects to leave flat areas
// unchanged.
const ConvertParams kDefaultSharpen{{"sharpen_alpha", 1.5}, {"sharpen_beta", -0.5}};

void expectSamePicture(const Picture& actual, const Picture& expected) {
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.mode, expected.mode);
    // Format is left out because each test checks it separately, since the filters clear it.
    EXPECT_EQ(actual.data, expected.data);
}

// ---- the clarity chain ------------------------------------------------------------

TEST(Clarity, WithoutStepsReturnsThePictureAsItCame) {
    const Aimg aimg;
    const Picture source = noisy(30, 20, PixelMode::RGB);
    // Absent flags, and flags present but false (of any kind), skip their step;
    // a false ishd must not reach the HD step, which would fail here.
    for (const ConvertParams& params :
         {ConvertParams{}, ConvertParams{{"isdeblur", false}, {"ishd", false}, {"issharpen", false}},
          ConvertParams{{"isdeblur", std::int64_t{0}}, {"ishd", std::monostate{}}, {"issharpen", std::string()}}}) {
        const CodedOutcome out = aimg.clarity(source, params);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.code, 0);
        EXPECT_FALSE(out.err.has_value());
        ASSERT_TRUE(out.img.has_value());
        expectSamePicture(*out.img, source);
        EXPECT_EQ(out.img->format, "png");  // untouched, so still the source's
    }
}

TEST(Clarity, DeblurAloneKeepsSamplesAndDropsFormat) {
    const Aimg aimg;
    for (PixelMode mode : {PixelMode::L, PixelMode::LA, PixelMode::RGB, PixelMode::RGBA}) {
        SCOPED_TRACE(modeName(mode));
        const Picture source = noisy(30, 20, mode);
        const CodedOutcome out = aimg.clarity(source, {{"isdeblur", true}});
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.code, 0);
        EXPECT_FALSE(out.err.has_value());
        ASSERT_TRUE(out.img.has_value());
        expectSamePicture(*out.img, source);
        // A step that ran leaves an empty format, which tells this result apart from the untouched
        // source of the first test.
        EXPECT_EQ(out.img->format, "");
    }
}

TEST(Clarity, FailedHdStepKeepsItsResultAndSharpenStillRuns) {
    // Without srcformat, machine_code and token the HD step cannot even encode
    // the picture: it fails without touching the network.
    const Aimg aimg;
    const Picture source = noisy(40, 30, PixelMode::RGB);
    // The same call without a chain gives the code and the error that clarity must pass on.
    const CodedOutcome hdAlone = aimg.imageHd(source, {});
    ASSERT_FALSE(hdAlone.ok);

    ConvertParams params = kDefaultSharpen;
    params.set("ishd", true);
    CodedOutcome out = aimg.clarity(source, params);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, hdAlone.code);
    EXPECT_EQ(out.err, hdAlone.err);
    ASSERT_TRUE(out.img.has_value());
    expectSamePicture(*out.img, source);  // no sharpen asked: the picture that went in

    params.set("issharpen", true);
    params.set("isdeblur", true);
    out = aimg.clarity(source, params);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, hdAlone.code);
    EXPECT_EQ(out.err, hdAlone.err);
    ASSERT_TRUE(out.img.has_value());
    // With issharpen set, the output is the sharpened source, since the failed HD step hands on no
    // larger picture.
    expectSamePicture(*out.img, aimg.sharpen(source, params));  // sharpened, not enlarged
    EXPECT_EQ(out.img->format, "");

    // An error of the sharpen step replaces the HD step's failure.
    params.erase("sharpen_beta");
    // Without sharpen_beta, the sharpen step throws, and the exception leaves clarity in place of
    // the HD failure's outcome.
    EXPECT_THROW(aimg.clarity(source, params), MissingKeyError);
}

TEST(Clarity, SuccessfulHdStepHandsItsPictureToSharpenAndLeavesAnEmptyText) {
    const Picture source = noisy(30, 20, PixelMode::RGB);
    const Picture enlarged = noisy(60, 40, PixelMode::RGB);
    testsupport::LoopbackServer server;
    server.route("POST", "/api/imagephd/", [&server](const testsupport::SeenRequest&) {
        // The JSON reply points img back at this server, so the enlarged picture is downloaded
        // locally too.
        return testsupport::Reply::json({{"status", "100"}, {"img", server.url("/big.png")}});
    });
    server.route("GET", "/big.png", testsupport::Reply::bytes(encodePicture(enlarged, "png"), "image/png"));
    server.start();

    const ConvertParams params{{"srcformat", std::string("png")},
                               {"machine_code", std::string("MC1")},
                               {"token", std::string("t")},
                               {"isdeblur", true},
                               {"ishd", true},
                               {"issharpen", true},
                               {"sharpen_alpha", 1.5},
                               {"sharpen_beta", -0.5}};
    const CodedOutcome out = Aimg(server.url("/api/imagephd/")).clarity(source, params);
    EXPECT_TRUE(out.ok) << out.err.value_or("");
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.err, std::string());  // an HD step ran: the empty text, not no value
    ASSERT_TRUE(out.img.has_value());
    // Expected result: deblur keeps the RGB samples, the HD step swaps in the 60 x 40 download,
    // and sharpen runs on that with the default weights.
    expectSamePicture(*out.img, Aimg().sharpen(enlarged, kDefaultSharpen));
}

// ---- sharpen ------------------------------------------------------------------------

TEST(Sharpen, LeavesUniformAreasAlone) {
    const Aimg aimg;
    for (PixelMode mode : {PixelMode::L, PixelMode::RGB, PixelMode::RGBA, PixelMode::CMYK}) {
        SCOPED_TRACE(modeName(mode));
        // Each band is flat: 10, 70, 130 and 190 for bands 0 to 3.
        const Picture source = filled(50, 40, mode, [](int, int, int b) { return 10 + 60 * b; });
        expectSamePicture(aimg.sharpen(source, kDefaultSharpen), source);
    }
}

TEST(Sharpen, OvershootsAcrossAnEdgeAndClamps) {
    const Aimg aimg;
    // Alpha is sharpened like any other band.
    for (PixelMode mode : {PixelMode::L, PixelMode::RGBA}) {
        SCOPED_TRACE(modeName(mode));
        // The edge is 30 on the left and 225 on the right, so pixels 39 and 40 sit on either side
        // of it.
        const Picture out = aimg.sharpen(edge(mode, 30, 225), kDefaultSharpen);
        EXPECT_EQ(out.mode, mode);
        EXPECT_EQ(out.format, "");
        for (int b = 0; b < bandCount(mode); ++b) {
            EXPECT_EQ(at(out, 39, 10, b), 0);      // 1.5 * 30 - 0.5 * ~127 is below 0
            EXPECT_EQ(at(out, 40, 10, b), 255);    // 1.5 * 225 - 0.5 * ~127 is above 255
            EXPECT_LT(at(out, 30, 10, b), 30);     // darker than the flat area, not yet clamped
            EXPECT_GT(at(out, 30, 10, b), 0);
            EXPECT_GT(at(out, 50, 10, b), 225);
            EXPECT_LT(at(out, 50, 10, b), 255);
        }
    }
}

TEST(Sharpen, TakesWholeNumberWeights) {
    const Aimg aimg;
    const Picture source = noisy(30, 20, PixelMode::RGB);
    // Whole-number weights of 1 and 0 keep only the original sample, so the noisy picture must
    // come back unchanged. This shows that int64 values are read as weights.
    expectSamePicture(aimg.sharpen(source, {{"sharpen_alpha", std::int64_t{1}}, {"sharpen_beta", std::int64_t{0}}}),
                      source);
}

TEST(Sharpen, FailsWithoutEitherWeight) {
    const Aimg aimg;
    const Picture source = noisy(30, 20, PixelMode::RGB);
    EXPECT_THROW(aimg.sharpen(source, {{"sharpen_alpha", 1.5}}), MissingKeyError);
    EXPECT_THROW(aimg.sharpen(source, {{"sharpen_beta", -0.5}}), MissingKeyError);
    // The same missing weight also throws when sharpen is reached through clarity.
    EXPECT_THROW(aimg.clarity(source, {{"issharpen", true}, {"sharpen_alpha", 1.5}}), MissingKeyError);
}

// ---- brightness ------------------------------------------------------------------------

TEST(Brightness, TakesTheAbsoluteValueAndClamps) {
    const Aimg aimg;
    const Picture ramp = filled(256, 2, PixelMode::L, [](int x, int, int) { return x; });
    // Alpha -1 with beta 0 gives |-x| = x, so the ramp comes back as it was.
    expectSamePicture(aimg.brightness(ramp, {{"brightness_alpha", -1.0}, {"brightness_beta", 0.0}}), ramp);

    const Picture out = aimg.brightness(ramp, {{"brightness_alpha", 1.0}, {"brightness_beta", -300.0}});
    EXPECT_EQ(at(out, 0, 0), 255);   // |0 - 300| clamped
    EXPECT_EQ(at(out, 45, 0), 255);  // |45 - 300| = 255
    // Only x above 45 falls below 255: at x = 255 the value is |255 - 300| = 45.
    EXPECT_EQ(at(out, 255, 0), 45);
    EXPECT_EQ(out.format, "");

    EXPECT_THROW(aimg.brightness(ramp, {{"brightness_alpha", 1.0}}), MissingKeyError);
}

// ---- kinds of picture the arrays do not hold as colours -----------------------------------

TEST(Filters, WorkOnColoursOfPaletteAndBilevelPicturesAndKeepOtherKinds) {
    const Aimg aimg;
    // Indices 0, 1 and 2 repeat along each row and point at red, green and blue.
    Picture palette = filled(6, 4, PixelMode::P, [](int x, int, int) { return x % 3; });
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    const Picture paletteRgb = filled(6, 4, PixelMode::RGB, [](int x, int, int b) { return x % 3 == b ? 255 : 0; });

    Picture transparent = palette;
    // Index 2 has no entry in paletteAlpha and is expected to be opaque.
    transparent.paletteAlpha = {255, 0};  // index 1 transparent, index 2 opaque
    const Picture transparentRgba = filled(6, 4, PixelMode::RGBA, [](int x, int, int b) {
        // Band 3 holds alpha: 0 where the index is 1, and 255 elsewhere.
        return b == 3 ? (x % 3 == 1 ? 0 : 255) : (x % 3 == b ? 255 : 0);
    });

    const Picture bilevel = filled(6, 4, PixelMode::Bilevel, [](int x, int y, int) { return (x + y) % 2 ? 255 : 0; });
    const Picture bilevelGrey = filled(6, 4, PixelMode::L, [](int x, int y, int) { return (x + y) % 2 ? 255 : 0; });

    const Picture cmyk = noisy(6, 4, PixelMode::CMYK);
    // Samples reach 1000 * 5 + 20000 * 3 = 65000, which still fits in 16 bits.
    const Picture grey16 = filled(6, 4, PixelMode::I16, [](int x, int y, int) { return 1000 * x + 20000 * y; });

    const std::pair<const Picture*, const Picture*> cases[] = {{&palette, &paletteRgb},
                                                               {&transparent, &transparentRgba},
                                                               {&bilevel, &bilevelGrey},
                                                               {&cmyk, &cmyk},
                                                               {&grey16, &grey16}};
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(modeName(source->mode));
        // Deblur with no params checks the conversion. Palette and bilevel pictures come back as
        // RGB, RGBA or L colours, and CMYK and I;16 come back as they were.
        const Picture out = aimg.deblur(*source, {});
        expectSamePicture(out, *expected);
        // No case keeps a palette in the result.
        EXPECT_TRUE(out.palette.empty());
        EXPECT_EQ(out.format, "");
    }
    // Sharpening keeps 16-bit samples; brightness always gives 8-bit grey.
    const Picture flat16 = filled(40, 30, PixelMode::I16, [](int, int, int) { return 40000; });
    expectSamePicture(aimg.sharpen(flat16, kDefaultSharpen), flat16);
    expectSamePicture(aimg.brightness(flat16, {{"brightness_alpha", 0.001}, {"brightness_beta", 2.0}}),
                      filled(40, 30, PixelMode::L, [](int, int, int) { return 42; }));
}

}  // namespace
