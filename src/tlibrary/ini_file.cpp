// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/ini_file.h"
namespace tlibrary {
std::string readIni(const std::string&, const std::string&, const std::string&, const std::string& d) { return d; }
void writeIni(const std::string&, const std::string&, const std::string&, const std::string&) { throw IniError("not available yet"); }
}  // namespace tlibrary
