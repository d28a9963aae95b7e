#pragma once
// Platform access to the first disk drive's serial number.
#include <optional>
#include <string>

namespace tlibrary {

// Where the system lists its block devices.
extern const char* const kSysBlockRoot;

// The serial number of the first whole, non-virtual disk in `sysBlockRoot`
// (disks in name order, numbers compared by value); the empty text when that
// disk has no serial number; nothing when there is no disk.
// An attribute that cannot be read counts as absent. Throws
// std::runtime_error when the listing cannot be read.
std::optional<std::string> firstDiskSerial(const std::string& sysBlockRoot);

}  // namespace tlibrary
