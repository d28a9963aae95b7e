#pragma once
// Result records of services that report failure instead of throwing.
#include <optional>
#include <string>

namespace tlibrary {

// (ok, value, error text): value is empty on failure.
template <typename T>
struct Outcome {
    bool ok = false;
    std::optional<T> value;
    std::optional<std::string> error;

    static Outcome success(T v, std::optional<std::string> err = std::nullopt) {
        return Outcome{true, std::move(v), std::move(err)};
    }
    static Outcome failure(std::optional<std::string> err) { return Outcome{false, std::nullopt, std::move(err)}; }
};

// Result code of any failure that no other code names.
constexpr int CODE_UNEXPECTED = 300;

// Result of one conversion: (true, 0, none) on success.
struct ConvertOutcome {
    bool ok = false;
    int code = 0;
    std::optional<std::string> err;
};

}  // namespace tlibrary
