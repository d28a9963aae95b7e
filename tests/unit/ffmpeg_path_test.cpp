/*
 * Checks how addFFMpegOsPath reads the autopath key of the [ffmpeg] section in system.ini in the
 * working directory and, when its value is 1, puts <cwd>/ffmpeg at the front of PATH. The fixture
 * moves each case into a fresh temporary directory, so both the ini file and the expected ffmpeg
 * directory belong to that case. Afterwards it restores the working directory and PATH, keeping an
 * unset PATH unset. The cases cover key matching, a directory already present, an empty or unset
 * PATH, and a broken ini file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tlibrary/ffmpeg_path.h"
#include "tlibrary/ini_file.h"

using namespace tlibrary;

namespace {

// Runs each case in a fresh working directory and puts the working directory
// and PATH back afterwards.
class FFMpegPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the case before anything is saved or changed if the temporary directory could not
        // be made.
        ASSERT_TRUE(dir_.isValid());
        oldCwd_ = std::filesystem::current_path();
        if (const char* path = std::getenv("PATH"))
            oldPath_ = path;
        // From here on the relative name system.ini, and the ffmpeg directory derived from the
        // working directory, point into the temporary directory.
        std::filesystem::current_path(dir_.path().toStdString());
        // Taken from current_path() after the chdir, so it has the same form as the directory the
        // code under test puts on PATH.
        ffmpegDir_ = std::filesystem::current_path().string() + "/ffmpeg";
    }

    void TearDown() override {
        std::filesystem::current_path(oldCwd_);
        // An unset PATH is put back as unset, not as an empty string, because the two lead to
        // different results (see EmptyPathGetsNoEmptyEntry and
        // FailsWithoutPathOrWithBrokenConfig).
        if (oldPath_)
            setenv("PATH", oldPath_->c_str(), 1);
        else
            unsetenv("PATH");
    }

    static void putConfig(const std::string& bytes) {
        QFile f("system.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An ASSERT inside this static helper only returns from the helper, so the calling test
        // keeps running after a failed open.
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    static void setPath(const std::optional<std::string>& value) {
        if (value)
            setenv("PATH", value->c_str(), 1);
        else
            unsetenv("PATH");
    }

    static std::optional<std::string> currentPath() {
        const char* path = std::getenv("PATH");
        return path ? std::optional<std::string>(path) : std::nullopt;
    }

    QTemporaryDir dir_;
    std::filesystem::path oldCwd_;
    std::optional<std::string> oldPath_;
    std::string ffmpegDir_;
};

TEST_F(FFMpegPathTest, AutopathSelectsWhetherPathIsExtended) {
    struct Case {
        const char* config;  // nullptr: no system.ini
        bool extends;
    };
    // Only the value 1 (surrounding whitespace ignored) in a section named exactly [ffmpeg]
    // extends PATH. The key matches in any case and ':' also works as the separator. Other
    // true-looking texts, 11, another section, or no file at all leave PATH unchanged.
    const Case cases[] = {
        {"[ffmpeg]\nautopath =   1  \n", true},
        {"[ffmpeg]\nAutoPath: 1\n", true},
        {"[ffmpeg]\nautopath = true\n", false},
        {"[ffmpeg]\nautopath = yes\n", false},
        {"[ffmpeg]\nautopath = 0\n", false},
        {"[ffmpeg]\nautopath = 11\n", false},
        {"[Ffmpeg]\nautopath = 1\n", false},
        {"[system]\napi =\n", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "no system.ini");
        // Removes the previous case's file so that the nullptr case really runs without
        // system.ini.
        QFile::remove("system.ini");
        if (c.config)
            putConfig(c.config);
        // Reset on each round, so an entry added in the previous round cannot make this one look
        // already present.
        setPath("/usr/bin:/bin");
        addFFMpegOsPath();
        EXPECT_EQ(currentPath(), c.extends ? ffmpegDir_ + ":/usr/bin:/bin" : "/usr/bin:/bin");
    }
}

TEST_F(FFMpegPathTest, DirectoryAlreadyOnPathIsNotAddedAgain) {
    putConfig("[ffmpeg]\nautopath = 1\n");
    // An entry that only begins with the directory name (ffmpeg2) already counts as containing it,
    // so nothing is prepended. Containment is a text match, not a match of whole entries.
    const std::string longer = "/usr/bin:" + ffmpegDir_ + "2:/bin";
    setPath(longer);
    addFFMpegOsPath();
    EXPECT_EQ(currentPath(), longer);

    setPath("/usr/bin");
    addFFMpegOsPath();
    addFFMpegOsPath();
    EXPECT_EQ(currentPath(), ffmpegDir_ + ":/usr/bin");
}

TEST_F(FFMpegPathTest, ContainmentTestRegardsCase) {
    putConfig("[ffmpeg]\nautopath = 1\n");
    std::string upper = ffmpegDir_;
    // Replaces the trailing 6 characters "ffmpeg" with upper case. The match regards case, so the
    // real directory is still added in front.
    upper.replace(upper.size() - 6, 6, "FFMPEG");
    setPath(upper);
    addFFMpegOsPath();
    EXPECT_EQ(currentPath(), ffmpegDir_ + ":" + upper);
}

TEST_F(FFMpegPathTest, EmptyPathGetsNoEmptyEntry) {
    putConfig("[ffmpeg]\nautopath = 1\n");
    // An empty PATH becomes the directory alone, with no trailing ':' that would add an empty
    // entry.
    setPath("");
    addFFMpegOsPath();
    EXPECT_EQ(currentPath(), ffmpegDir_);
}

TEST_F(FFMpegPathTest, FailsWithoutPathOrWithBrokenConfig) {
    putConfig("[ffmpeg]\nautopath = 1\n");
    setPath(std::nullopt);
    // An unset PATH is an error, and PATH is not created as a side effect.
    EXPECT_THROW(addFFMpegOsPath(), std::runtime_error);
    EXPECT_EQ(currentPath(), std::nullopt);

    // A repeated [ffmpeg] section makes the ini reader throw IniError, which reaches the caller
    // with PATH untouched.
    putConfig("[ffmpeg]\nautopath = 1\n[ffmpeg]\n");
    setPath("/bin");
    EXPECT_THROW(addFFMpegOsPath(), IniError);
    EXPECT_EQ(currentPath(), "/bin");
}

}  // namespace
