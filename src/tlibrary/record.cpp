/*
 * Implements the lookups of a loosely typed record. at finds a key or throws MissingKeyError, and
 * every typed getter goes through at, so an absent key throws there. isOn does its own lookup and
 * reads an absent key as false. getBool takes the truth of any kind of value, while getInt and
 * getDouble convert only among truth values, whole numbers and real numbers.
 */
#include "tlibrary/record.h"

#include <cmath>

namespace tlibrary {

MissingKeyError::MissingKeyError(const std::string& key) : std::runtime_error("missing key '" + key + "'") {}

const RecordValue& Record::at(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) throw MissingKeyError(key);
    return it->second;
}

bool isTruthy(const RecordValue& value) {
    struct Visitor {
        bool operator()(std::monostate) const { return false; }
        bool operator()(bool b) const { return b; }
        bool operator()(std::int64_t i) const { return i != 0; }
        bool operator()(double d) const { return d != 0.0; }
        bool operator()(const std::string& s) const { return !s.empty(); }
    };
    return std::visit(Visitor{}, value);
}

bool Record::isOn(const std::string& key) const {
    auto it = values_.find(key);
    return it != values_.end() && isTruthy(it->second);
}

bool Record::getBool(const std::string& key) const { return isTruthy(at(key)); }

std::int64_t Record::getInt(const std::string& key) const {
    const RecordValue& v = at(key);
    // A truth value counts as 0 or 1. A real number is cut toward zero, so 2.7 gives 2 and -2.7
    // gives -2. Infinity and NaN are refused before the cut.
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) throw std::runtime_error("value of '" + key + "' is not a finite number");
        return static_cast<std::int64_t>(std::trunc(*d));
    }
    throw std::runtime_error("value of '" + key + "' is not a number");
}

double Record::getDouble(const std::string& key) const {
    const RecordValue& v = at(key);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    throw std::runtime_error("value of '" + key + "' is not a number");
}

// The reference points into the record and is valid only until that key is set again or erased, or
// the record is destroyed.
const std::string& Record::getString(const std::string& key) const {
    const RecordValue& v = at(key);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    throw std::runtime_error("value of '" + key + "' is not a text");
}

// Absent and null differ here: an absent key throws rather than returning true.
bool Record::isNull(const std::string& key) const { return std::holds_alternative<std::monostate>(at(key)); }

}  // namespace tlibrary
