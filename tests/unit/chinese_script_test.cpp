/*
 * Checks toMainlandSimplified, which turns traditional characters into simplified ones while
 * leaving simplified text, ASCII, line endings and embedded NULs as they are, and isValidUtf8,
 * whose refusal makes the conversion throw invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tlibrary/chinese_script.h"
#include "tlibrary/utf8_text.h"

using namespace tlibrary;

TEST(ChineseScript, TraditionalBecomesMainlandSimplified) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"漢字轉換，簡體中文。", "汉字转换，简体中文。"},
        {"頭髮乾燥，一隻貓在電腦前開會。", "头发干燥，一只猫在电脑前开会。"},
        {"简体中文保持不变：发展、著名。", "简体中文保持不变：发展、著名。"},
        {"Mixed 繁體 text 123\r\n", "Mixed 繁体 text 123\r\n"},
        {"", ""},
        // A NUL does not cut the text short.
        {std::string("前\0後", 7), std::string("前\0后", 7)},
    };
    // std::string compares full lengths, so the NUL case checks all seven bytes.
    for (const auto& [in, out] : cases) EXPECT_EQ(toMainlandSimplified(in), out) << in;
}

// The second list holds sequences the validator must accept, so a check that only grew stricter
// would fail here.
TEST(ChineseScript, RefusesTextThatIsNotUtf8) {
    for (const std::string& bad : {std::string("\xE6\xBC"), std::string("\xC0\xAF"), std::string("a\xFF"),
                                   std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80")}) {
        EXPECT_FALSE(isValidUtf8(bad));
        EXPECT_THROW(toMainlandSimplified(bad), std::invalid_argument);
    }
    for (const std::string& good : {std::string("\x7F"), std::string("\xC2\x80"), std::string("\xEF\xBF\xBD"),
                                    std::string("\xF0\x90\x80\x80"), std::string("\xF4\x8F\xBF\xBF")})
        EXPECT_TRUE(isValidUtf8(good));
}
