#pragma once
// Access to the INI configuration file (system.ini). Names and values are
// UTF-8 here; the file itself is in the system code page.
#include <stdexcept>
#include <string>

namespace tlibrary {

class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The option's value with "%" expanded, or `defaultValue`. A missing or
// unopenable file reads as empty; a malformed one throws IniError.
std::string readIni(const std::string& confFile, const std::string& node, const std::string& key,
                    const std::string& defaultValue = std::string());
// Sets one option and rewrites the whole file; throws IniError and leaves the
// file untouched on any failure (including a missing section). An empty
// `node` or "DEFAULT" sets the option in the DEFAULT section.
void writeIni(const std::string& confFile, const std::string& node, const std::string& key, const std::string& value);

}  // namespace tlibrary
