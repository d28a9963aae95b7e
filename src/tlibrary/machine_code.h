#pragma once
// The machine code: the first disk's serial number without "_", "-", "." and ":".
#include <string>

namespace tlibrary {

// Throws std::runtime_error when the disk list cannot be read.
std::string getHardDiskSn();

}  // namespace tlibrary
