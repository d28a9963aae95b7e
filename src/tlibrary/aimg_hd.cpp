// The HD step: send the picture to the enlargement service, fetch what it names.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tlibrary/aimg.h"
#include "tlibrary/encoders.h"
#include "tlibrary/http_client.h"
#include "tlibrary/json_members.h"

namespace tlibrary {

using namespace imaging;

namespace {

// Result codes for failures on this side, before any server status is known; a server status other
// than success is returned as the code itself.
constexpr int kEncodeFailed = 301;
constexpr int kRequestFailed = 302;
constexpr int kFetchFailed = 303;
constexpr int kNoStatus = 304;
// Success is only the JSON text "100"; the number 100 is not, and goes through statusCode as code
// 100 with ok false.
const char* const kSuccessStatus = "100";

// Keeps the record value's own type in the request: empty becomes null, booleans, integers,
// doubles and texts stay as they are.
nlohmann::ordered_json toJson(const RecordValue& value) {
    struct Visitor {
        nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
        nlohmann::ordered_json operator()(bool b) const { return b; }
        nlohmann::ordered_json operator()(std::int64_t i) const { return i; }
        nlohmann::ordered_json operator()(double d) const { return d; }
        nlohmann::ordered_json operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

// Values outside int are refused rather than narrowed; the exception is caught in imageHd and
// becomes CODE_UNEXPECTED.
int asResultCode(long double value, const nlohmann::ordered_json& status) {
    if (value < static_cast<long double>(std::numeric_limits<int>::min()) ||
        value > static_cast<long double>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Server status out of range: " + describeJsonValue(status));
    return static_cast<int>(value);
}

// Whole decimal number with optional sign, white space around it allowed.
int parseWholeNumber(const std::string& text, const nlohmann::ordered_json& status) {
    // The cast to unsigned char keeps isspace defined for bytes above 127.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    std::size_t i = begin;
    // " -42 " gives -42 and "+7" gives 7; "", "-" and "4.0" throw.
    const bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == end) throw std::runtime_error("Server status is not a whole number: " + describeJsonValue(status));
    long double value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw std::runtime_error("Server status is not a whole number: " + describeJsonValue(status));
        value = value * 10 + (text[i] - '0');
        // Stops once the value passes 1e12, which is far beyond int yet small enough for long
        // double to hold every digit exactly.
        if (value > 1e12L) throw std::runtime_error("Server status out of range: " + describeJsonValue(status));
    }
    return asResultCode(negative ? -value : value, status);
}

// The status's integer value as the result code; throws when it has none.
int statusCode(const nlohmann::ordered_json& status) {
    // true becomes 1 and false becomes 0.
    if (status.is_boolean()) return status.get<bool>() ? 1 : 0;
    if (status.is_number_unsigned()) return asResultCode(status.get<std::uint64_t>(), status);
    if (status.is_number_integer()) return asResultCode(status.get<std::int64_t>(), status);
    // Fractions are cut toward zero: 250.9 gives 250, -3.7 gives -3.
    if (status.is_number_float()) return asResultCode(std::trunc(status.get<long double>()), status);
    if (status.is_string()) return parseWholeNumber(status.get_ref<const std::string&>(), status);
    // null, arrays and objects land here; imageHd's catch turns this into CODE_UNEXPECTED.
    throw std::runtime_error("Server status has no integer value: " + describeJsonValue(status));
}

}  // namespace

// Steps, each stopping on failure: encode the picture, post it with machine code and token, read
// status and img from the answer, fetch the bytes img names, decode them.
CodedOutcome Aimg::imageHd(const Picture& _img, const ConvertParams& _param) const {
    try {
        const std::string& srcformat = _param.getString("srcformat");
        Outcome<std::string> encoded = imgToBase64(std::string(), srcformat, &_img, 1);
        // An encoding failure gives 301 with the encoder's error text, or empty text when it gave
        // none.
        if (!encoded.ok) return {false, kEncodeFailed, std::nullopt, encoded.error.value_or(std::string())};

        nlohmann::ordered_json request;
        request["mcode"] = toJson(_param.at("machine_code"));
        request["ctoken"] = toJson(_param.at("token"));
        request["extname"] = srcformat;
        request["srimg"] = std::move(*encoded.value);

        Outcome<HttpResponse> answer = callJsonApi(api_url_imagehd, request, http);
        // A failed request gives 302.
        if (!answer.ok) return {false, kRequestFailed, std::nullopt, answer.error.value_or(std::string())};

        const auto data = readJsonMembers(answer.value->body, {"status", "img"});
        answer = Outcome<HttpResponse>();  // the body is not needed any more
        // An answer that is not an object has no member "status" either.
        const auto status = data.find("status");
        if (status == data.end())
            return {false, kNoStatus, std::nullopt, std::string("Server response data invalid")};
        // Any status other than the text "100" ends the step with that status as the code and an
        // empty error text.
        if (!(status->second.is_string() && status->second.get_ref<const std::string&>() == kSuccessStatus))
            return {false, statusCode(status->second), std::nullopt, std::string()};

        const auto img = data.find("img");
        // A success status without img throws and so ends as CODE_UNEXPECTED.
        if (img == data.end()) throw std::runtime_error("Server response has no member 'img'");
        // Anything but a text is no address to fetch.
        if (!img->second.is_string())
            return {false, kFetchFailed, std::nullopt,
                    "Invalid URL: 'img' is " + describeJsonValue(img->second) + ", not a text"};
        Outcome<std::vector<std::uint8_t>> fetched = netImageBytes(img->second.get_ref<const std::string&>(), http);
        // A failed download gives 303.
        if (!fetched.ok) return {false, kFetchFailed, std::nullopt, fetched.error.value_or(std::string())};

        // A decoding error throws here and is caught below.
        return {true, 0, decodePicture(*fetched.value), std::string()};
    } catch (const std::exception& e) {
        // Catching everything is what lets clarity rely on a result instead of an exception from
        // this step.
        return {false, CODE_UNEXPECTED, std::nullopt, std::string(e.what())};
    } catch (...) {
        return {false, CODE_UNEXPECTED, std::nullopt, std::string("unexpected error in the HD step")};
    }
}

}  // namespace tlibrary
