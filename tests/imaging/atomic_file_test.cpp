// The one writer for files that replace others: when it flushes to the disk,
// links (dangling, looping or planted by another user), special files, names
// and paths of the longest length as targets, and the in-place fallback for
// files whose directory takes no new file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "imaging/atomic_file.h"
#include "imaging/picture.h"
#include "support/child_process.h"
#include "support/scratch_files.h"

using namespace imaging;
using testsupport::readText;
using testsupport::ScratchDir;

namespace {

namespace fs = std::filesystem;


void writeAll(AtomicFile& file, const std::string& text) {
    file.write(text.data(), text.size());
}

std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A flush to the disk costs more than the whole save of a small picture; it
// is only worth it where a crash could lose data that was there before.
struct FlushCase {
    const char* name;
    bool targetExists;
    AtomicFile::Sync sync;
    std::uint64_t flushes;
};

void PrintTo(const FlushCase& c, std::ostream* os) {
    *os << c.name;
}

const FlushCase kFlushCases[] = {
    {"NewFileIsNotFlushed", false, AtomicFile::Sync::IfReplacing, 0},
    {"ReplacedFileIsFlushed", true, AtomicFile::Sync::IfReplacing, 1},
    {"AlwaysFlushesANewFile", false, AtomicFile::Sync::Always, 1},
};

class AtomicFileFlushTest : public ::testing::TestWithParam<FlushCase> {};

TEST_P(AtomicFileFlushTest, FlushesOnlyWhereOldDataIsAtStake) {
    const FlushCase& c = GetParam();
    ScratchDir dir;
    const std::string target = dir.path("out.bin");
    if (c.targetExists) testsupport::writeText(target, "old");
    const std::uint64_t before = AtomicFile::diskFlushes();
    AtomicFile file(target, c.sync);
    writeAll(file, "new content");
    file.commit();
    EXPECT_EQ(AtomicFile::diskFlushes() - before, c.flushes);
    EXPECT_EQ(readText(target), "new content");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.bin"});
}

INSTANTIATE_TEST_SUITE_P(Table, AtomicFileFlushTest, ::testing::ValuesIn(kFlushCases),
                         [](const ::testing::TestParamInfo<FlushCase>& info) { return std::string(info.param.name); });

TEST(AtomicFile, PictureSavesFlushOnlyOverAnExistingFile) {
    ScratchDir dir;
    const Picture picture = testsupport::patternPicture(8, 8, PixelMode::RGB);
    const std::string target = dir.path("out.png");
    std::uint64_t before = AtomicFile::diskFlushes();
    savePicture(picture, target);
    EXPECT_EQ(AtomicFile::diskFlushes() - before, 0u);
    before = AtomicFile::diskFlushes();
    savePicture(picture, target);
    EXPECT_EQ(AtomicFile::diskFlushes() - before, 1u);
    EXPECT_EQ(openPicture(target).data, picture.data);
}

TEST(AtomicFile, UncommittedContentNeverReachesTheTarget) {
    ScratchDir dir;
    const std::string target = dir.path("out.bin");
    testsupport::writeText(target, "old");
    {
        AtomicFile file(target);
        writeAll(file, std::string(3 << 20, 'x'));  // past the buffer: part of it is on disk already
    }
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.bin"});
}

// Rewritten by root (or anyone), a file stays its owner's and keeps its mode.
TEST(AtomicFile, ReplacedFileKeepsOwnerAndPermissions) {
    ScratchDir dir;
    const std::string target = dir.path("settings.ini");
    testsupport::writeText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        before.st_uid = before.st_gid = 65534;
    }
    AtomicFile file(target);
    writeAll(file, "new");
    file.commit();
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
}

// A link is written through: the file it leads to gets the content, the link stays a link.
TEST(AtomicFile, WritesThroughASymbolicLink) {
    ScratchDir dir;
    fs::create_directory(dir.path("real"));
    testsupport::writeText(dir.path("real/settings.ini"), "old");
    fs::create_symlink("real/settings.ini", dir.path("link.ini"));
    AtomicFile file(dir.path("link.ini"));
    writeAll(file, "new");
    file.commit();
    EXPECT_TRUE(fs::is_symlink(dir.path("link.ini")));
    EXPECT_EQ(readText(dir.path("real/settings.ini")), "new");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.ini", "real"}));
}

// A dangling link gets the file it names, as a plain open for writing would
// create it: a relative link counts from its own directory, a chain of links
// is followed to its end, and every link stays a link.
TEST(AtomicFile, CreatesTheFileADanglingLinkNames) {
    ScratchDir dir;
    fs::create_directory(dir.path("real"));
    fs::create_directory(dir.path("links"));
    const std::vector<std::pair<std::string, std::string>> links = {
        {"links/relative.png", "../real/relative.png"},
        {"chain.png", "links/chain.png"},
        {"links/chain.png", "../real/chain.png"},
        {"absolute.png", dir.path("real/absolute.png")},
    };
    for (const auto& [link, target] : links) fs::create_symlink(target, dir.path(link));
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"links/relative.png", "real/relative.png"},
        {"chain.png", "real/chain.png"},
        {"absolute.png", "real/absolute.png"},
    };
    for (const auto& [link, file] : writes) {
        AtomicFile out(dir.path(link));
        writeAll(out, link);
        out.commit();
        EXPECT_EQ(readText(dir.path(file)), link);
    }
    for (const auto& entry : links) EXPECT_TRUE(fs::is_symlink(dir.path(entry.first))) << entry.first;
    EXPECT_EQ(namesIn(dir.path("real")), (std::vector<std::string>{"absolute.png", "chain.png", "relative.png"}));
    EXPECT_EQ(namesIn(dir.path("links")), (std::vector<std::string>{"chain.png", "relative.png"}));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"absolute.png", "chain.png", "links", "real"}));
}

// Links that lead back to themselves fail with the error a plain open gives.
TEST(AtomicFile, ALinkLoopFailsAsAPlainOpenWould) {
    ScratchDir dir;
    fs::create_symlink("b.png", dir.path("a.png"));
    fs::create_symlink("a.png", dir.path("b.png"));
    fs::create_symlink("self.png", dir.path("self.png"));
    for (const std::string name : {"a.png", "self.png"}) {
        const std::string path = dir.path(name);
        ASSERT_LT(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), 0);
        ASSERT_EQ(errno, ELOOP);
        try {
            AtomicFile file(path);
            ADD_FAILURE() << name << ": the loop was accepted";
        } catch (const FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(std::strerror(ELOOP)), std::string::npos) << e.what();
        }
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "b.png", "self.png"}));
}

// In a sticky directory anyone may write to (/tmp), another user can plant a
// link to one of our files under the name we are about to write. Such a link
// is followed only when it is ours or the directory owner's, as the kernel's
// fs.protected_symlinks has it, whatever that switch is set to here; every
// link of a chain is judged in its own directory. Root is not exempt.
struct PlantedLinkCase {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
};

void PrintTo(const PlantedLinkCase& c, std::ostream* os) {
    *os << c.name;
}

const PlantedLinkCase kPlantedLinkCases[] = {
    {"AnotherUsersLinkIsRefused", 01777, 0, 65534, false},
    {"TheDirectoryOwnersLinkIsFollowed", 01777, 65533, 65533, true},
    {"OurOwnLinkIsFollowed", 01777, 65533, 0, true},
    {"NotStickyIsFollowed", 0777, 0, 65534, true},
    {"NotWritableByAllIsFollowed", 01775, 0, 65534, true},
};

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLinkCase> {};

TEST_P(PlantedLinkTest, FollowedOnlyWhereTheKernelWould) {
    const PlantedLinkCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root";
    ScratchDir dir;
    fs::create_directory(dir.path("mine"));
    fs::create_directory(dir.path("shared"));
    fs::create_directory(dir.path("chain"));
    ASSERT_EQ(::chmod(dir.path("shared").c_str(), c.directoryMode), 0);
    ASSERT_EQ(::chown(dir.path("shared").c_str(), c.directoryOwner, c.directoryOwner), 0);
    testsupport::writeText(dir.path("mine/profile"), "precious");
    fs::create_directory(dir.path("ours"));
    for (const std::string name : {"profile", "missing"}) {
        const std::string link = dir.path("shared/" + name + ".png");
        ASSERT_EQ(::symlink(dir.path("mine/" + name).c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        // Our own link elsewhere, leading to the planted one.
        ASSERT_EQ(::symlink(link.c_str(), dir.path("chain/" + name + ".png").c_str()), 0);
        // The planted link in the middle: it leads to our own link elsewhere,
        // which leads to the victim.
        ASSERT_EQ(::symlink(dir.path("mine/" + name).c_str(), dir.path("ours/" + name + ".png").c_str()), 0);
        const std::string relay = dir.path("shared/relay-" + name + ".png");
        ASSERT_EQ(::symlink(dir.path("ours/" + name + ".png").c_str(), relay.c_str()), 0);
        ASSERT_EQ(::lchown(relay.c_str(), c.linkOwner, c.linkOwner), 0);
    }
    for (const std::string path : {"shared/profile.png", "shared/missing.png", "chain/profile.png",
                                   "chain/missing.png", "shared/relay-profile.png", "shared/relay-missing.png"}) {
        std::string error;
        try {
            AtomicFile file(dir.path(path));
            writeAll(file, path);
            file.commit();
        } catch (const FileWriteError& e) {
            error = e.what();
        }
        const std::string victim = path.find("profile") != std::string::npos ? "mine/profile" : "mine/missing";
        if (c.followed) {
            EXPECT_EQ(error, "") << path;
            EXPECT_EQ(readText(dir.path(victim)), path);
        } else {
            EXPECT_NE(error.find("Permission denied"), std::string::npos) << path << ": " << error;
            EXPECT_EQ(namesIn(dir.path("mine")), std::vector<std::string>{"profile"}) << path;
            EXPECT_EQ(readText(dir.path("mine/profile")), "precious") << path;
        }
    }
    EXPECT_EQ(namesIn(dir.path("shared")), (std::vector<std::string>{"missing.png", "profile.png",
                                                                     "relay-missing.png", "relay-profile.png"}));
    EXPECT_EQ(namesIn(dir.path("chain")), (std::vector<std::string>{"missing.png", "profile.png"}));
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedLinkTest, ::testing::ValuesIn(kPlantedLinkCases),
                         [](const ::testing::TestParamInfo<PlantedLinkCase>& info) {
                             return std::string(info.param.name);
                         });

// The rule looks at the effective user, as the kernel does: a process whose
// real user is root and whose effective user is another follows that
// user's link, and not root's.
TEST(AtomicFile, PlantedLinksAreJudgedByTheEffectiveUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "another effective user needs root";
    constexpr uid_t kUser = 65534;
    constexpr uid_t kDirectoryOwner = 65533;
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path("").c_str(), 0755), 0);
    fs::create_directory(dir.path("mine"));
    fs::create_directory(dir.path("shared"));
    ASSERT_EQ(::chown(dir.path("mine").c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(dir.path("shared").c_str(), 01777), 0);
    ASSERT_EQ(::chown(dir.path("shared").c_str(), kDirectoryOwner, kDirectoryOwner), 0);
    const std::vector<std::pair<std::string, uid_t>> links = {{"users", kUser}, {"roots", 0}};
    for (const auto& [name, owner] : links) {
        testsupport::writeText(dir.path("mine/" + name), "precious");
        ASSERT_EQ(::chown(dir.path("mine/" + name).c_str(), kUser, kUser), 0);
        const std::string link = dir.path("shared/" + name + ".png");
        ASSERT_EQ(::symlink(dir.path("mine/" + name).c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    }
    const std::string answer = testsupport::runInChild([&]() -> std::string {
        if (::setresgid(0, kUser, 0) != 0 || ::setresuid(0, kUser, 0) != 0)
            return std::string("cannot change the effective user: ") + std::strerror(errno);
        if (::getuid() != 0 || ::geteuid() != kUser) return "not the users wanted";
        std::string out;
        for (const auto& link : links) {
            try {
                AtomicFile file(dir.path("shared/" + link.first + ".png"));
                writeAll(file, "new");
                file.commit();
                out += link.first + ": written; ";
            } catch (const FileWriteError& e) {
                out += link.first + ": " + e.what() + "; ";
            }
        }
        return out;
    });
    EXPECT_EQ(answer, "users: written; roots: cannot write '" + dir.path("shared/roots.png") +
                          "': Permission denied; ");
    EXPECT_EQ(readText(dir.path("mine/users")), "new");
    EXPECT_EQ(readText(dir.path("mine/roots")), "precious");
}

// A path that a plain open takes, up to the last byte of the limit on a
// path's length, is written; the temporary file beside it has a longer path.
TEST(AtomicFile, APathOfNearlyTheLongestLengthIsWritten) {
    ScratchDir dir;
    std::string deepest = dir.path("d");
    while (deepest.size() + 201 + 12 < 4090) deepest += "/" + std::string(200, 'd');
    fs::create_directories(deepest);
    const std::string name = std::string(4090 - deepest.size() - 1 - 4, 'n') + ".png";
    const std::string target = deepest + "/" + name;
    ASSERT_EQ(target.size(), 4090u);
    for (const std::string content : {"first", "second"}) {  // a new file, then a replaced one
        AtomicFile file(target);
        writeAll(file, content);
        file.commit();
        EXPECT_EQ(readText(target), content);
        EXPECT_EQ(namesIn(deepest), std::vector<std::string>{name});
    }
}

// A target name of 255 bytes, the usual limit, still gets a temporary file
// beside it: only the start of the name goes into the temporary name, and
// never part of a character. The cut falls inside the Chinese characters.
TEST(AtomicFile, TemporaryNameOfALongestNameStaysWithinTheLimit) {
    ScratchDir dir;
    std::string name;
    while (name.size() < 249) name += "图";  // three bytes each
    name += "xx.png";
    ASSERT_EQ(name.size(), 255u);
    AtomicFile file(dir.path(name));
    writeAll(file, "new");
    std::vector<std::string> names = dir.entries();
    ASSERT_EQ(names.size(), 1u);
    const std::string temporary = names.front();
    EXPECT_LE(temporary.size(), 255u);
    const QByteArray bytes = QByteArray::fromStdString(temporary);
    const bool wholeCharacters = QString::fromUtf8(bytes).toUtf8() == bytes;
    EXPECT_TRUE(wholeCharacters) << "a character was cut: " << temporary;
    ASSERT_GT(temporary.size(), 22u);
    const std::string copied = temporary.substr(1, temporary.size() - 22);
    EXPECT_EQ(temporary.front(), '.');
    EXPECT_EQ(name.compare(0, copied.size(), copied), 0) << temporary;
    file.commit();
    EXPECT_EQ(readText(dir.path(name)), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

// A device or FIFO is never replaced by a regular file: refused for a plain
// save, written into where a plain open for writing is what is wanted.
TEST(AtomicFile, SpecialFilesAreRefusedOrWrittenInto) {
    ScratchDir dir;
    const std::string fifo = dir.path("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(AtomicFile{fifo}, FileWriteError);
    // No reader: the open must neither block nor succeed.
    EXPECT_THROW((AtomicFile{fifo, AtomicFile::Sync::IfReplacing, AtomicFile::Fallback::WriteInPlace}),
                 FileWriteError);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe.png"});

    AtomicFile null("/dev/null", AtomicFile::Sync::IfReplacing, AtomicFile::Fallback::WriteInPlace);
    EXPECT_TRUE(null.writesInPlace());
    writeAll(null, "discarded");
    null.commit();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The directory takes no new file, the file in it is writable. As root the
// test runs the writer as "nobody", for whom permissions apply.
class ClosedDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        target_ = dir_.path("out.bin");
        testsupport::writeText(target_, "old content, longer than the new");
        ASSERT_EQ(::chmod(target_.c_str(), 0666), 0);
        // Root owns it and keeps it 0755 (no write for nobody); anyone else closes it.
        ASSERT_EQ(::chmod(dir_.path("").c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
    }
    void TearDown() override { ::chmod(dir_.path("").c_str(), 0700); }


    ScratchDir dir_;
    std::string target_;
};

TEST_F(ClosedDirectoryTest, InPlaceFallbackRewritesTheWholeFile) {
    const std::string result = testsupport::runUnprivileged([&]() -> std::string {
        AtomicFile file(target_, AtomicFile::Sync::IfReplacing, AtomicFile::Fallback::WriteInPlace);
        if (!file.writesInPlace()) return "a temporary file could be made";
        writeAll(file, "NEW");
        file.seek(1);
        writeAll(file, "e");  // random access works in place too
        file.commit();
        return std::string();
    });
    EXPECT_EQ(result, "");
    EXPECT_EQ(readText(target_), "NeW");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"out.bin"});
}

// Picture saves have no fallback: neither a new file nor the existing one is written.
TEST_F(ClosedDirectoryTest, WithoutFallbackNothingIsWritten) {
    const std::string result = testsupport::runUnprivileged([&] {
        std::string refusals;
        for (const std::string& path : {target_, target_ + ".new"}) {
            try {
                AtomicFile file(path);
                writeAll(file, "NEW");
                file.commit();
            } catch (const FileWriteError& e) {
                if (std::string(e.what()).find("Permission denied") != std::string::npos) refusals += "refused;";
            }
        }
        return refusals;
    });
    EXPECT_EQ(result, "refused;refused;");
    EXPECT_EQ(readText(target_), "old content, longer than the new");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"out.bin"});
}

}  // namespace
