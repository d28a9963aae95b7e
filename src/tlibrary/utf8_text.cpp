/*
 * Checks UTF-8 by walking it one sequence at a time: the lead byte fixes how many bytes follow and
 * which range the second byte may take, and every further byte must be a plain continuation byte
 * (0x80 to 0xBF). ASCII bytes pass alone. Any failure ends the walk at once with false.
 */
#include "tlibrary/utf8_text.h"

#include <cstdint>

namespace tlibrary {

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length;
        std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
        // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall through to the final else: a stray
        // continuation byte, an overlong two-byte lead or a value above U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;       // overlong
            else if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;        // overlong
            else if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut short at the end fails here. For example "E4 B8" needs three bytes but
        // has two.
        if (n - i < static_cast<std::size_t>(length)) return false;
        const auto second = static_cast<std::uint8_t>(text[i + 1]);
        // For example "E0 80 80" fails because 0x80 lies below the 0xA0 floor set for lead 0xE0.
        if (second < low || second > high) return false;
        for (int k = 2; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace tlibrary
