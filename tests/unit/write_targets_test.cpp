// Targets of the writers that replace a file only by a rename (a converted
// picture and the three transcript files), where a plain open for writing is
// what they stand for: a file the user may not write is refused as that open
// refuses it, another user's link in /tmp is not followed, and a name of the
// longest length a directory takes is written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "imaging/picture.h"
#include "support/child_process.h"
#include "support/conversion_fixtures.h"
#include "tlibrary/imageconvert.h"
#include "tlibrary/transcript_writers.h"

using namespace tlibrary;
using nlohmann::json;
using testsupport::readText;
using testsupport::ScratchDir;

namespace {

struct Writer {
    const char* name;
    const char* extension;  // with its dot
    // Writes `target`; the error text it reported, or the empty text.
    std::string (*attempt)(const std::string& picture, const std::string& target);
};

void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

std::string convertInto(const std::string& picture, const std::string& target) {
    ConvertParams params = testsupport::localParams(picture, target);
    const ConvertOutcome out = ImageConvert("").convert(params);
    if (out.ok) return std::string();
    if (out.code != 300) return "code " + std::to_string(out.code);
    return out.err.value_or("no error text");
}

const json kTranscript = {{"segments", {{{"start", 0}, {"end", 1.5}, {"text", "图"}}}}};

template <void (*save)(const json&, const std::string&)>
std::string transcriptInto(const std::string&, const std::string& target) {
    try {
        save(kTranscript, target);
        return std::string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

void saveWord(const json& audioRes, const std::string& target) {
    saveFileWord(audioRes, 0, target);
}

const Writer kWriters[] = {
    {"Convert", ".png", convertInto},
    {"Srt", ".srt", transcriptInto<saveFileSrt>},
    {"Txt", ".txt", transcriptInto<saveFileTxt>},
    {"Word", ".docx", transcriptInto<saveWord>},
};

class WriteTargetTest : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        picture_ = sourceDir_.path("source.png");
        imaging::savePicture(testsupport::patternPicture(16, 16, imaging::PixelMode::RGB), picture_);
        // Readable for the unprivileged user the permission test runs as.
        ASSERT_EQ(::chmod(sourceDir_.path("").c_str(), 0755), 0);
        ASSERT_EQ(::chmod(picture_.c_str(), 0644), 0);
    }

    ScratchDir sourceDir_;
    std::string picture_;
};

// The user's own read-only file in the user's own directory: the directory
// would let a rename replace it, a plain open refuses it. As root the writer
// runs as "nobody", who then owns both.
TEST_P(WriteTargetTest, AFileTheUserMayNotWriteIsRefused) {
    const Writer& w = GetParam();
    ScratchDir dir;
    const std::string keep = std::string("keep") + w.extension;
    const std::string fresh = std::string("new") + w.extension;
    testsupport::writeText(dir.path(keep), "old bytes");
    ASSERT_EQ(::chmod(dir.path(keep).c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.path("").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(dir.path(keep).c_str(), 65534, 65534), 0);
    }
    const std::string error = testsupport::runUnprivileged([&] {
        const std::string written = w.attempt(picture_, dir.path(fresh));  // the directory takes new files
        return written.empty() ? w.attempt(picture_, dir.path(keep)) : "a new file failed: " + written;
    });
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(readText(dir.path(keep)), "old bytes");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{keep, fresh}));
}

// 255 bytes, the usual limit on a name: Chinese characters, then letters to fill.
TEST_P(WriteTargetTest, ANameOfTheLongestLengthIsWritten) {
    const Writer& w = GetParam();
    const std::string extension = w.extension;
    std::string name;
    while (name.size() + 3 <= 255 - extension.size()) name += "图";
    name.append(255 - extension.size() - name.size(), 'x');
    name += extension;
    ASSERT_EQ(name.size(), 255u);
    ScratchDir dir;
    EXPECT_EQ(w.attempt(picture_, dir.path(name)), "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

// Another user's link under the target's name in a sticky directory open
// to all, such as /tmp, is not followed: neither the file it leads to nor
// the one it names is written.
TEST_P(WriteTargetTest, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root";
    const Writer& w = GetParam();
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.path("shared").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.path("shared").c_str(), 01777), 0);
    testsupport::writeText(dir.path("profile"), "precious");
    for (const std::string victim : {"profile", "missing"}) {
        const std::string link = dir.path("shared/" + victim + w.extension);
        ASSERT_EQ(::symlink(dir.path(victim).c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        const std::string error = w.attempt(picture_, link);
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << victim << ": " << error;
    }
    EXPECT_EQ(readText(dir.path("profile")), "precious");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"profile", "shared"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteTargetTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

}  // namespace
