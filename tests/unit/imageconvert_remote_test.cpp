// Web sources: whatever a loopback server answers is taken as the picture.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/conversion_fixtures.h"
#include "support/loopback_server.h"
#include "support/refused_port.h"
#include "tlibrary/imageconvert.h"
#include "imaging/picture.h"

using namespace tlibrary;
using namespace imaging;
using testsupport::LoopbackServer;
using testsupport::patternPicture;
using testsupport::Reply;
using testsupport::ScratchDir;
using testsupport::writeBytes;

namespace {

// Copies the bytes into a string so that a picture can be served as the body of a text reply with
// any status.
std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// With `isremote` true, `srcpic` is fetched as a URL instead of being opened as a file.
ConvertParams remoteParams(const std::string& url, const std::string& target) {
    return ConvertParams{{"isremote", true}, {"srcpic", url}, {"tarpic", target}};
}

// Whatever the server answers is the source, status or not; only a body that
// is no picture, or no answer at all, fails.
TEST(ImageConvertRemote, WebSourceBodyIsTheSource) {
    const auto png = encodePicture(patternPicture(30, 20, PixelMode::RGB), "png");
    // A 404 reply whose body is a valid PNG is still expected to convert, because the status is
    // not checked.
    Reply notFoundWithPicture = Reply::text(404, asText(png), "image/png");
    LoopbackServer server;
    server.route("GET", "/pic.png", Reply::bytes(png, "image/png"));
    server.route("GET", "/gone.png", notFoundWithPicture);
    // The 500 reply fails only because its HTML body is not a picture.
    server.route("GET", "/error.png", Reply::text(500, "<html><body>Internal error</body></html>", "text/html"));
    server.start();
    ScratchDir dir;

    struct Row { const char* path; bool ok; };
    for (const Row row : {Row{"/pic.png", true}, Row{"/gone.png", true}, Row{"/error.png", false}}) {
        SCOPED_TRACE(row.path);
        // `row.path + 1` skips the leading slash, so each row writes its own target, for example
        // "/pic.png" gives "outpic.png.jpg".
        const std::string tar = dir.path(std::string("out") + (row.path + 1) + ".jpg");
        ConvertParams params = remoteParams(server.url(row.path), tar);
        const ConvertOutcome out = ImageConvert("").convert(params);
        if (row.ok) {
            ASSERT_TRUE(out.ok) << out.err.value_or("");
            EXPECT_EQ(params.getString("srcformat"), "png");
            const Picture written = openPicture(tar);
            EXPECT_EQ(written.format, "jpeg");
            EXPECT_EQ(written.width, 30);
            EXPECT_EQ(written.height, 20);
        } else {
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(out.code, 300);
            EXPECT_TRUE(out.err && !out.err->empty());
            // Nothing was opened, so the record never gets a `srcformat`.
            EXPECT_FALSE(params.contains("srcformat"));
            EXPECT_FALSE(std::filesystem::exists(tar));
        }
    }
    // One request per row, so no source is fetched twice.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(ImageConvertRemote, UnreachableWebSourceFails) {
    // Connections to this port are refused, so the fetch fails without any answer.
    const testsupport::RefusedPort refused;
    ScratchDir dir;
    ConvertParams params = remoteParams(refused.url("/pic.png"), dir.path("out.png"));
    const ConvertOutcome out = ImageConvert("").convert(params);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 300);
    EXPECT_TRUE(out.err && !out.err->empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.png")));
}

// A source that keeps trickling data is cut off once the cancel flag is set,
// long before the server would finish.
TEST(ImageConvertRemote, CancelFlagEndsAWebSourceThatKeepsTrickling) {
    LoopbackServer server;
    // The body is 100000 bytes that are not a picture and arrive slowly, so without cancelling the
    // download would run for a long time.
    server.route("GET", "/endless.png", Reply::trickle(std::string(100000, 'x'), std::chrono::milliseconds(20)));
    server.start();
    ScratchDir dir;
    // The flag is shared between this thread and the converter, which is expected to check it
    // while reading.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    ImageConvert converter("");
    converter.setCancelFlag(cancel);
    ConvertParams params = remoteParams(server.url("/endless.png"), dir.path("out.png"));

    auto running = std::async(std::launch::async, [&] { return converter.convert(params); });
    // After 300 ms the conversion must still be running, which shows the download was not finished
    // before the flag is set.
    EXPECT_EQ(running.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    cancel->store(true);
    // The 60 s wait is only an upper bound; returning well before it shows the flag cut the
    // download short.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ConvertOutcome out = running.get();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 300);
    // The error text names the cancellation, which tells it apart from a failed download.
    EXPECT_NE(out.err.value_or("").find("cancelled"), std::string::npos) << out.err.value_or("");
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.png")));
}

}  // namespace
