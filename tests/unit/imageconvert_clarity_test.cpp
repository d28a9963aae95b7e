// The clarity chain inside a conversion: the local steps, and the HD step
// talking to a loopback service.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/conversion_fixtures.h"
#include "support/loopback_server.h"
#include "tlibrary/imageconvert.h"
#include "imaging/picture.h"

using namespace tlibrary;
using namespace imaging;
using testsupport::localParams;
using testsupport::LoopbackServer;
using testsupport::patternPicture;
using testsupport::Reply;
using testsupport::ScratchDir;
using testsupport::writeBytes;

namespace {

// The local clarity steps run inside the conversion: deblur passes the
// samples through, and a sharpen step without its weights fails with 300.
TEST(ImageConvertClarity, LocalSteps) {
    // The 24 x 18 RGBA source is written as PNG, a lossless format, so any change in the samples
    // after conversion can only come from the clarity steps.
    ScratchDir dir;
    const Picture source = patternPicture(24, 18, PixelMode::RGBA);
    const std::string src = dir.path("src.png");
    writeBytes(src, encodePicture(source, "png"));

    ConvertParams deblur = localParams(src, dir.path("deblur.png"));
    deblur.set("isdeblur", true);
    // With `ishd` false only the local deblur step runs; the converter is built with an empty
    // service URL, so an HD step would have no service to reach.
    deblur.set("ishd", false);
    const ConvertOutcome ok = ImageConvert("").convert(deblur);
    ASSERT_TRUE(ok.ok) << ok.err.value_or("");
    const Picture result = openPicture(dir.path("deblur.png"));
    EXPECT_EQ(result.mode, PixelMode::RGBA);
    // Exact equality holds only if deblur leaves every sample, alpha included, as it was.
    EXPECT_EQ(result.data, source.data);

    ConvertParams sharpen = localParams(src, dir.path("sharpen.png"));
    sharpen.set("issharpen", true);
    // Only `sharpen_alpha` is given and no weights, which the test expects to end the conversion
    // with code 300.
    sharpen.set("sharpen_alpha", 1.5);
    const ConvertOutcome failed = ImageConvert("").convert(sharpen);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.code, 300);
    // The record still gets the detected `srcformat` although the sharpen step failed, so the
    // source was opened before that step ran.
    EXPECT_EQ(sharpen.getString("srcformat"), "png");
    EXPECT_FALSE(std::filesystem::exists(dir.path("sharpen.png")));
}

// Builds a local source record with `ishd` set; `machine_code` is expected in the service request
// as `mcode` and `token` goes along with it.
ConvertParams hdParams(const std::string& source, const std::string& target) {
    ConvertParams params{{"isremote", false}, {"srcpic", source}, {"tarpic", target}, {"ishd", true},
                         {"machine_code", std::string("MC42")}, {"token", std::string("tok")}};
    return params;
}

// The service refusing the enlargement ends the conversion with its status;
// the request already carried the detected source format.
TEST(ImageConvertClarity, HdFailureReturnsTheServiceStatusAndWritesNothing) {
    LoopbackServer service;
    // The service answers with the status as the text "403", and the outcome is expected to carry
    // it as the number 403.
    service.route("POST", "/api/imagephd/", Reply::json({{"status", "403"}}));
    service.start();
    ScratchDir dir;
    const std::string src = dir.path("src.bmp"), tar = dir.path("out.png");
    writeBytes(src, encodePicture(patternPicture(16, 12, PixelMode::RGB), "bmp"));

    ConvertParams params = hdParams(src, tar);
    // The caller's upper-case "BMP" is replaced by the detected lower-case name, which the request
    // body's `extname` also carries.
    params.set("srcformat", std::string("BMP"));
    const ConvertOutcome out = ImageConvert(service.url("/api/imagephd/")).convert(params);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 403);
    // `err` holds an empty string rather than no value at all.
    EXPECT_EQ(out.err, std::optional<std::string>(""));
    EXPECT_EQ(params.getString("srcformat"), "bmp");
    EXPECT_FALSE(std::filesystem::exists(tar));
    // Only the source is left in the directory, so the failed HD step leaves no file behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"src.bmp"});

    const auto requests = service.requests();
    // Exactly one request reaches the service, so a refusal is not retried.
    ASSERT_EQ(requests.size(), 1u);
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body.at("extname"), "bmp");
    EXPECT_EQ(body.at("mcode"), "MC42");
}

// After an enlargement the size rules apply to the enlarged picture.
TEST(ImageConvertClarity, ResizeFollowsTheEnlargedPicture) {
    LoopbackServer service;
    service.route("GET", "/result.png", Reply::bytes(encodePicture(patternPicture(40, 30, PixelMode::RGB), "png"), "image/png"));
    // The handler builds the link when the request arrives and points it back at this same
    // server's `/result.png`; the test expects status "100" to count as success.
    service.route("POST", "/api/imagephd/", [&service](const testsupport::SeenRequest&) {
        return Reply::json({{"status", "100"}, {"img", service.url("/result.png")}});
    });
    service.start();
    ScratchDir dir;
    const std::string src = dir.path("src.png"), tar = dir.path("out.tiff");
    writeBytes(src, encodePicture(patternPicture(20, 10, PixelMode::RGB), "png"));

    ConvertParams params = hdParams(src, tar);
    params.set("isresize", true);
    // Rule 0 fixes the width and scales the height from the enlarged 40 x 30 picture: 30 * 20 / 40
    // = 15, and `size_h` is unused. Scaling from the 20 x 10 source would give a height of 10.
    params.set("size_ratio", std::int64_t{0});
    params.set("size_w", std::int64_t{20});
    params.set("size_h", std::int64_t{10});
    const ConvertOutcome out = ImageConvert(service.url("/api/imagephd/")).convert(params);
    ASSERT_TRUE(out.ok) << out.err.value_or("");
    const Picture written = openPicture(tar);
    EXPECT_EQ(written.width, 20);
    EXPECT_EQ(written.height, 15);
}

}  // namespace
