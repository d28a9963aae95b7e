// The token request: its thread's outcome record, and the synchronous form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/get_token_thread.h"
#include "mainform_fixture.h"
#include "support/loopback_server.h"
#include "support/refused_port.h"

using testsupport::LoopbackServer;
using testsupport::Reply;
using tlibrary::RecordValue;

namespace {

TokenResult runTokenRequest(const std::string& url) {
    auto result = std::make_shared<TokenResult>(newTokenResult());
    GetTokenThread thread(QString::fromStdString(url), kTestMachineCode, result);
    thread.start();
    EXPECT_TRUE(thread.wait(60000));
    return *result;
}

TokenResult expected(RecordValue token, int status, std::string err) {
    return TokenResult{{"token", std::move(token)}, {"status", std::int64_t{status}}, {"err", std::move(err)}};
}

}  // namespace

TEST(GetTokenThread, OutcomeOfEachKindOfAnswer) {
    struct Case {
        const char* name;
        Reply reply;
        TokenResult result;
    };
    const RecordValue none = std::monostate{};
    const std::vector<Case> cases = {
        {"token", Reply::json({{"status", "100"}, {"token", "tok-1"}, {"extra", 1}}),
         expected(std::string("tok-1"), 100, "Unknown error")},
        {"refusal", Reply::json({{"status", "403"}, {"token", nullptr}}), expected(none, 403, "status code:403")},
        {"blanks kept in the text", Reply::json({{"status", " 7 "}, {"token", "x"}}),
         expected(none, 7, "status code: 7 ")},
        {"negative", Reply::json({{"status", "-2"}, {"token", "x"}}), expected(none, -2, "status code:-2")},
        {"null token", Reply::json({{"status", "100"}, {"token", nullptr}}), expected(none, 100, "Unknown error")},
        {"no token member", Reply::json({{"status", "100"}}), expected(none, 333, "Unknown error")},
        {"no status member", Reply::json({{"token", "x"}}), expected(none, 333, "Unknown error")},
        {"numeric status", Reply::json({{"status", 100}, {"token", "x"}}), expected(none, 333, "Unknown error")},
        {"fraction", Reply::json({{"status", "4.5"}, {"token", "x"}}), expected(none, 333, "Unknown error")},
        {"empty status", Reply::json({{"status", ""}, {"token", "x"}}), expected(none, 333, "Unknown error")},
        {"not JSON", Reply::text(200, "<html>busy</html>"), expected(none, 333, "Unknown error")},
        {"array", Reply::json(nlohmann::ordered_json::array({1, 2})), expected(none, 333, "Unknown error")},
        {"deeply nested", Reply::text(200, "{\"status\":\"100\",\"token\":\"t\",\"x\":" + std::string(200000, '[') +
                                               std::string(200000, ']') + "}", "application/json"),
         expected(std::string("t"), 100, "Unknown error")},
        {"HTTP 500", Reply::text(500, "oops"), expected(none, 302, "status code:500")},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        server.route("POST", "/api/getcoken/", c.reply);
        server.start();
        EXPECT_EQ(runTokenRequest(server.url("/api/getcoken/")), c.result) << c.name;
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(nlohmann::json::parse(seen[0].body), nlohmann::json({{"mcode", kTestMachineCode}})) << c.name;
    }
}

TEST(GetTokenThread, UnreachableServiceIsNetworkError) {
    testsupport::RefusedPort refused;
    EXPECT_EQ(runTokenRequest(refused.url("/api/getcoken/")), expected(std::monostate{}, 302, "Network error"));
}

TEST(GetTokenThread, StatusTextNumbers) {
    EXPECT_EQ(statusTextNumber("403"), 403);
    EXPECT_EQ(statusTextNumber("\t+12\n"), 12);
    EXPECT_EQ(statusTextNumber("-2147483648"), -2147483648LL);
    for (const char* bad : {"", " ", "+", "1 2", "0x10", "1e3", "2147483648", "99999999999999999999", "abc"})
        EXPECT_FALSE(statusTextNumber(bad).has_value()) << bad;
}

TEST_F(MainFormTest, GetTokenTakesTheTokenWhateverTheStatus) {
    MainForm& f = makeForm();
    struct Case {
        Reply reply;
        std::optional<QString> token;
    };
    const std::vector<Case> cases = {
        {Reply::json({{"status", "403"}, {"token", "t-403"}}), QString("t-403")},
        {Reply::json({{"token", "t"}}), QString("")},  // no status: stays empty
        {Reply::text(500, "x"), QString("")},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        server.route("POST", "/api/getcoken/", c.reply);
        server.start();
        f.setApiUrl(QString::fromStdString(server.url("/")));
        f.token.reset();
        f.getToken();
        EXPECT_EQ(f.token, c.token);
    }

    LoopbackServer server;
    server.route("POST", "/api/getcoken/", Reply::text(200, "not json"));
    server.start();
    f.setApiUrl(QString::fromStdString(server.url("/")));
    EXPECT_THROW(f.getToken(), std::runtime_error);
    EXPECT_TRUE(boxes.empty());
}
