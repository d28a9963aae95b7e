/*
 * Tests Aimg::imageHd, which encodes a Picture in the requested format and posts it as base64
 * inside a JSON record to the HD endpoint. It then reads the service's status and, when the status
 * is the text "100", downloads and decodes the picture named by the img URL. Each kind of failure
 * maps to a code in CodedOutcome: 300 for a bad record, status or downloaded file, 301 for an
 * encoder error, 302 for a failed or non-200 request, 303 for a failed download, and 304 for an
 * answer without a usable status. Any other service status becomes the code itself, with an empty
 * error text. HdRun makes a fresh LoopbackServer for each run and keeps the POST requests it saw.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "support/loopback_server.h"
#include "support/refused_port.h"
#include "tlibrary/aimg.h"

using namespace tlibrary;
using namespace imaging;
using testsupport::LoopbackServer;
using testsupport::Reply;
using testsupport::SeenRequest;

namespace {

const std::string kEndpoint = "/api/imagephd/";

Picture patterned(int w, int h, PixelMode mode) {
    Picture p(w, h, mode);
    // A pattern that varies from byte to byte, so that any swapped or dropped byte changes the
    // data.
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return p;
}

ConvertParams hdParams() {
    // The three parameters imageHd reads. RecordAndEncodingFailuresSendNothing removes each one in
    // turn.
    return {{"srcformat", std::string("png")}, {"machine_code", std::string("MC42")}, {"token", std::string("tok")}};
}

// One HD step against a fresh server whose endpoint answers `answer`; the
// enlarged picture is served at /out.png, a text at /text.
struct HdRun {
    LoopbackServer server;
    CodedOutcome outcome;
    std::vector<SeenRequest> posts;

    HdRun(const std::function<Reply(const LoopbackServer&)>& answer, const Picture& input,
          const ConvertParams& params, const std::vector<std::uint8_t>& enlarged = {}) {
        // The answer is built when the request arrives, so it can embed this same server's URLs.
        // The lambda captures this, so an HdRun must stay where it was built.
        server.route("POST", kEndpoint, [this, answer](const SeenRequest&) { return answer(server); });
        server.route("GET", "/out.png", Reply::bytes(enlarged, "image/png"));
        server.route("GET", "/text", Reply::text(200, "not a picture"));
        server.start();
        // imageHd runs inside the constructor, so outcome and posts are filled in as soon as the
        // object exists.
        outcome = Aimg(server.url(kEndpoint)).imageHd(input, params);
        // Keeps only POSTs, leaving out the GET that downloads the enlarged picture.
        for (const auto& r : server.requests())
            if (r.method == "POST") posts.push_back(r);
    }
};

std::function<Reply(const LoopbackServer&)> jsonText(const std::string& body) {
    return [body](const LoopbackServer&) { return Reply::text(200, body, "application/json"); };
}

}  // namespace

TEST(ImageHd, SuccessSendsTheRequestAndReturnsTheDownloadedPicture) {
    const Picture input = patterned(3, 2, PixelMode::RGB);
    const Picture bigger = patterned(6, 4, PixelMode::RGB);
    HdRun run(
        [](const LoopbackServer& s) {
            nlohmann::ordered_json answer;
            // Success is the text "100"; the extra member must be ignored.
            answer["status"] = "100";
            answer["img"] = s.url("/out.png");
            answer["extra"] = {1, 2};
            return Reply::json(answer);
        },
        input, hdParams(), encodePicture(bigger, "png"));

    ASSERT_TRUE(run.outcome.ok) << run.outcome.err.value_or("");
    // Success gives code 0 and an empty error text.
    EXPECT_EQ(run.outcome.code, 0);
    EXPECT_EQ(run.outcome.err, std::string());
    ASSERT_TRUE(run.outcome.img.has_value());
    EXPECT_EQ(run.outcome.img->width, 6);
    EXPECT_EQ(run.outcome.img->height, 4);
    EXPECT_EQ(run.outcome.img->format, "png");
    EXPECT_EQ(run.outcome.img->data, bigger.data);

    ASSERT_EQ(run.posts.size(), 1u);
    EXPECT_EQ(run.posts[0].header("Content-Type"), "application/json");
    const auto request = nlohmann::ordered_json::parse(run.posts[0].body);
    std::vector<std::string> keys;
    for (const auto& item : request.items()) keys.push_back(item.key());
    // The record's members come in this fixed order under their own names: machine_code is sent as
    // mcode, token as ctoken, and srcformat as extname.
    EXPECT_EQ(keys, (std::vector<std::string>{"mcode", "ctoken", "extname", "srimg"}));
    EXPECT_EQ(request["mcode"], "MC42");
    EXPECT_EQ(request["ctoken"], "tok");
    EXPECT_EQ(request["extname"], "png");
    // srimg holds the input picture encoded in srcformat and then base64.
    const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(request["srimg"].get<std::string>()));
    const Picture decoded = decodePicture(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size());
    EXPECT_EQ(decoded.format, "png");
    EXPECT_EQ(decoded.data, input.data);
}

TEST(ImageHd, ServiceStatusBecomesTheCode) {
    // Any status other than the text "100" is a service failure whose integer value becomes the
    // code. Texts are trimmed and may carry a sign, numbers are cut toward zero (402.9 gives 402,
    // -3.7 gives -3), and booleans count as 0 and 1.
    const std::vector<std::pair<std::string, int>> cases = {
        {R"({"status":100})", 100},  // only the text "100" is success
        {R"({"status":"403"})", 403},
        {R"({"status":" -7 "})", -7},
        {R"({"status":"+42"})", 42},
        {R"({"status":"302"})", 302},
        {R"({"status":false,"img":"http://127.0.0.1:1/x.png"})", 0},  // a failure whose code is 0
        {R"({"status":true})", 1},
        {R"({"status":402.9})", 402},
        {R"({"status":-3.7})", -3},
        {R"({"status":"100 "})", 100},
    };
    const Picture input = patterned(2, 2, PixelMode::RGB);
    for (const auto& [body, code] : cases) {
        HdRun run(jsonText(body), input, hdParams());
        EXPECT_FALSE(run.outcome.ok) << body;
        EXPECT_EQ(run.outcome.code, code) << body;
        EXPECT_FALSE(run.outcome.img.has_value());
        // The error is an empty string here, not nullopt.
        EXPECT_EQ(run.outcome.err, std::string()) << body;
    }
}

TEST(ImageHd, UnusableAnswersAndFetches) {
    struct Case {
        std::function<Reply(const LoopbackServer&)> answer;
        int code;
        std::string err;  // expected text, or a part of it for code 300
    };
    const auto successWith = [](const std::string& imgPath) {
        return [imgPath](const LoopbackServer& s) {
            return Reply::json({{"status", "100"}, {"img", s.url(imgPath)}});
        };
    };
    // A missing or wrongly cased status key, or an answer that is not an object, gives 304. A
    // status that is no whole number, a missing img, or unparsable JSON gives 300. A failed
    // download, or an img that is not an absolute URL, gives 303. A downloaded file that is not a
    // picture gives 300, and a non-200 answer from the endpoint gives 302.
    const std::vector<Case> cases = {
        {jsonText("{}"), 304, "Server response data invalid"},
        {jsonText(R"({"Status":"100"})"), 304, "Server response data invalid"},
        {jsonText(R"(["status"])"), 304, "Server response data invalid"},  // not an object
        {jsonText(R"("status")"), 304, "Server response data invalid"},
        {jsonText("null"), 304, "Server response data invalid"},
        {jsonText(R"({"status":"abc"})"), 300, "abc"},
        {jsonText(R"({"status":"4.5"})"), 300, "4.5"},
        {jsonText(R"({"status":""})"), 300, "not a whole number"},
        {jsonText(R"({"status":null})"), 300, "no integer value"},
        {jsonText(R"({"status":[100]})"), 300, "no integer value"},
        {jsonText(R"({"status":"99999999999"})"), 300, "out of range"},
        {jsonText(R"({"status":"100"})"), 300, "img"},
        {jsonText("not json"), 300, "parse error"},
        {jsonText(""), 300, "parse error"},
        {successWith("/missing.png"), 303, "Status code 404,Failed to download image:http://127.0.0.1:"},
        {jsonText(R"({"status":"100","img":"pictures/out.png"})"), 303, "Invalid URL"},
        {jsonText(R"({"status":"100","img":5})"), 303, "Invalid URL"},
        {successWith("/text"), 300, "cannot identify image file"},
        {[](const LoopbackServer&) { return Reply::text(500, "oops"); }, 302, "status code:500"},
        {[](const LoopbackServer&) { return Reply::text(404, "{}", "application/json"); }, 302, "status code:404"},
    };
    const Picture input = patterned(2, 2, PixelMode::RGB);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HdRun run(cases[i].answer, input, hdParams());
        EXPECT_FALSE(run.outcome.ok) << "case " << i;
        EXPECT_EQ(run.outcome.code, cases[i].code) << "case " << i << ": " << run.outcome.err.value_or("");
        EXPECT_FALSE(run.outcome.img.has_value());
        const std::string err = run.outcome.err.value_or("<none>");
        // Only the fixed texts of codes 304 and 302 are compared whole.
        if (cases[i].code == 304 || cases[i].code == 302)
            EXPECT_EQ(err, cases[i].err) << "case " << i;
        else
            EXPECT_NE(err.find(cases[i].err), std::string::npos) << "case " << i << ": " << err;
    }
}

TEST(ImageHd, UnreachableServiceIsCode302) {
    const testsupport::RefusedPort refused;
    const CodedOutcome outcome = Aimg(refused.url(kEndpoint)).imageHd(patterned(2, 2, PixelMode::RGB), hdParams());
    EXPECT_FALSE(outcome.ok);
    // A refused connection reaches imageHd as callJsonApi's "Network error", under code 302.
    EXPECT_EQ(outcome.code, 302);
    EXPECT_EQ(outcome.err, std::string("Network error"));
}

TEST(ImageHd, RecordAndEncodingFailuresSendNothing) {
    const auto anyAnswer = jsonText(R"({"status":"403"})");
    const Picture rgb = patterned(2, 2, PixelMode::RGB);
    // Each required parameter missing on its own gives code 300, with its name in the error and no
    // request sent.
    for (const std::string key : {"srcformat", "machine_code", "token"}) {
        ConvertParams params = hdParams();
        params.erase(key);
        HdRun run(anyAnswer, rgb, params);
        EXPECT_EQ(run.outcome.code, 300) << key;
        EXPECT_NE(run.outcome.err.value_or("").find(key), std::string::npos) << run.outcome.err.value_or("");
        EXPECT_TRUE(run.posts.empty()) << key;
    }

    // A picture with alpha cannot be sent as JPEG: the encoder's text, code 301.
    ConvertParams jpeg = hdParams();
    jpeg.set("srcformat", std::string("jpeg"));
    HdRun rgbaAsJpeg(anyAnswer, patterned(2, 2, PixelMode::RGBA), jpeg);
    EXPECT_FALSE(rgbaAsJpeg.outcome.ok);
    EXPECT_EQ(rgbaAsJpeg.outcome.code, 301);
    EXPECT_EQ(rgbaAsJpeg.outcome.err, std::string("cannot write mode RGBA as JPEG"));
    EXPECT_TRUE(rgbaAsJpeg.posts.empty());
}

TEST(ImageHd, TokenWithoutValueIsSentAsNull) {
    ConvertParams params = hdParams();
    // A parameter that is present but has no value (monostate) is sent as JSON null rather than
    // left out.
    params.set("token", std::monostate{});
    HdRun run(jsonText(R"({"status":"402"})"), patterned(2, 2, PixelMode::RGB), params);
    EXPECT_EQ(run.outcome.code, 402);
    ASSERT_EQ(run.posts.size(), 1u);
    const auto request = nlohmann::ordered_json::parse(run.posts[0].body);
    ASSERT_TRUE(request.contains("ctoken"));
    EXPECT_TRUE(request["ctoken"].is_null());
}

TEST(ImageHd, HostileAnswersCostLittleAndStaySmallInTheErrorText) {
    // Far deeper than a recursive walk of the value survives.
    constexpr std::size_t kDepth = 200000;
    // 200000 nested arrays, far deeper than recursion could handle.
    const std::string deepArray = std::string(kDepth, '[') + std::string(kDepth, ']');
    std::string deepObject;
    // kDepth / 4 = 50000 nested objects, each with the key "a".
    for (std::size_t i = 0; i < kDepth / 4; ++i) deepObject += "{\"a\":";
    deepObject += "1" + std::string(kDepth / 4, '}');
    // A string of over 100000 characters; error texts may quote only its start.
    const std::string longText = "\"x" + std::string(100000, '7') + "\"";

    struct Case {
        std::string body;
        int code;
        std::string err;  // a part of the expected text
    };
    // Deep or long values must be described briefly, by kind or by a short start of the text,
    // rather than printed whole. A deep value in an unrelated member must not stop the status from
    // being read.
    const std::vector<Case> cases = {
        {R"({"status":)" + deepArray + "}", 300, "no integer value: an array"},
        {R"({"status":)" + deepObject + "}", 300, "no integer value: an object"},
        {R"({"status":)" + longText + "}", 300, "not a whole number: \"x777"},
        {R"({"status":"100","img":)" + deepArray + "}", 303, "Invalid URL: 'img' is an array, not a text"},
        {R"({"status":"100","img":)" + deepObject + "}", 303, "Invalid URL: 'img' is an object, not a text"},
        {R"({"status":"100","img":)" + longText + "}", 303, "Invalid URL 'x777"},
        {R"({"status":"100","img":5})", 303, "Invalid URL: 'img' is 5, not a text"},
        {R"({"extra":)" + deepArray + R"(,"status":"403"})", 403, ""},
        {deepArray, 304, "Server response data invalid"},
    };
    const Picture input = patterned(2, 2, PixelMode::RGB);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A content type the test server does not compress on its own: packing
        // these bodies would take longer than the step itself.
        const std::string body = cases[i].body;
        HdRun run([body](const LoopbackServer&) { return Reply::text(200, body, "application/octet-stream"); }, input,
                  hdParams());
        EXPECT_FALSE(run.outcome.ok) << "case " << i;
        EXPECT_EQ(run.outcome.code, cases[i].code) << "case " << i << ": " << run.outcome.err.value_or("");
        const std::string err = run.outcome.err.value_or("<none>");
        EXPECT_NE(err.find(cases[i].err), std::string::npos) << "case " << i << ": " << err.substr(0, 300);
        // Every error text stays under 400 characters, whatever the size of the answer.
        EXPECT_LT(err.size(), 400u) << "case " << i;
    }
}

TEST(ImageHd, OversizedAnswerIsAFailedRequest) {
    LoopbackServer server;
    server.route("POST", kEndpoint,
                 Reply::gzip(R"({"status":"100","img":")" + std::string(1u << 20, 'a') + "\"}", "application/json"));
    server.start();
    HttpSettings settings;
    settings.maxBodyBytes = 64 * 1024;
    const CodedOutcome outcome =
        Aimg(server.url(kEndpoint), settings).imageHd(patterned(2, 2, PixelMode::RGB), hdParams());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, 302);
    // An answer over the cap counts as a failed request: code 302 with the generic text.
    EXPECT_EQ(outcome.err, std::string("Network error"));
}
