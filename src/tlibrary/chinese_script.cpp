#include "tlibrary/chinese_script.h"

#include <opencc/SimpleConverter.hpp>

#include <exception>
#include <stdexcept>

#include "build_config.h"
#include "tlibrary/utf8_text.h"

namespace tlibrary {

namespace {

const opencc::SimpleConverter& converter() {
    // Loaded once by its full path, so that no file of the working directory
    // can stand in for the tables. A failed load is tried again next time.
    static const opencc::SimpleConverter instance = [] {
        try {
            return opencc::SimpleConverter(PICCONV_OPENCC_CONFIG);
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("cannot load the Chinese conversion tables '") +
                                     PICCONV_OPENCC_CONFIG + "': " + error.what());
        }
    }();
    return instance;
}

}  // namespace

std::string toMainlandSimplified(const std::string& text) {
    if (!isValidUtf8(text)) throw std::invalid_argument("text is not valid UTF-8");
    if (text.empty()) return text;
    const opencc::SimpleConverter& c = converter();
    // The converter stops at a NUL character: convert the pieces between them.
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t nul = text.find('\0', start);
        const std::size_t end = nul == std::string::npos ? text.size() : nul;
        if (end > start) out += c.Convert(text.data() + start, end - start);
        if (nul == std::string::npos) break;
        out += '\0';
        start = nul + 1;
    }
    return out;
}

}  // namespace tlibrary
