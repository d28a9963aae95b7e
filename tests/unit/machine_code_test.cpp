/*
 * Builds fake /sys/block trees in a temporary directory and checks which serial getHardDiskSn
 * returns for them. makeDevice creates each entry's directory and attribute files; two marker
 * contents become a socket or a directory, so an attribute can exist yet fail to open or to read.
 * Table cases list entries and the expected result, and show which entries count as disks, the
 * order of attributes tried for one disk, and how the serial text is cleaned. Two further tests
 * check entries that are links into a device tree and roots that cannot be listed.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "tlibrary/machine_code.h"

using namespace tlibrary;

namespace {

namespace fs = std::filesystem;

// One entry of a fake /sys/block: its name and attribute files (path relative
// to the entry, e.g. "device/serial", and bytes).
struct FakeDevice {
    std::string name;
    // Keys may hold slashes; makeDevice creates the directories they name before writing the file.
    std::map<std::string, std::string> attributes;
};

// Attribute contents that stand for attributes that cannot be read, for
// root too: a socket cannot be opened, a directory opens but fails the read.
const std::string kUnopenable = "<socket>";
const std::string kUnreadable = "<directory>";

void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zero-initialised, so the path copied below ends with NUL even when it does not fill
    // sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in sun_path, hence strictly less.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    // Binding creates the socket's node in the filesystem, and the node stays after the descriptor
    // is closed.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Attributes are written in map order, and every parent directory is created first, so
// "device/serial" works in a new entry.
void makeDevice(const fs::path& root, const FakeDevice& device) {
    const fs::path entry = root / device.name;
    fs::create_directories(entry);
    for (const auto& [relative, bytes] : device.attributes) {
        fs::create_directories((entry / relative).parent_path());
        // A marker is recognised only as the whole content of an attribute; any other bytes are
        // written as given.
        if (bytes == kUnopenable)
            makeSocket(entry / relative);
        else if (bytes == kUnreadable)
            fs::create_directory(entry / relative);
        else
            std::ofstream(entry / relative, std::ios::binary) << bytes;
    }
}

// Builds a SCSI unit serial number page with a four-byte header: byte 1 is the page code 0x80 and
// byte 3 the serial's length. For "X9" the page is 00 80 00 02 'X' '9'; padding after the counted
// bytes is not part of the serial.
std::string vpdPage80(const std::string& serial, const std::string& padding = "") {
    std::string page = {'\0', '\x80', '\0', static_cast<char>(serial.size())};
    return page + serial + padding;
}

struct SysfsCase {
    const char* name;
    std::vector<FakeDevice> devices;
    std::string expected;
};

void PrintTo(const SysfsCase& c, std::ostream* os) {
    *os << c.name;
}

// Entries are sorted by name with numbers compared by value, so nvme2n1 comes before nvme10n1.
// Only the first disk counts: an empty serial on vda gives "" even though vdb has one. For a disk,
// device/serial is tried before wwid, and an empty or unreadable attribute falls through to the
// next one. The characters -, ., : and _ are removed, blanks are kept, and only one trailing line
// feed is dropped.
const SysfsCase kCases[] = {
    {"FirstInNameOrder", {{"sdb", {{"device/wwid", "B\n"}}}, {"sda", {{"device/wwid", "A\n"}}}}, "A"},
    {"NumbersComparedByValue",
     {{"nvme10n1", {{"device/serial", "TEN\n"}}}, {"nvme2n1", {{"device/serial", "TWO\n"}}}},
     "TWO"},
    {"NonDisksAndPartitionsSkipped",
     {{"loop0", {{"serial", "L"}}},
      {"ram0", {{"serial", "R"}}},
      {"zram0", {{"serial", "Z"}}},
      {"dm-0", {{"serial", "D"}}},
      {"md0", {{"serial", "M"}}},
      {"sr0", {{"device/wwid", "CD\n"}}},
      {"a1", {{"partition", "1\n"}, {"serial", "P"}}},
      {"vdb", {{"serial", "DISK"}}}},
     "DISK"},
    {"SeparatorsRemovedBlanksKept", {{"sda", {{"device/serial", "  AB-12.CD:34_EF  \n"}}}}, "  AB12CD34EF  "},
    {"OnlyTheTrailingLineFeedIsRemoved", {{"sda", {{"device/serial", "S1\n\n"}}}}, "S1\n"},
    {"VirtioSerialWithoutLineFeed", {{"vda", {{"serial", "986631914221739"}}}}, "986631914221739"},
    {"ScsiUnitSerialPage", {{"sda", {{"device/vpd_pg80", vpdPage80(" WD-WX1", "IGNORED")}}}}, " WDWX1"},
    {"ScsiUnitSerialPagePaddedWithNul", {{"sda", {{"device/vpd_pg80", vpdPage80(std::string("X9\0\0", 4))}}}}, "X9"},
    {"WorldWideNameLast", {{"sda", {{"device/vpd_pg80", vpdPage80("")}, {"device/wwid", "naa.5000c500a1b2\n"}}}},
     "naa5000c500a1b2"},
    {"DeviceSerialFirst",
     {{"nvme0n1", {{"device/serial", "CTRL\n"}, {"serial", "NS"}, {"wwid", "eui.1\n"}}}},
     "CTRL"},
    {"EmptySerialFallsThrough", {{"sda", {{"device/serial", "\n"}, {"device/wwid", "t10.X\n"}}}}, "t10X"},
    {"UnreadableAttributesCountAsAbsent",
     {{"sda",
       {{"device/serial", kUnopenable}, {"serial", kUnreadable}, {"device/vpd_pg80", kUnopenable}, {"device/wwid", "W1\n"}}}},
     "W1"},
    {"NothingReadableGivesEmpty", {{"sda", {{"device/serial", kUnreadable}, {"device/wwid", kUnopenable}}}}, ""},
    {"DiskWithoutSerialGivesEmpty", {{"vda", {{"serial", ""}}}, {"vdb", {{"serial", "SECOND"}}}}, ""},
    {"DiskWithNoSerialAttributeGivesEmpty", {{"xvda", {{"size", "1\n"}}}}, ""},
    {"NoDiskGivesEmpty", {{"loop0", {{"size", "0\n"}}}, {"zram0", {}}}, ""},
    {"EmptyListingGivesEmpty", {}, ""},
};

class MachineCodeTest : public ::testing::TestWithParam<SysfsCase> {};

TEST_P(MachineCodeTest, ReadsFirstDiskSerial) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The fake tree is the listing root passed to getHardDiskSn, in place of /sys/block.
    const fs::path root = dir.path().toStdString();
    for (const FakeDevice& device : GetParam().devices)
        makeDevice(root, device);
    EXPECT_EQ(getHardDiskSn(root.string()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MachineCodeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SysfsCase>& info) { return std::string(info.param.name); });

// "aaa" sorts first, but its link leads under devices/virtual, so it is skipped and the disk
// behind vda is taken.
TEST(MachineCode, VirtualDevicesSkippedByWhereTheyLive) {
    // As in sysfs: /sys/block holds links into the device tree.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    makeDevice(root / "devices/virtual/block", {"aaa", {{"serial", "VIRTUAL"}}});
    makeDevice(root / "devices/pci0000:00/block", {"vda", {{"serial", "REAL"}}});
    fs::create_directories(root / "block");
    fs::create_directory_symlink("../devices/virtual/block/aaa", root / "block/aaa");
    fs::create_directory_symlink("../devices/pci0000:00/block/vda", root / "block/vda");
    EXPECT_EQ(getHardDiskSn((root / "block").string()), "REAL");
}

// A root that is missing and a root that is a regular file both throw std::runtime_error rather
// than giving an empty serial.
TEST(MachineCode, UnlistableRootFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    EXPECT_THROW(getHardDiskSn((root / "missing").string()), std::runtime_error);
    std::ofstream(root / "file") << "x";
    EXPECT_THROW(getHardDiskSn((root / "file").string()), std::runtime_error);
}

}  // namespace
