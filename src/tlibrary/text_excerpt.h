#pragma once
// A bounded piece of an outside text for error messages: a server or a user
// can hand us texts of any length, and a message must stay small.
#include <cstddef>
#include <string>

namespace tlibrary {

// At most `maxBytes` bytes of `text`, cut before a UTF-8 continuation byte
// (so a valid text stays valid), followed by "..." when something was cut.
inline std::string textExcerpt(const std::string& text, std::size_t maxBytes = 200) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

}  // namespace tlibrary
