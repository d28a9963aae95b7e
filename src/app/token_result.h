#pragma once
// The outcome of one token request: `token` (text, or no value), `status`
// (the result code) and `err` (why no token came), all no value at first.
#include "tlibrary/record.h"

// Code of a token request that got no usable answer.
constexpr int CODE_TOKEN_UNUSABLE = 333;

using TokenResult = tlibrary::Record;

inline TokenResult newTokenResult() {
    return TokenResult{{"token", std::monostate{}}, {"status", std::monostate{}}, {"err", std::monostate{}}};
}
