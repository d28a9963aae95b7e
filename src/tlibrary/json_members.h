#pragma once
// Reading a server's JSON answer without trusting its shape: only the named
// top-level members are kept, and values are named in error texts by their
// type or a short prefix. An answer can be of any size and nesting depth;
// neither may cost more than the members asked for.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlibrary {

// The members of the top-level object that `names` lists and the answer has
// (none when the answer is no object). A text, number, truth value or null is
// kept as it is; an array or an object as an empty one of its kind. A member
// given twice counts with its last value. Throws std::runtime_error with the
// parser's message when `body` is not one JSON value.
std::map<std::string, nlohmann::ordered_json> readJsonMembers(const std::vector<std::uint8_t>& body,
                                                              const std::vector<std::string>& names);

// A JSON value for an error text: "an array", "an object", a text's first 64
// bytes (quoted, "..." when cut), or a scalar as written.
std::string describeJsonValue(const nlohmann::ordered_json& value);

}  // namespace tlibrary
