#pragma once
// A string-keyed record of loosely typed values (the conversion parameters and
// similar). `at` fails on an absent key; `isOn` tests presence, then truth.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>

namespace tlibrary {

// No value, truth value, whole number, real number, text.
using RecordValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

class MissingKeyError : public std::runtime_error {
public:
    explicit MissingKeyError(const std::string& key);
};

class Record {
public:
    Record() = default;
    Record(std::initializer_list<std::pair<const std::string, RecordValue>> init) : values_(init) {}

    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    const RecordValue& at(const std::string& key) const;
    // Presence first, then truth: an absent key counts as false.
    bool isOn(const std::string& key) const;

    // Direct typed reads; all fail on an absent key or a value of the wrong kind.
    bool getBool(const std::string& key) const;
    std::int64_t getInt(const std::string& key) const;  // a real number is truncated toward zero
    double getDouble(const std::string& key) const;
    const std::string& getString(const std::string& key) const;
    bool isNull(const std::string& key) const;

    void set(const std::string& key, RecordValue value) { values_[key] = std::move(value); }
    void erase(const std::string& key) { values_.erase(key); }
    std::size_t size() const { return values_.size(); }
    const std::map<std::string, RecordValue>& items() const { return values_; }

    bool operator==(const Record& other) const { return values_ == other.values_; }

private:
    std::map<std::string, RecordValue> values_;
};

// Truth of a value: no value, false, 0, 0.0 and the empty text are false.
bool isTruthy(const RecordValue& value);

// The conversion parameters of one conversion.
using ConvertParams = Record;

}  // namespace tlibrary
