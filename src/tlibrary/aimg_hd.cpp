// The HD step: send the picture to the enlargement service, fetch what it names.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tlibrary/aimg.h"
#include "tlibrary/encoders.h"
#include "tlibrary/http_client.h"
#include "tlibrary/text_excerpt.h"

namespace tlibrary {

using namespace imaging;

namespace {

constexpr int kEncodeFailed = 301;
constexpr int kRequestFailed = 302;
constexpr int kFetchFailed = 303;
constexpr int kNoStatus = 304;
const char* const kSuccessStatus = "100";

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

// A JSON value named in an error text: its type, or a bounded piece of a text
// or the number itself. A server's value can be of any size and depth.
std::string describe(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::string:
        // A prefix cut at a character boundary of valid UTF-8 dumps safely.
        return nlohmann::ordered_json(textExcerpt(value.get_ref<const std::string&>(), 64)).dump();
    default:
        return value.dump();  // null, a truth value or a number: a few characters
    }
}

int asResultCode(long double value, const nlohmann::ordered_json& status) {
    if (value < static_cast<long double>(std::numeric_limits<int>::min()) ||
        value > static_cast<long double>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Server status out of range: " + describe(status));
    return static_cast<int>(value);
}

// Whole decimal number with optional sign, white space around it allowed.
int parseWholeNumber(const std::string& text, const nlohmann::ordered_json& status) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    std::size_t i = begin;
    const bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == end) throw std::runtime_error("Server status is not a whole number: " + describe(status));
    long double value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw std::runtime_error("Server status is not a whole number: " + describe(status));
        value = value * 10 + (text[i] - '0');
        if (value > 1e12L) throw std::runtime_error("Server status out of range: " + describe(status));
    }
    return asResultCode(negative ? -value : value, status);
}

// The status's integer value as the result code; throws when it has none.
int statusCode(const nlohmann::ordered_json& status) {
    if (status.is_boolean()) return status.get<bool>() ? 1 : 0;
    if (status.is_number_unsigned()) return asResultCode(status.get<std::uint64_t>(), status);
    if (status.is_number_integer()) return asResultCode(status.get<std::int64_t>(), status);
    if (status.is_number_float()) return asResultCode(std::trunc(status.get<long double>()), status);
    if (status.is_string()) return parseWholeNumber(status.get_ref<const std::string&>(), status);
    throw std::runtime_error("Server status has no integer value: " + describe(status));
}

// The two members of the answer that the step reads, taken from the JSON text
// as it is parsed: nothing else of the answer is kept, so its size and depth
// cost no memory and no stack. A member that is an array or an object is kept
// as an empty one of its kind; the step only needs to know what it is.
class AnswerMembers : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    std::optional<nlohmann::ordered_json> status;
    std::optional<nlohmann::ordered_json> img;
    std::string parseError;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool val) override { return scalar(val); }
    bool number_integer(number_integer_t val) override { return scalar(val); }
    bool number_unsigned(number_unsigned_t val) override { return scalar(val); }
    bool number_float(number_float_t val, const string_t&) override { return scalar(val); }
    bool string(string_t& val) override { return scalar(std::move(val)); }
    bool binary(binary_t&) override { return scalar(nullptr); }  // not produced by JSON text
    bool start_object(std::size_t) override { return open(nlohmann::ordered_json::object()); }
    bool start_array(std::size_t) override { return open(nlohmann::ordered_json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& val) override {
        // A repeated member counts with its last value, as in a parsed document.
        if (depth_ == 1 && rootIsObject_)
            target_ = val == "status" ? &status : val == "img" ? &img : nullptr;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        parseError = ex.what();
        return false;
    }

private:
    bool scalar(nlohmann::ordered_json value) {
        if (target_) *target_ = std::move(value);
        target_ = nullptr;
        return true;
    }
    bool open(nlohmann::ordered_json emptyOfItsKind) {
        if (depth_ == 0) rootIsObject_ = emptyOfItsKind.is_object();
        scalar(std::move(emptyOfItsKind));
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool rootIsObject_ = false;
    std::optional<nlohmann::ordered_json>* target_ = nullptr;
};

AnswerMembers readAnswer(const std::vector<std::uint8_t>& body) {
    AnswerMembers members;
    if (!nlohmann::ordered_json::sax_parse(body.begin(), body.end(), &members))
        throw std::runtime_error(members.parseError.empty() ? std::string("Server response is not JSON")
                                                            : members.parseError);
    return members;
}

}  // namespace

CodedOutcome Aimg::imageHd(const Picture& _img, const ConvertParams& _param) const {
    try {
        const std::string& srcformat = _param.getString("srcformat");
        Outcome<std::string> encoded = imgToBase64(std::string(), srcformat, &_img, 1);
        if (!encoded.ok) return {false, kEncodeFailed, std::nullopt, encoded.error.value_or(std::string())};

        nlohmann::ordered_json request;
        request["mcode"] = toJson(_param.at("machine_code"));
        request["ctoken"] = toJson(_param.at("token"));
        request["extname"] = srcformat;
        request["srimg"] = std::move(*encoded.value);

        Outcome<HttpResponse> answer = callJsonApi(api_url_imagehd, request, http);
        if (!answer.ok) return {false, kRequestFailed, std::nullopt, answer.error.value_or(std::string())};

        const AnswerMembers data = readAnswer(answer.value->body);
        answer = Outcome<HttpResponse>();  // the body is not needed any more
        // An answer that is not an object has no member "status" either.
        if (!data.status) return {false, kNoStatus, std::nullopt, std::string("Server response data invalid")};

        const nlohmann::ordered_json& status = *data.status;
        if (!(status.is_string() && status.get_ref<const std::string&>() == kSuccessStatus))
            return {false, statusCode(status), std::nullopt, std::string()};

        if (!data.img) throw std::runtime_error("Server response has no member 'img'");
        // Anything but a text is no address to fetch.
        if (!data.img->is_string())
            return {false, kFetchFailed, std::nullopt, "Invalid URL: 'img' is " + describe(*data.img) + ", not a text"};
        Outcome<std::vector<std::uint8_t>> fetched = netImageBytes(data.img->get_ref<const std::string&>(), http);
        if (!fetched.ok) return {false, kFetchFailed, std::nullopt, fetched.error.value_or(std::string())};

        return {true, 0, decodePicture(*fetched.value), std::string()};
    } catch (const std::exception& e) {
        return {false, CODE_UNEXPECTED, std::nullopt, std::string(e.what())};
    } catch (...) {
        return {false, CODE_UNEXPECTED, std::nullopt, std::string("unexpected error in the HD step")};
    }
}

}  // namespace tlibrary
