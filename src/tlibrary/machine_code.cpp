// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/machine_code.h"
#include <stdexcept>
namespace tlibrary {
std::string getHardDiskSn() { throw std::runtime_error("machine code is not available yet"); }
}  // namespace tlibrary
