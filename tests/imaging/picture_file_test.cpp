// Reading a local file whole: only a regular file, no larger than the limit,
// and no more of it than it had when it was opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "imaging/picture.h"
#include "support/scratch_files.h"

using imaging::kMaxLocalFileBytes;
using imaging::readPictureFile;
using testsupport::ScratchDir;

namespace {

// The text of the PictureError that `read` throws; "no error" when it throws none.
std::string failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const imaging::PictureError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(PictureFile, ReadsAFileUpToTheLimitWhole) {
    ScratchDir dir;
    const std::string path = dir.path("seven.bin");
    const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xFF, 7};
    testsupport::writeBytes(path, bytes);

    EXPECT_EQ(readPictureFile(path), bytes);
    EXPECT_EQ(readPictureFile(path, 7), bytes);
    EXPECT_NE(failureOf([&] { readPictureFile(path, 6); }).find("larger than the limit of 6 bytes"),
              std::string::npos);
}

// A pipe would wait for a writer, a device never ends, and a sparse file
// costs nothing on disk but all of its size in memory: each is refused
// before anything is read.
TEST(PictureFile, RefusesPipesDevicesAndFilesOverTheLimit) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.path("pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.path("zero.jpg").c_str()), 0);
    testsupport::writeBytes(dir.path("huge.jpg"), {0xFF, 0xD8, 0xFF});
    ASSERT_EQ(::truncate(dir.path("huge.jpg").c_str(), static_cast<off_t>(kMaxLocalFileBytes + 1)), 0);

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"pipe.jpg", "not a regular file"},
                 {"zero.jpg", "not a regular file"},
                 {"huge.jpg", "larger than the limit of 1073741824 bytes"}};
    for (const auto& c : cases) {
        const std::string path = dir.path(c.name);
        EXPECT_NE(failureOf([&] { readPictureFile(path); }).find(c.reason), std::string::npos) << c.name;
        EXPECT_NE(failureOf([&] { imaging::openPicture(path); }).find(c.reason), std::string::npos) << c.name;
    }
}

// The window reads the size of a typed source on its own thread: a pipe
// must not hold it waiting for a writer.
TEST(PictureFile, HeaderProbeRefusesPipesAndDevices) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.path("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.path("zero.png").c_str()), 0);
    for (const char* name : {"pipe.png", "zero.png"}) {
        const std::string path = dir.path(name);
        EXPECT_NE(failureOf([&] { imaging::probePictureFile(path); }).find("not a regular file"), std::string::npos)
            << name;
    }
}

// A file that holds more when it is read than it measured when it was opened,
// as one that is still being written does: a /proc file measures 0 bytes.
// Nothing past the measured size is read, so such a file cannot be followed
// until the memory or the disk runs out.
TEST(PictureFile, ReadsNoMoreThanTheSizeItHadWhenOpened) {
    const std::string path = "/proc/self/status";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    ASSERT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(info.st_size, 0);
    std::ifstream in(path, std::ios::binary);
    ASSERT_NE(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) << "it reads as empty";

    EXPECT_TRUE(readPictureFile(path).empty());
}
