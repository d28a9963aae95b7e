#pragma once
// The machine code: the first disk's serial number without "_", "-", "." and ":".
#include <string>

namespace tlibrary {

// The machine code of this computer; empty when it has no disk or its first
// disk reports no serial number (an attribute that cannot be read counts as
// absent). Throws std::runtime_error when the disks cannot be listed.
std::string getHardDiskSn();

// The same, reading the disks from `sysBlockRoot` in place of /sys/block.
std::string getHardDiskSn(const std::string& sysBlockRoot);

}  // namespace tlibrary
