#pragma once
// Chinese text in mainland Simplified script ("zh-cn").
#include <string>

namespace tlibrary {

// Traditional characters and phrases become their Simplified forms; Simplified
// text and other scripts pass through. Throws std::invalid_argument for text
// that is not UTF-8 and std::runtime_error when the conversion tables cannot
// be loaded.
std::string toMainlandSimplified(const std::string& text);

}  // namespace tlibrary
