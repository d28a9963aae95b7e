/*
 * Exercises the HTTP helpers against in-process servers. callJsonApi posts an ordered JSON record,
 * succeeds only on status 200, and turns every failure without an answer into "Network error".
 * netImageBytes and downNetImage fetch with GET, follow redirects, refuse ftp and file addresses,
 * and put the status in their error texts. httpGet returns any status and throws only when no
 * answer arrives. HttpSettings carries connect, read and overall time limits and a body cap
 * applied after content decoding, and the tests check that each limit is reported under its own
 * name.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/loopback_server.h"
#include "support/refused_port.h"
#include "support/scripted_socket_server.h"
#include "support/unanswered_port.h"
#include "tlibrary/http_client.h"

using namespace tlibrary;
using testsupport::LoopbackServer;
using testsupport::RefusedPort;
using testsupport::Reply;
using testsupport::UnansweredPort;
using namespace std::chrono_literals;

namespace {

// Turns a body into a string so that gtest can compare it and print it readably.
std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the file whole, in binary mode; a missing file gives an empty string because the
    // stream fails at once.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For tests about a time limit: each sets the limit it is about, and the
// server stays silent far longer than that.
HttpSettings quick() {
    HttpSettings s;
    s.connectTimeout = 2s;
    s.readTimeout = 1s;
    return s;
}

// For tests that are not about time: limits that no stall of the machine
// comes near, yet below the suite's own time-out.
HttpSettings patient() {
    HttpSettings s;
    s.connectTimeout = 60s;
    s.readTimeout = 60s;
    return s;
}

}  // namespace

TEST(CallJsonApi, PostsMembersInOrderAsUtf8Json) {
    LoopbackServer server;
    server.route("POST", "/api", Reply::json({{"status", "100"}}));
    server.start();

    // ordered_json keeps insertion order, which the exact body comparison below depends on.
    nlohmann::ordered_json data;
    data["mcode"] = "M1";
    // A null member must be sent as JSON null, not dropped.
    data["ctoken"] = nullptr;
    data["extname"] = "png";
    data["srimg"] = "图";
    const auto result = callJsonApi(server.url("/api"), data);

    ASSERT_TRUE(result.ok) << result.error.value_or("");
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(result.value->status, 200);
    EXPECT_EQ(nlohmann::json::parse(text(result.value->body)), nlohmann::json({{"status", "100"}}));

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    // Compact serialisation in insertion order, with the non-ASCII value written as raw bytes
    // rather than as an escape sequence.
    EXPECT_EQ(seen[0].body, "{\"mcode\":\"M1\",\"ctoken\":null,\"extname\":\"png\",\"srimg\":\"\xE5\x9B\xBE\"}");
}

TEST(CallJsonApi, OnlyStatus200Succeeds) {
    LoopbackServer server;
    // Every status other than 200, including 201 and 204, is a failure with no value and the bare
    // status in the error.
    for (int status : {201, 204, 404, 500})
        server.route("POST", "/s" + std::to_string(status), Reply::text(status, "{}", "application/json"));
    server.start();
    for (int status : {201, 204, 404, 500}) {
        const auto result = callJsonApi(server.url("/s" + std::to_string(status)), nlohmann::ordered_json::object());
        EXPECT_FALSE(result.ok) << status;
        EXPECT_FALSE(result.value.has_value());
        EXPECT_EQ(result.error.value_or(""), "status code:" + std::to_string(status));
    }
}

TEST(CallJsonApi, EveryFailureWithoutAnswerIsNetworkError) {
    const RefusedPort refused;
    LoopbackServer server;
    server.route("POST", "/api", Reply::json({{"status", "100"}}));
    // The stall is far longer than quick()'s read limit, so this case ends by time-out after about
    // a second.
    server.route("POST", "/stall", Reply::stall(1h, Reply::json({{"status", "100"}})));
    // A redirect to another scheme must fail rather than read a local file.
    server.route("POST", "/to-file", Reply::redirect("file:///etc/hostname", 307));
    server.start();
    const std::string withoutScheme = server.url("/api").substr(std::string("http://").size());

    const std::vector<std::pair<std::string, nlohmann::ordered_json>> cases = {
        {refused.url("/api"), {{"a", 1}}},
        {withoutScheme, {{"a", 1}}},
        {"not a url", {{"a", 1}}},
        {server.url("/stall"), {{"a", 1}}},
        {server.url("/to-file"), {{"a", 1}}},
        {server.url("/api"), {{"a", std::string("\xFF\xFE")}}},  // not UTF-8: cannot be written as JSON
    };
    for (const auto& [url, data] : cases) {
        const auto result = callJsonApi(url, data, quick());
        EXPECT_FALSE(result.ok) << url;
        EXPECT_FALSE(result.value.has_value());
        EXPECT_EQ(result.error.value_or(""), "Network error") << url;
    }
    // Neither the address without scheme nor the unwritable record reached the server.
    for (const auto& seen : server.requests()) EXPECT_NE(seen.path, "/api");
}

TEST(CallJsonApi, FollowsRedirectKeepingThePostFor307) {
    LoopbackServer server;
    // Status 307 keeps the method and the body, so the second request is a POST to /new carrying
    // the same JSON.
    server.route("POST", "/old", Reply::redirect("/new", 307));
    server.route("POST", "/new", Reply::json({{"status", "100"}}));
    server.start();
    const auto result = callJsonApi(server.url("/old"), {{"k", "v"}});
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/new");
    EXPECT_EQ(seen[1].body, "{\"k\":\"v\"}");
}

TEST(NetImageBytes, ReturnsBodyAsItCame) {
    LoopbackServer server;
    // The payload holds a NUL byte and 0xFF, so any text handling of the body would change the
    // result.
    const std::vector<std::uint8_t> payload = {0x89, 'P', 'N', 'G', 0, 1, 2, 0xFF};
    server.route("GET", "/pic", Reply::bytes(payload));
    server.route("GET", "/empty", Reply::text(200));
    // The body arrives gzip-encoded, and the result must be the decoded bytes.
    server.route("GET", "/zipped", Reply::gzip(std::string(5000, 'z') + "end"));
    server.route("GET", "/hop1", Reply::redirect("/hop2", 301));
    // The second hop redirects to an absolute URL built from the running server, while the first
    // uses a relative one.
    server.route("GET", "/hop2", [&server](const testsupport::SeenRequest&) {
        return Reply::redirect(server.url("/pic"), 302);
    });
    server.start();

    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
        {"/pic", payload},
        {"/empty", {}},
        {"/zipped", [] {
             std::string s = std::string(5000, 'z') + "end";
             return std::vector<std::uint8_t>(s.begin(), s.end());
         }()},
        {"/hop1", payload},
    };
    for (const auto& [path, expected] : cases) {
        const auto result = netImageBytes(server.url(path));
        ASSERT_TRUE(result.ok) << path << ": " << result.error.value_or("");
        EXPECT_EQ(*result.value, expected) << path;
        // On success the error holds an empty string rather than nullopt, unlike callJsonApi.
        EXPECT_EQ(result.error, std::string()) << path;
    }
}

TEST(NetImageBytes, ReportsStatusOrTheReason) {
    const RefusedPort refused;
    LoopbackServer server;
    server.route("GET", "/missing", Reply::text(404, "no"));
    server.route("GET", "/created", Reply::text(201, "x"));
    server.route("GET", "/to-ftp", Reply::redirect("ftp://127.0.0.1:1/pic.png"));
    server.start();

    auto result = netImageBytes(server.url("/missing"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.value.has_value());
    // The text is "Status code N,Failed to download image:" followed by the requested URL.
    EXPECT_EQ(result.error.value_or(""), "Status code 404,Failed to download image:" + server.url("/missing"));
    EXPECT_EQ(netImageBytes(server.url("/created")).error.value_or(""),
              "Status code 201,Failed to download image:" + server.url("/created"));

    // Other schemes are refused outright, also where a redirect leads; the
    // reason names the scheme rather than a failed connection.
    for (const std::string& url : {server.url("/to-ftp"), std::string("file:///etc/hostname"),
                                  std::string("ftp://127.0.0.1:1/pic.png")}) {
        result = netImageBytes(url);
        EXPECT_FALSE(result.ok) << url;
        const std::string why = result.error.value_or("");
        // The reason must name the refused scheme and must not read as a connection failure.
        EXPECT_TRUE(why.find("ftp") != std::string::npos || why.find("file") != std::string::npos) << why;
        EXPECT_EQ(why.find("connect"), std::string::npos) << why;
    }
    // A refused connection gives some non-empty reason; its exact wording is not checked.
    result = netImageBytes(refused.url("/api"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.value_or("").empty());
}

TEST(NetImageBytes, ReadTimeOutBoundsEachWaitNotTheWholeAnswer) {
    LoopbackServer server;
    // Longer in all than the read time-out, but never more than 0.25 s without
    // a byte: a stall of the machine of several seconds on top still fits.
    const std::string body = "abcdefghijklmnopqrstuvwx";
    // 24 bytes at 250 ms intervals take about 6 s in all, more than the 5 s read limit, yet no
    // single gap comes near that limit.
    server.route("GET", "/slow", Reply::trickle(body, 250ms));
    server.route("GET", "/stalled", Reply::stall(1h, Reply::text(200, "late")));
    server.start();
    HttpSettings settings = patient();
    settings.readTimeout = 5s;

    const auto slow = netImageBytes(server.url("/slow"), settings);
    ASSERT_TRUE(slow.ok) << slow.error.value_or("");
    EXPECT_EQ(text(*slow.value), body);

    // A server that never answers ends at the read time-out, named as such.
    settings.readTimeout = 1s;
    const auto stalled = netImageBytes(server.url("/stalled"), settings);
    EXPECT_FALSE(stalled.ok);
    // The read time-out text names the URL and the limit in milliseconds: 1s is shown as 1000 ms.
    EXPECT_NE(stalled.error.value_or("").find("Read timed out: no data from '" + server.url("/stalled") + "' for 1000 ms"),
              std::string::npos)
        << stalled.error.value_or("");
}

TEST(NetImageBytes, OverallLimitEndsASteadyTrickle) {
    LoopbackServer server;
    // Never silent for long, but it would take a minute in all.
    server.route("GET", "/trickle", Reply::trickle(std::string(600, 't'), 100ms));
    server.start();
    HttpSettings settings = patient();
    settings.totalTimeout = 1s;

    const auto result = netImageBytes(server.url("/trickle"), settings);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.value_or("").find("took longer than the limit of 1000 ms"), std::string::npos)
        << result.error.value_or("");
}

TEST(NetImageBytes, HeaderLinesCountAsData) {
    // The head alone takes longer than the read time-out, a line at a time
    // (as above, a stall of several seconds on top still fits between two).
    std::vector<testsupport::ScriptPiece> script = {{0ms, "HTTP/1.1 200 OK\r\n"}};
    // 24 header lines at 250 ms each, plus the last piece, take about 6.25 s. That is longer than
    // the 5 s read limit, so the request would fail if only body bytes counted as data.
    for (int i = 0; i < 24; ++i) script.push_back({250ms, "X-Slow-" + std::to_string(i) + ": y\r\n"});
    script.push_back({250ms, "Content-Length: 2\r\nConnection: close\r\n\r\nok"});
    const testsupport::ScriptedSocketServer server(script);
    HttpSettings settings = patient();
    settings.readTimeout = 5s;

    const auto result = netImageBytes(server.url("/slow-head"), settings);
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    EXPECT_EQ(text(*result.value), "ok");
}

TEST(HttpClient, BodyIsCappedAfterContentDecoding) {
    // 64 KiB, which the expected message below writes as 65536.
    constexpr std::size_t kCap = 64 * 1024;
    LoopbackServer server;
    server.route("GET", "/exact", Reply::text(200, std::string(kCap, 'e')));
    server.route("GET", "/over", Reply::text(200, std::string(kCap + 1, 'o')));
    // A few kilobytes on the wire that unpack to 2 MiB.
    server.route("GET", "/bomb", Reply::gzip(std::string(2u << 20, '\0')));
    // The same compressed answer is also served for POST, so that callJsonApi is checked against
    // the cap too.
    server.route("POST", "/bomb", Reply::gzip(std::string(2u << 20, '\0'), "application/json"));
    server.start();
    HttpSettings settings = patient();
    settings.maxBodyBytes = kCap;
    const std::string tooLarge = "is larger than the limit of 65536 bytes";

    const auto exact = netImageBytes(server.url("/exact"), settings);
    ASSERT_TRUE(exact.ok) << exact.error.value_or("");
    // A body of exactly the cap is accepted, so the limit is inclusive.
    EXPECT_EQ(exact.value->size(), kCap);

    for (const std::string path : {"/over", "/bomb"}) {
        const auto result = netImageBytes(server.url(path), settings);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_NE(result.error.value_or("").find(tooLarge), std::string::npos) << result.error.value_or("");
        try {
            // httpGet reports a broken cap by throwing std::runtime_error with the same text.
            httpGet(server.url(path), settings);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(tooLarge), std::string::npos) << e.what();
        }
    }
    const auto posted = callJsonApi(server.url("/bomb"), {{"k", "v"}}, settings);
    EXPECT_FALSE(posted.ok);
    // callJsonApi turns the broken cap into its generic error text.
    EXPECT_EQ(posted.error.value_or(""), "Network error");
}

// The buffer grows in steps that end at the cap, so a request that breaks
// the cap holds no more than it: doubling from the size of the first piece
// would pass 3,000,000 bytes on its way to 4 MiB. A length announced by the
// server is room taken at once, unless it breaks the cap; a gzip answer's
// decoded length is not known. Binary answers go out as they are, so their
// length is announced (text the server would compress).
TEST(HttpClient, BodyBufferNeverGrowsPastTheCap) {
    // 3,000,000 is not a power of two, so a buffer that doubles would overshoot it.
    constexpr std::size_t kCap = 3'000'000;
    LoopbackServer server;
    server.route("GET", "/exact", Reply::bytes(std::vector<std::uint8_t>(kCap, 'e')));
    server.route("GET", "/over", Reply::bytes(std::vector<std::uint8_t>(2 * kCap, 'o')));
    server.route("GET", "/zipped", Reply::gzip(std::string(kCap, 'z')));
    // The decoded body would be 4 * kCap = 12,000,000 bytes, and the buffer must stop growing at
    // the cap.
    server.route("GET", "/bomb", Reply::gzip(std::string(4 * kCap, '\0')));
    server.start();
    HttpSettings settings = patient();
    settings.maxBodyBytes = kCap;

    for (const std::string path : {"/exact", "/over", "/zipped", "/bomb"}) {
        const auto result = netImageBytes(server.url(path), settings);
        const bool fits = path == "/exact" || path == "/zipped";
        EXPECT_EQ(result.ok, fits) << path << ": " << result.error.value_or("");
        if (result.ok) {
            EXPECT_EQ(result.value->size(), kCap) << path;
        }
        // In every case, including the rejected ones, the buffer capacity of the latest request
        // ends above half the cap and never above it.
        EXPECT_GT(lastBodyCapacity(), kCap / 2) << path;
        EXPECT_LE(lastBodyCapacity(), kCap) << path;
    }
}

// libcurl follows at most 30 redirects: a chain of 30 ends at the answer, one
// of 31 fails without asking for it.
TEST(HttpClient, FollowsThirtyRedirectsButNotThirtyOne) {
    LoopbackServer server;
    server.route("GET", "/hop/0", Reply::text(200, "end"));
    for (int n = 1; n <= 31; ++n)
        server.route("GET", "/hop/" + std::to_string(n), Reply::redirect("/hop/" + std::to_string(n - 1)));
    server.start();

    const auto thirty = netImageBytes(server.url("/hop/30"), patient());
    ASSERT_TRUE(thirty.ok) << thirty.error.value_or("");
    EXPECT_EQ(text(*thirty.value), "end");
    // One request for each hop plus the final answer.
    ASSERT_EQ(server.requests().size(), 31u);

    const auto thirtyOne = netImageBytes(server.url("/hop/31"), patient());
    EXPECT_FALSE(thirtyOne.ok);
    EXPECT_NE(thirtyOne.error.value_or("").find("redirects"), std::string::npos) << thirtyOne.error.value_or("");
    const auto seen = server.requests();
    // The 31-hop chain asks for /hop/31 down to /hop/1, which is 31 more requests, and stops
    // before /hop/0.
    ASSERT_EQ(seen.size(), 31u + 31u);
    EXPECT_EQ(seen.back().path, "/hop/1");
}

// A connection that is never set up breaks the connect time-out, reported as
// that and not as the overall limit, unless the overall limit is the shorter.
TEST(HttpClient, ConnectTimeOutIsNotReportedAsTheOverallLimit) {
    const UnansweredPort port;
    const struct {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds total;
        bool overall;
    } cases[] = {{300ms, 60s, false}, {60s, 300ms, true}};
    for (const auto& c : cases) {
        HttpSettings settings = quick();
        settings.connectTimeout = c.connect;
        settings.totalTimeout = c.total;
        const auto result = netImageBytes(port.url("/pic"), settings);
        EXPECT_FALSE(result.ok);
        const std::string why = result.error.value_or("");
        EXPECT_EQ(why.find("took longer than the limit of 300 ms") != std::string::npos, c.overall) << why;
        // "onnect" matches both "Connect" and "connect" in the reason.
        EXPECT_EQ(why.find("onnect") != std::string::npos, !c.overall) << why;
    }
}

TEST(HttpSettings, DefaultsBoundEveryRequest) {
    const HttpSettings settings;
    // Every default limit is finite, so a request made without settings still ends.
    EXPECT_EQ(settings.connectTimeout, 600s);
    EXPECT_EQ(settings.readTimeout, 600s);
    EXPECT_EQ(settings.totalTimeout, 30min);
    // 1 << 30 bytes is 1 GiB.
    EXPECT_EQ(settings.maxBodyBytes, std::size_t(1) << 30);
    EXPECT_EQ(settings.cancel, nullptr);
}

TEST(HttpClient, SpacesInTheQueryAreSentAsPercent20) {
    LoopbackServer server;
    server.route("GET", "/q", Reply::text(200, "ok"));
    server.start();
    // Raw spaces in the query must be sent as %20 while '+' stays as it is, and the fragment after
    // '#' is not sent at all.
    const auto result = netImageBytes(server.url("/q?name=a b&city=\xC3\xA9 x&sum=1+2#top part"));
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/q");
    // Upper or lower case hex digits are both valid percent-encoding.
    std::string query = seen[0].query;
    // Lower-cases the query so that the comparison holds for either case of hex digits.
    for (char& c : query) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(query, "name=a%20b&city=%c3%a9%20x&sum=1+2");
}

TEST(DownNetImage, WritesWholeBodyOrLeavesTheFileAlone) {
    const RefusedPort refused;
    LoopbackServer server;
    server.route("GET", "/pic", Reply::bytes({1, 2, 3, 0, 4}));
    server.route("GET", "/busy", Reply::text(503, "busy"));
    server.start();
    QTemporaryDir dir;
    const std::string target = dir.filePath("out.png").toStdString();

    auto result = downNetImage(server.url("/pic"), target);
    EXPECT_TRUE(result.first) << result.second;
    EXPECT_EQ(result.second, "");
    EXPECT_EQ(readFile(target), std::string("\x01\x02\x03\x00\x04", 5));

    { std::ofstream(target, std::ios::binary) << "keep me"; }
    result = downNetImage(server.url("/busy"), target);
    EXPECT_FALSE(result.first);
    // downNetImage states the status in its own wording, different from netImageBytes.
    EXPECT_EQ(result.second, "Fail to download image,status code:503");
    EXPECT_EQ(readFile(target), "keep me");

    result = downNetImage(refused.url("/api"), target);
    EXPECT_FALSE(result.first);
    EXPECT_FALSE(result.second.empty());
    EXPECT_EQ(readFile(target), "keep me");

    // Missing parent directories are not created, and the error carries the system's reason.
    const std::string inMissingDir = dir.filePath("no/such/dir/out.png").toStdString();
    result = downNetImage(server.url("/pic"), inMissingDir);
    EXPECT_FALSE(result.first);
    EXPECT_NE(result.second.find("No such file or directory"), std::string::npos) << result.second;
    EXPECT_FALSE(std::ifstream(inMissingDir).good());
}

TEST(HttpGet, ReturnsAnyStatusAndThrowsOnlyWithoutAnswer) {
    const RefusedPort refused;
    LoopbackServer server;
    server.route("GET", "/gone", Reply::text(410, "gone"));
    server.start();
    const HttpResponse response = httpGet(server.url("/gone"));
    EXPECT_EQ(response.status, 410);
    EXPECT_EQ(text(response.body), "gone");
    EXPECT_THROW(httpGet(refused.url("/api")), std::runtime_error);
    // An address with a non-http scheme also counts as having no answer and throws.
    EXPECT_THROW(httpGet("file:///etc/hostname"), std::runtime_error);
}
