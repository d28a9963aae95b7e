/*
 * Runs the token request on the thread and maps the service's JSON answer onto the status, err and
 * token entries of the shared TokenResult. run writes a fallback first and overwrites it as the
 * answer proves more, so every early return or caught exception leaves the most specific outcome
 * reached. statusTextNumber turns a status text other than "100" into the status stored.
 */
#include "app/get_token_thread.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <climits>
#include <exception>

#include "tlibrary/http_client.h"
#include "tlibrary/json_members.h"

// Trims white space by moving two indices inward, so " -12 " gives -12, while "", "+" and "1 2"
// give no value.
std::optional<int> statusTextNumber(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end) return std::nullopt;
    long long value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Stopping just past INT_MAX + 1 keeps the long long from overflowing on long digit runs
        // and still lets "-2147483648" reach the sign step; the range check below then rejects a
        // positive 2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

GetTokenThread::GetTokenThread(const QString& _apiUrl, const QString& _machineCode,
                               std::shared_ptr<TokenResult> _result)
    : QThread(nullptr), apiUrl(_apiUrl), machineCode(_machineCode), result(std::move(_result)) {}

void GetTokenThread::run() {
    TokenResult& out = *result;
    // These are the fallbacks for every path that returns before a more specific outcome is known.
    out.set("err", std::string("Unknown error"));
    out.set("status", std::int64_t{CODE_TOKEN_UNUSABLE});
    try {
        nlohmann::ordered_json request;
        request["mcode"] = machineCode.toStdString();
        tlibrary::HttpSettings settings;
        settings.cancel = cancel;
        const auto answer = tlibrary::callJsonApi(apiUrl.toStdString(), request, settings);
        if (answer.error) {
            // A transport error reports 302 with its text; when no usable value came with it, the
            // return below keeps exactly that.
            out.set("status", std::int64_t{302});
            out.set("err", *answer.error);
        }
        if (!answer.ok || !answer.value) return;

        // Only the two members are read: an answer of any size or depth costs no more.
        const auto reply = tlibrary::readJsonMembers(answer.value->body, {"status", "token"});
        if (!reply.count("status") || !reply.count("token")) return;
        const nlohmann::ordered_json& status = reply.at("status");
        if (!status.is_string()) return;
        const std::string statusText = status.get<std::string>();
        // Only an exact match counts here: " 100" fails this test, then parses as 100 below,
        // giving status 100 with err "status code: 100" and no token.
        if (statusText == "100") {
            const nlohmann::ordered_json& token = reply.at("token");
            // Only a text is a token; null means none came (the caller reports 100).
            if (token.is_string()) {
                out.set("status", std::int64_t{100});
                out.set("token", token.get<std::string>());
            } else if (token.is_null()) {
                out.set("status", std::int64_t{100});
            }
            return;
        }
        const std::optional<int> code = statusTextNumber(statusText);
        if (!code) return;
        out.set("status", std::int64_t{*code});
        out.set("err", "status code:" + statusText);
    } catch (const std::exception&) {
        // An answer that cannot be read leaves the values written so far.
    }
}
