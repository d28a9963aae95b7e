// The writers that replace a file (a converted picture, system.ini, a
// download) when the write itself fails: on a file system that is full, and
// past a file-size limit. Each reports the failure, keeps the old file's
// bytes and leaves no temporary file behind. The outputs are small, as the
// ones a buffered writer would only have tried to write at its close.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "support/child_process.h"
#include "support/conversion_fixtures.h"
#include "support/loopback_server.h"
#include "support/tiny_tmpfs.h"
#include "tlibrary/http_client.h"
#include "tlibrary/imageconvert.h"
#include "tlibrary/ini_file.h"

using namespace tlibrary;
using testsupport::Reply;
using testsupport::readText;
using testsupport::ScratchDir;

namespace {


// What a writer needs besides its target: a source picture, a server.
struct Sources {
    std::string picture;
    std::string downloadUrl;
};

struct Writer {
    const char* name;
    const char* targetName;
    std::string oldBytes;
    // Tries to write `target`; the error text it reported, or "reported success".
    std::string (*attempt)(const Sources&, const std::string& target);
    bool needsServer = false;
};

void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

std::string convertInto(const Sources& sources, const std::string& target) {
    ConvertParams params = testsupport::localParams(sources.picture, target);
    const ConvertOutcome out = ImageConvert("").convert(params);
    if (out.ok) return "reported success";
    if (out.code != 300) return "code " + std::to_string(out.code);
    return out.err.value_or("no error text");
}

std::string writeIniInto(const Sources&, const std::string& target) {
    try {
        writeIni(target, "system", "api", "http://" + std::string(200, 'h') + "/");
        return "reported success";
    } catch (const IniError& e) {
        return e.what();
    }
}

std::string downloadInto(const Sources& sources, const std::string& target) {
    const auto [ok, error] = downNetImage(sources.downloadUrl, target);
    return ok ? "reported success" : error;
}

const Writer kWriters[] = {
    {"Convert", "out.png", "old picture bytes", convertInto},
    {"WriteIni", "system.ini", "[system]\napi = http://old/\n", writeIniInto},
    {"DownNetImage", "down.png", "old download", downloadInto, true},
};

class FailedWriteTest : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        sources_.picture = sourceDir_.path("source.png");
        imaging::savePicture(testsupport::patternPicture(64, 64, imaging::PixelMode::RGB), sources_.picture);
        // Only where needed: the child processes below are forked, and a fork
        // must not catch one of the server's threads holding a lock. One
        // request served first leaves them all started and idle.
        if (GetParam().needsServer) {
            server_.route("GET", "/pic", Reply::bytes(std::vector<std::uint8_t>(2000, 0x5a)));
            server_.start();
            sources_.downloadUrl = server_.url("/pic");
            ASSERT_TRUE(netImageBytes(sources_.downloadUrl).ok);
        }
    }

    ScratchDir sourceDir_;
    testsupport::LoopbackServer server_;
    Sources sources_;
};

TEST_P(FailedWriteTest, OnAFullFileSystem) {
    const Writer& w = GetParam();
    testsupport::TinyTmpfs disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const std::string target = disk.path(w.targetName);
    testsupport::writeText(target, w.oldBytes);
    disk.fill();

    const std::string error = w.attempt(sources_, target);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(readText(target), w.oldBytes);
    EXPECT_EQ(disk.entries(), std::vector<std::string>{w.targetName});
}

TEST_P(FailedWriteTest, PastAFileSizeLimit) {
    const Writer& w = GetParam();
    ScratchDir dir;
    const std::string target = dir.path(w.targetName);
    testsupport::writeText(target, w.oldBytes);

    const std::string error = testsupport::runInChild([&] {
        const std::string limited = testsupport::limitFileSize(64);  // every output here is larger
        return limited.empty() ? w.attempt(sources_, target) : limited;
    });
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(readText(target), w.oldBytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{w.targetName});
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedWriteTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

}  // namespace
