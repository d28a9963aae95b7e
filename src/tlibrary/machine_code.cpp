/*
 * Turns the first disk serial found under a sysfs block directory into the machine code by
 * deleting four separator characters; a missing serial gives an empty code.
 */
#include "tlibrary/machine_code.h"

#include <algorithm>

#include "tlibrary/disk_serial.h"

namespace tlibrary {

std::string getHardDiskSn() {
    return getHardDiskSn(kSysBlockRoot);
}

std::string getHardDiskSn(const std::string& sysBlockRoot) {
    std::string serial = firstDiskSerial(sysBlockRoot).value_or(std::string());
    for (const char unwanted : {'_', '-', '.', ':'})
        serial.erase(std::remove(serial.begin(), serial.end(), unwanted), serial.end());
    return serial;
}

}  // namespace tlibrary
