#include "tlibrary/json_members.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "tlibrary/text_excerpt.h"

namespace tlibrary {

namespace {

using Json = nlohmann::ordered_json;

// Follows the parser's events keeping only a depth count: the parser itself
// walks the text without recursion, so nothing here grows with the nesting.
class MemberCollector : public nlohmann::json_sax<Json> {
public:
    explicit MemberCollector(const std::vector<std::string>& names) : names_(names) {}

    std::map<std::string, Json> members;
    std::string parseError;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool val) override { return scalar(val); }
    bool number_integer(number_integer_t val) override { return scalar(val); }
    bool number_unsigned(number_unsigned_t val) override { return scalar(val); }
    bool number_float(number_float_t val, const string_t&) override { return scalar(val); }
    bool string(string_t& val) override { return scalar(std::move(val)); }
    bool binary(binary_t&) override { return scalar(nullptr); }  // JSON text has none
    bool start_object(std::size_t) override { return open(nlohmann::json::value_t::object); }
    bool start_array(std::size_t) override { return open(nlohmann::json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& val) override {
        if (depth_ == 1 && rootIsObject_) {
            wanted_ = std::find(names_.begin(), names_.end(), val) != names_.end();
            if (wanted_) key_ = val;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        parseError = ex.what();
        return false;
    }

private:
    // A value right after a wanted key at the top level is that member's.
    bool scalar(Json value) {
        if (wanted_) members[key_] = std::move(value);
        wanted_ = false;
        return true;
    }
    bool open(nlohmann::json::value_t kind) {
        if (depth_ == 0) rootIsObject_ = kind == nlohmann::json::value_t::object;
        if (wanted_) members[key_] = Json(kind);
        wanted_ = false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    const std::vector<std::string>& names_;
    std::size_t depth_ = 0;
    bool rootIsObject_ = false;
    bool wanted_ = false;
    std::string key_;
};

}  // namespace

std::map<std::string, nlohmann::ordered_json> readJsonMembers(const std::vector<std::uint8_t>& body,
                                                              const std::vector<std::string>& names) {
    MemberCollector collector(names);
    if (!Json::sax_parse(body.begin(), body.end(), &collector))
        throw std::runtime_error(collector.parseError.empty() ? std::string("not a JSON text") : collector.parseError);
    return std::move(collector.members);
}

std::string describeJsonValue(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::string:
        // The parser checked the text's UTF-8 and the cut keeps it whole, so
        // writing it as JSON cannot fail.
        return Json(textExcerpt(value.get_ref<const std::string&>(), 64)).dump();
    default:
        return value.dump();  // null, a truth value or a number: a few characters
    }
}

}  // namespace tlibrary
