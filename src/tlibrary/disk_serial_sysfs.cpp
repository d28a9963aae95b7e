// Linux: the disks are the entries of /sys/block; the serial number comes
// from whichever attribute the disk's driver provides.
#include "tlibrary/disk_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace tlibrary {

const char* const kSysBlockRoot = "/sys/block";

namespace {

namespace fs = std::filesystem;

// Block devices that are not disk drives: memory, loop, device-mapper and
// software-RAID devices, optical and floppy drives, network block devices.
constexpr std::array<std::string_view, 8> kNonDiskPrefixes = {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"};

bool isDiskDrive(const fs::path& entry) {
    const std::string name = entry.filename().string();
    for (const std::string_view prefix : kNonDiskPrefixes)
        if (std::string_view(name).substr(0, prefix.size()) == prefix)
            return false;
    std::error_code ec;
    if (fs::exists(entry / "partition", ec))
        return false;
    // Devices without hardware behind them live under /devices/virtual.
    const fs::path real = fs::canonical(entry, ec);
    return ec || real.generic_string().find("/devices/virtual/") == std::string::npos;
}

std::string_view digitRun(const std::string& s, std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    std::string_view run(s.data() + start, i - start);
    while (run.size() > 1 && run.front() == '0')
        run.remove_prefix(1);
    return run;
}

// Name order with digit runs compared by value, so nvme2n1 comes before nvme10n1.
bool nameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (digitA && digitB) {
            const std::string_view na = digitRun(a, i);
            const std::string_view nb = digitRun(b, j);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if ((i == a.size()) != (j == b.size()))
        return i == a.size();
    return a < b;
}

// The attribute's bytes, or nothing when the disk does not have it or it
// cannot be read (some are for root only, some drivers fail the read): the
// next source is tried then. sysfs attributes are a page at most.
std::optional<std::string> readAttribute(const fs::path& path) {
    constexpr std::size_t kMaxAttributeSize = 64 * 1024;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    bool readable = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxAttributeSize) {
            readable = false;
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!readable)
        return std::nullopt;
    return bytes;
}

// sysfs ends a text attribute with a line feed; the serial number itself is kept as it is.
std::string textAttribute(std::string bytes) {
    if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    return bytes;
}

// SCSI VPD page 0x80: a 4-byte header whose last two bytes give the length of the serial number.
std::string unitSerialNumber(const std::string& page) {
    if (page.size() < 4)
        return std::string();
    const std::size_t length = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
    std::string serial = page.substr(4, length);
    while (!serial.empty() && serial.back() == '\0')
        serial.pop_back();
    return serial;
}

std::string serialOf(const fs::path& disk) {
    // NVMe and eMMC, virtio, then the SCSI pages.
    for (const char* attribute : {"device/serial", "serial"}) {
        const auto bytes = readAttribute(disk / attribute);
        if (bytes && !textAttribute(*bytes).empty())
            return textAttribute(*bytes);
    }
    if (const auto page = readAttribute(disk / "device/vpd_pg80")) {
        std::string serial = unitSerialNumber(*page);
        if (!serial.empty())
            return serial;
    }
    for (const char* attribute : {"device/wwid", "wwid"}) {
        const auto bytes = readAttribute(disk / attribute);
        if (bytes && !textAttribute(*bytes).empty())
            return textAttribute(*bytes);
    }
    return std::string();
}

}  // namespace

std::optional<std::string> firstDiskSerial(const std::string& sysBlockRoot) {
    std::error_code ec;
    fs::directory_iterator it(sysBlockRoot, ec);
    if (ec)
        throw std::runtime_error("cannot list the disks in " + sysBlockRoot + ": " + ec.message());
    std::vector<fs::path> disks;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (isDiskDrive(it->path()))
            disks.push_back(it->path());
    }
    if (ec)
        throw std::runtime_error("cannot list the disks in " + sysBlockRoot + ": " + ec.message());
    if (disks.empty())
        return std::nullopt;
    const auto first = std::min_element(disks.begin(), disks.end(), [](const fs::path& a, const fs::path& b) {
        return nameLess(a.filename().string(), b.filename().string());
    });
    return serialOf(*first);
}

}  // namespace tlibrary
