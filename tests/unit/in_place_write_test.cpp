// system.ini and downloads where the file is writable but its directory is
// not: no temporary file can be made beside it, so the file is rewritten in
// place, as a plain open for writing would. A file that is not writable
// stays as it was, whether or not its directory takes new files. As root the writers run as "nobody", for whom the
// permissions apply.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback_server.h"
#include "support/scratch_files.h"
#include "tlibrary/http_client.h"
#include "tlibrary/ini_file.h"

using namespace tlibrary;
using testsupport::Reply;
using testsupport::readText;
using testsupport::ScratchDir;

namespace {


class InPlaceWriteTest : public ::testing::Test {
protected:
    // The old content is longer than the new, so a missing truncation shows.
    void put(const std::string& name, const std::string& bytes, mode_t mode) {
        target_ = dir_.path(name);
        testsupport::writeText(target_, bytes);
        ASSERT_EQ(::chmod(target_.c_str(), mode), 0);
        // Root owns the directory and keeps it 0755 (no write for nobody); anyone else closes it.
        ASSERT_EQ(::chmod(dir_.path("").c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
    }
    void TearDown() override { ::chmod(dir_.path("").c_str(), 0700); }


    std::string writeApi(const std::string& value) {
        return testsupport::runUnprivileged([&]() -> std::string {
            try {
                writeIni(target_, "system", "api", value);
                return std::string();
            } catch (const IniError& e) {
                return e.what();
            }
        });
    }

    // A fork must not catch one of the server's threads holding a lock: one
    // request served first leaves them all started and idle.
    static void serve(testsupport::LoopbackServer& server) {
        server.route("GET", "/pic", Reply::bytes({1, 2, 3}));
        server.start();
        ASSERT_TRUE(netImageBytes(server.url("/pic")).ok);
    }

    std::string download(const std::string& url) {
        return testsupport::runUnprivileged([&] { return downNetImage(url, target_).second; });
    }

    ScratchDir dir_;
    std::string target_;
};

const char* const kOldIni = "; settings\n[system]\napi = http://a-rather-long-old-address.example/\nlanguage = en\n";

TEST_F(InPlaceWriteTest, SystemIniIsRewrittenInPlace) {
    put("system.ini", kOldIni, 0666);
    EXPECT_EQ(writeApi("http://h/"), "");
    EXPECT_EQ(readText(target_), "[system]\r\napi = http://h/\r\nlanguage = en\r\n\r\n");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"system.ini"});
}

TEST_F(InPlaceWriteTest, DownloadIsWrittenInPlace) {
    testsupport::LoopbackServer server;
    serve(server);
    put("down.bin", "old download, longer than the new one", 0666);
    EXPECT_EQ(download(server.url("/pic")), "");
    EXPECT_EQ(readText(target_), "\x01\x02\x03");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"down.bin"});
}

TEST_F(InPlaceWriteTest, ReadOnlyFilesStayAsTheyWere) {
    testsupport::LoopbackServer server;
    serve(server);
    // Root's file is not writable for nobody; anyone else's must forbid it in its own bits.
    put("system.ini", kOldIni, ::geteuid() == 0 ? 0644 : 0444);
    EXPECT_NE(writeApi("http://h/").find("Permission denied"), std::string::npos);
    EXPECT_NE(download(server.url("/pic")).find("Permission denied"), std::string::npos);
    EXPECT_EQ(readText(target_), kOldIni);
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"system.ini"});
}

// The directory would take a temporary file and let it be renamed over the
// target, but a plain open refuses the read-only file, and so does the download.
TEST_F(InPlaceWriteTest, ReadOnlyDownloadInAWritableDirectoryStaysAsItWas) {
    testsupport::LoopbackServer server;
    serve(server);
    target_ = dir_.path("down.bin");
    testsupport::writeText(target_, "old download");
    ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.path("").c_str(), 0777), 0);
    const std::string error = download(server.url("/pic"));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(readText(target_), "old download");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"down.bin"});
}

// Another user's link in a sticky directory open to all (/tmp) is not
// followed by these writers either: here it leads to a file they would
// rewrite in place, as its directory takes no new file.
TEST_F(InPlaceWriteTest, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root";
    testsupport::LoopbackServer server;
    serve(server);
    put("victim.ini", kOldIni, 0666);
    const std::string victim = target_;
    ASSERT_EQ(::mkdir(dir_.path("shared").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir_.path("shared").c_str(), 01777), 0);
    target_ = dir_.path("shared/system.ini");
    ASSERT_EQ(::symlink(victim.c_str(), target_.c_str()), 0);
    // Neither the writer's ("nobody") nor the directory owner's (root).
    ASSERT_EQ(::lchown(target_.c_str(), 65533, 65533), 0);
    const std::string iniError = writeApi("http://h/");
    EXPECT_NE(iniError.find("Permission denied"), std::string::npos) << iniError;
    const std::string downloadError = download(server.url("/pic"));
    EXPECT_NE(downloadError.find("Permission denied"), std::string::npos) << downloadError;
    EXPECT_EQ(readText(victim), kOldIni);
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"shared", "victim.ini"}));
}

}  // namespace
