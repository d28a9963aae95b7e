#pragma once
// UTF-8 checks for texts that come from outside.
#include <string_view>

namespace tlibrary {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace tlibrary
