/*
 * Tests readIni and writeIni on files in a fresh temporary directory per test. The fixture writes
 * exact bytes into a named file, reads them back and lists the directory, so a test can check the
 * returned value or the IniError text, and also that no other file was left beside the target.
 * Reading is driven by a table of cases, each holding file bytes, section, key, and either the
 * expected value or a fragment the error must contain. Write failures use a second table and check
 * that the file keeps its bytes. Other tests cover FIFOs, device links and oversized files, the
 * fixed layout of a rewritten file, and the one disk flush per rewrite.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "imaging/atomic_file.h"
#include "support/child_process.h"
#include "tlibrary/ini_file.h"

using namespace tlibrary;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Every helper builds its paths inside dir_, so a directory that could not be made stops the
    // test here rather than in a later helper.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Defaults to system.ini, the one name that every table case writes and reads.
    std::string path(const char* name = "system.ini") const { return dir_.filePath(name).toStdString(); }

    // The file is opened without the Text flag, so the bytes land exactly as given, line endings
    // included. A fatal assertion in this void helper only returns from the helper, and gtest
    // still records the failure.
    void put(const std::string& bytes, const char* name = "system.ini") const {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }

    // An unopenable file yields "<missing>" rather than an empty string, so a comparison with
    // expected content fails instead of matching an empty file.
    std::string contents(const char* name = "system.ini") const {
        QFile f(QString::fromStdString(path(name)));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }

    // System adds entries such as FIFOs, sockets and dangling links to the listing, so a test can
    // prove that only the expected names exist and that no extra file was created.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

// ---------------------------------------------------------------- reading

struct ReadCase {
    // Also becomes the test's name through the instantiation lambda, so it must be a valid gtest
    // name: letters, digits and underscores.
    const char* name;
    std::string file;
    // Section passed to readIni; section names are matched with case, as the SectionNamesKeepCase
    // case shows.
    const char* node;
    const char* key;
    std::optional<std::string> expected;  // nothing: the read fails
    const char* errorPart = "";           // text the error must contain
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// With levels = 2 the file is "[s]\no1 = %(o2)s\no2 = 100%%\n", and reading o1 follows one
// reference, then decodes %% to give "100%".
std::string nestedReferences(int levels) {
    // o1 = %(o2)s ... each value holding a "%" is one more level.
    std::string file = "[s]\n";
    // Runs levels - 1 times; each line refers to the next option, and the last option is written
    // after the loop.
    for (int i = 1; i < levels; ++i)
        file += "o" + std::to_string(i) + " = %(o" + std::to_string(i + 1) + ")s\n";
    // The bottom value holds %%, so every depth also checks that the escape is decoded after
    // expansion.
    file += "o" + std::to_string(levels) + " = 100%%\n";
    return file;
}

// Nine levels of eight references each above `bottom`: 524 bytes with a
// bottom of 47 characters, which would expand to 8^9 copies of it (6 GB).
std::string breadthBomb(const std::string& bottom) {
    // Option a holds the bottom. Each of b to j holds eight references to the letter before it, so
    // j expands to 8^9 = 134217728 copies of a.
    std::string file = "[s]\na = " + bottom + "\n";
    for (char level = 'b'; level <= 'j'; ++level) {
        file += std::string(1, level) + " =";
        // Eight references per level. With an empty bottom the expansion stays empty, but reading
        // j still follows 8 + 64 + ... + 8^9 references, far past 100000; 8^6 = 262144 alone
        // exceeds that count.
        for (int i = 0; i < 8; ++i)
            file += " %(" + std::string(1, static_cast<char>(level - 1)) + ")s";
        file += "\n";
    }
    return file;
}

// A value of 2048 characters, three levels of eight references above it and
// `tail` behind: 1 MiB plus the tail.
std::string mebibyteValue(const std::string& tail) {
    // Option b is 8 × 2048 = 16384 characters, c is 131072, and d is 1048576, exactly 1 MiB. The
    // tail is appended to d's line, so any non-empty tail pushes d one or more characters over the
    // limit.
    return "[s]\na = " + std::string(2048, 'x') +
           "\nb = %(a)s%(a)s%(a)s%(a)s%(a)s%(a)s%(a)s%(a)s"
           "\nc = %(b)s%(b)s%(b)s%(b)s%(b)s%(b)s%(b)s%(b)s"
           "\nd = %(c)s%(c)s%(c)s%(c)s%(c)s%(c)s%(c)s%(c)s" +
           tail + "\n";
}

const ReadCase kReadCases[] = {
    {"PlainValue", "[system]\r\napi = http://h/\r\nlanguage = en\r\n", "system", "api", "http://h/"},
    {"SectionNamesKeepCase", "[System]\napi = a\n", "system", "api", "dflt"},
    {"OptionNamesIgnoreCase", "[system]\nAPI = a\n", "system", "Api", "a"},
    {"FirstDelimiterWins", "[s]\na: b = c\nd = e: f\n", "s", "a", "b = c"},
    {"FirstDelimiterWinsEquals", "[s]\na: b = c\nd = e: f\n", "s", "d", "e: f"},
    {"SemicolonAfterValueBelongsToIt", "[s]\napi = http://h/ ; remark\n", "s", "api", "http://h/ ; remark"},
    {"EmptyValueIsEmptyNotDefault", "[s]\napi =\n", "s", "api", ""},
    {"MissingOptionGivesDefault", "[s]\nother = 1\n", "s", "api", "dflt"},
    {"MissingSectionGivesDefault", "[s]\napi = 1\n", "t", "api", "dflt"},
    {"ContinuationWithInnerEmptyLine", "[s]\nk = one\n  two\n\n\t three \n\n\nnext = x\n", "s", "k", "one\ntwo\n\nthree"},
    {"DeeperIndentAfterEmptyLineContinues", "[s]\n  k = 1\n\n   j = 2\n", "s", "k", "1\n\nj = 2"},
    {"CommentsAreWholeLinesOnly", "; lead\n[s]\n# c\nk = v\n    ; indented comment\n", "s", "k", "v"},
    {"TextBehindHeaderIgnored", "[s] trailing ] text\nk = v\n", "s", "k", "v"},
    {"HeaderEndsAtNextBracket", "[a]b]\nk = v\n", "a", "k", "v"},
    {"CarriageReturnLineEnds", "[s]\rk = v\r\rj = w", "s", "j", "w"},
    {"DoublePercentIsOnePercent", "[s]\nk = 100%%\n", "s", "k", "100%"},
    {"ReferenceToSameSection", "[s]\nbase = /r\nk = %(BASE)s/x\n", "s", "k", "/r/x"},
    {"ReferenceToDefault", "[DEFAULT]\nroot = /r%%\n[s]\nk = %(root)s/x\n", "s", "k", "/r%/x"},
    {"SectionOverridesDefault", "[DEFAULT]\nk = d\n[s]\nk = s\n", "s", "k", "s"},
    {"ReferenceTakesTheSectionsOptionOverDefault", "[DEFAULT]\nroot = /d\n[s]\nroot = /s\nk = %(root)s/x\n", "s", "k",
     "/s/x"},
    {"DefaultValueRefersToTheSectionsOption", "[DEFAULT]\nroot = /d\nk = %(root)s/x\n[s]\nroot = /s\n", "s", "k",
     "/s/x"},
    {"DefaultOptionsCountInEverySection", "[s]\n[DEFAULT]\nk = d\n", "s", "k", "d"},
    {"DefaultIsNotASection", "[DEFAULT]\nk = d\n", "DEFAULT", "k", "dflt"},
    {"TenLevelsOfReferences", nestedReferences(10), "s", "o1", "100%"},
    {"ElevenLevelsFail", nestedReferences(11), "s", "o1", std::nullopt, "deeper than 10"},
    {"ReferenceCycleFails", "[s]\na = %(b)s\nb = %(a)s\n", "s", "a", std::nullopt, "deeper"},
    {"ExpansionUpToOneMebibyte", mebibyteValue(""), "s", "d", std::string(1 << 20, 'x')},
    {"ExpansionPastOneMebibyteFails", mebibyteValue("y"), "s", "d", std::nullopt, "more than 1048576 characters"},
    {"PlainValuePastOneMebibyteFails", "[s]\nk = " + std::string((1 << 20) + 1, 'v') + "\n", "s", "k", std::nullopt,
     "more than 1048576 characters"},
    {"BreadthWiseReferenceBomb", breadthBomb(std::string(47, 'x')), "s", "j", std::nullopt,
     "more than 1048576 characters"},
    {"ReferencesToEmptyValuesAreCounted", breadthBomb(""), "s", "j", std::nullopt, "more than 100000 references"},
    {"LonePercentFails", "[s]\nk = 5%\n", "s", "k", std::nullopt, "\"k\""},
    {"LonePercentOnlyFailsItsOwnKey", "[s]\nk = 5%\nj = ok\n", "s", "j", "ok"},
    {"IncompleteReferenceFails", "[s]\nk = %(j\nj = 1\n", "s", "k", std::nullopt, "bad reference"},
    {"UnknownReferenceFails", "[s]\nk = %(nothere)s\n", "s", "k", std::nullopt, "nothere"},
    {"OptionBeforeFirstSection", "api = x\n[s]\n", "s", "api", std::nullopt, "line 1"},
    {"DuplicateSection", "[s]\na = 1\n[t]\n[s]\nb = 2\n", "t", "x", std::nullopt, "line 4"},
    {"DuplicateOptionIgnoringCase", "[s]\nApi = 1\nAPI = 2\n", "s", "x", std::nullopt, "line 3"},
    {"UnknownLinesReportedTogether", "[s]\nfoo\nk = v\n[t]\nbar baz\n", "s", "k", std::nullopt, "line 5"},
    {"UnknownLinesReportedTogetherFirst", "[s]\nfoo\nk = v\n[t]\nbar baz\n", "s", "k", std::nullopt, "line 2"},
    {"EmptyOptionName", "[s]\n = v\n", "s", "k", std::nullopt, "empty option name"},
    {"EmptyHeaderIsNoHeader", "[]\nk = v\n", "s", "k", std::nullopt, "line 1"},
    {"ByteOrderMarkIsNotRecognised", "\xEF\xBB\xBF[system]\napi = a\n", "system", "api", std::nullopt, "line 1"},
    {"UndecodableBytes", "[s]\nk = \xFF\xFE\n", "s", "k", std::nullopt, "code page"},
    {"NonAsciiText", "[s]\nk = 你好\n", "s", "K", "你好"},
};

// The fixture and the parameter are combined, so each case gets its own temporary directory and
// system.ini.
class IniReadTest : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsOrFails) {
    const ReadCase& c = GetParam();
    put(c.file);
    if (c.expected) {
        // A case with an expected value must read without throwing; an exception here fails the
        // test through gtest's own handler.
        EXPECT_EQ(readIni(path(), c.node, c.key, "dflt"), *c.expected);
        return;
    }
    try {
        readIni(path(), c.node, c.key, "dflt");
        // FAIL records the failure and returns without throwing an IniError, so the catch below
        // cannot hide a read that should have failed.
        FAIL() << "no error";
    } catch (const IniError& e) {
        // An empty errorPart would match any message, and each failing case in the table names a
        // fragment.
        EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
    }
}

// Reports each instantiated test under the case's name instead of its index.
INSTANTIATE_TEST_SUITE_P(Table, IniReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, MissingOrUnopenableFileReadsAsEmpty) {
    // A file that does not exist is read as having no options, so the given default comes back.
    EXPECT_EQ(readIni(path("absent.ini"), "system", "language", "zh_cn"), "zh_cn");
    // mkpath(".") creates system.ini itself as a directory, which exists but cannot be read as a
    // file.
    ASSERT_TRUE(QDir(QString::fromStdString(path())).mkpath("."));  // system.ini is a directory
    // With the default argument omitted, the result is the empty string.
    EXPECT_EQ(readIni(path(), "system", "api"), "");
}

// A FIFO or a device would block the read or never end it; a huge file
// would only cost memory. Each is refused at once, for reading and writing.
TEST_F(IniFileTest, FilesThatAreNotPlainTextFilesAreRefused) {
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    // The link is followed, so the writer and the reader both reach a character device, not the
    // link itself.
    ASSERT_EQ(::symlink("/dev/zero", path("zero.ini").c_str()), 0);
    put("[system]\napi = a\n", "huge.ini");
    // Grows the file to 16777217 bytes, one past the 16777216-byte limit, without filling disk
    // blocks.
    ASSERT_EQ(::truncate(path("huge.ini").c_str(), 16 * 1024 * 1024 + 1), 0);  // sparse
    const struct {
        const char* name;
        const char* errorPart;
    } cases[] = {{"fifo.ini", "not a regular file"},
                 {"zero.ini", "not a regular file"},
                 {"huge.ini", "larger than 16777216 bytes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading and writing must each refuse every file before doing anything with it.
        for (const bool writing : {false, true}) {
            try {
                if (writing)
                    writeIni(path(c.name), "system", "api", "x");
                else
                    readIni(path(c.name), "system", "api");
                FAIL() << "no error";
            } catch (const IniError& e) {
                EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
            }
        }
    }
    // After all six attempts, each file must still be what it was: the FIFO, the link target and
    // the size are unchanged, and nothing was added.
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo.ini")));
    EXPECT_EQ(std::filesystem::read_symlink(path("zero.ini")), "/dev/zero");
    EXPECT_EQ(QFileInfo(QString::fromStdString(path("huge.ini"))).size(), 16 * 1024 * 1024 + 1);
    EXPECT_EQ(entries(), (QStringList{"fifo.ini", "huge.ini", "zero.ini"}));
}

// ---------------------------------------------------------------- writing

// The file holds every setting there is: its rewrite always reaches the disk.
TEST_F(IniFileTest, RewriteIsFlushedToTheDisk) {
    put("[system]\napi = a\n");
    // Takes the difference of a process-wide counter, so flushes from earlier tests do not count,
    // and exactly one flush is expected for this rewrite.
    const std::uint64_t before = imaging::AtomicFile::diskFlushes();
    writeIni(path(), "system", "api", "b");
    EXPECT_EQ(imaging::AtomicFile::diskFlushes() - before, 1u);
}

TEST_F(IniFileTest, RewriteUsesTheFixedLayout) {
    put("; comment\n"
        "[system]\n"
        "API=old\n"
        "Language : zh_cn\n"
        "\n"
        "[DEFAULT]\n"
        "Base = 1\n"
        "[ffmpeg]\n"
        "autopath=0\n"
        "multi = a\n"
        "    b\n"
        "\n"
        "    c\n"
        "empty =\n"
        "pct = 50%%\n");
    writeIni(path(), "system", "Api", "http://h/");
    writeIni(path(), "system", "Added", "x");
    // The rewrite drops comments, moves DEFAULT first, lowercases option names, uses " = " and
    // CRLF, ends each section with an empty line, and appends a new option at the end of its
    // section. Continuation lines start with a tab, the inner empty line as a lone tab, and %%
    // stays escaped in the file.
    EXPECT_EQ(contents(),
              "[DEFAULT]\r\nbase = 1\r\n\r\n"
              "[system]\r\napi = http://h/\r\nlanguage = zh_cn\r\nadded = x\r\n\r\n"
              "[ffmpeg]\r\nautopath = 0\r\nmulti = a\r\n\tb\r\n\t\r\n\tc\r\nempty = \r\npct = 50%%\r\n\r\n");
    // Reading back decodes what the layout encoded: the continuation lines with their empty line,
    // %% as a single %, and an empty value that is not replaced by the default.
    EXPECT_EQ(readIni(path(), "ffmpeg", "multi"), "a\nb\n\nc");
    EXPECT_EQ(readIni(path(), "ffmpeg", "pct"), "50%");
    EXPECT_EQ(readIni(path(), "ffmpeg", "empty", "dflt"), "");
}

TEST_F(IniFileTest, DoubledPercentRoundTrips) {
    put("[system]\napi = a\n");
    // Values are stored as given, so %% and references are escapes the caller writes, and the next
    // read interprets them.
    writeIni(path(), "system", "api", "100%%(x)s %(api2)s");
    writeIni(path(), "system", "api2", "two");
    EXPECT_EQ(contents(), "[system]\r\napi = 100%%(x)s %(api2)s\r\napi2 = two\r\n\r\n");
    // "100%%(x)s" decodes to the literal "100%(x)s", and %(api2)s expands to the "two" written
    // after it.
    EXPECT_EQ(readIni(path(), "system", "api"), "100%(x)s two");
}

TEST_F(IniFileTest, EmptyNodeOrDefaultSetsInDefault) {
    put("[system]\napi = a\n");
    // An empty section name selects DEFAULT, which is written first even though the file had no
    // such section.
    writeIni(path(), "", "one", "1");
    writeIni(path(), "DEFAULT", "two", "2");
    EXPECT_EQ(contents(), "[DEFAULT]\r\none = 1\r\ntwo = 2\r\n\r\n[system]\r\napi = a\r\n\r\n");
    // An option set in DEFAULT is visible from every section.
    EXPECT_EQ(readIni(path(), "system", "two"), "2");
}

TEST_F(IniFileTest, LineBreaksInValueBecomeContinuationLines) {
    put("[s]\n");
    // Each of \r\n, \r and \n counts as one break, so the value becomes one line and three
    // continuation lines.
    writeIni(path(), "s", "k", "a\r\nb\rc\nd");
    EXPECT_EQ(contents(), "[s]\r\nk = a\r\n\tb\r\n\tc\r\n\td\r\n\r\n");
    EXPECT_EQ(readIni(path(), "s", "k"), "a\nb\nc\nd");
}

struct WriteFailureCase {
    const char* name;
    std::string file;
    const char* node;
    const char* key;
    std::string value;
    const char* errorPart;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) {
    *os << c.name;
}

const WriteFailureCase kWriteFailures[] = {
    {"MissingSection", "[System]\napi = a\n", "system", "api", "x", "no section"},
    {"LonePercent", "[system]\napi = a\n", "system", "api", "5%", "position 1"},
    {"IncompleteReference", "[system]\napi = a\n", "system", "api", "%(name)", "position 0"},
    {"EmptyReference", "[system]\napi = a\n", "system", "api", "%()s", "position 0"},
    {"EmptyOptionName", "[system]\napi = a\n", "system", "", "x", "option name"},
    {"OptionNameWithDelimiter", "[system]\napi = a\n", "system", "a=b", "x", "option name"},
    {"OptionNameLikeHeader", "[system]\napi = a\n", "system", "[x]", "x", "option name"},
    {"OptionNameLikeComment", "[system]\napi = a\n", "system", "#x", "x", "option name"},
    {"ValueNotText", "[system]\napi = a\n", "system", "api", "\xC3\x28", "not valid UTF-8"},
    {"UnreadableFile", "[system]\napi = a\n[system]\n", "system", "api", "x", "line 3"},
};

class IniWriteFailureTest : public IniFileTest, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(IniWriteFailureTest, FailsAndLeavesFileUntouched) {
    const WriteFailureCase& c = GetParam();
    put(c.file);
    try {
        writeIni(path(), c.node, c.key, c.value);
        FAIL() << "no error";
    } catch (const IniError& e) {
        EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
    }
    // The file keeps its original bytes and stays the only entry, so no partial or temporary file
    // is left.
    EXPECT_EQ(contents(), c.file);
    EXPECT_EQ(entries(), QStringList{"system.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniWriteFailureTest, ::testing::ValuesIn(kWriteFailures),
    [](const ::testing::TestParamInfo<WriteFailureCase>& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, WritingMissingFileFailsAndCreatesNothing) {
    // writeIni does not create a missing file; it fails, and the directory stays empty.
    EXPECT_THROW(writeIni(path(), "system", "api", "x"), IniError);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(IniFileTest, WritingOverDirectoryFails) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("system.ini"));
    // DEFAULT always exists, so only the write itself can fail here.
    EXPECT_THROW(writeIni(path(), "", "api", "x"), IniError);
    // The directory that stood in place of the file is still there and is the only entry.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path())).isDir());
    EXPECT_EQ(entries(), QStringList{"system.ini"});
}

// The writer runs as a user for whom the mode applies, also when the suite runs as root.
TEST_F(IniFileTest, WritingReadOnlyFileFails) {
    put("[system]\napi = a\n");
    // The directory takes new files from anyone, so only the file's mode can refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    // Nobody may write the file, but the directory stays open to all.
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    const std::string error = testsupport::runUnprivileged([&]() -> std::string {
        try {
            writeIni(path(), "system", "api", "x");
            // A successful write returns a text without "Permission denied", so the expectation
            // below fails.
            return "written";
        } catch (const IniError& e) {
            return e.what();
        }
    });
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // The refused write left the file's original bytes, and no file was created in the open
    // directory.
    EXPECT_EQ(contents(), "[system]\napi = a\n");
    EXPECT_EQ(entries(), QStringList{"system.ini"});
}

}  // namespace
