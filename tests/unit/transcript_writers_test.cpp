#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "imaging/atomic_file.h"
#include "support/docx_reader.h"
#include "support/scratch_files.h"
#include "tlibrary/transcript_writers.h"

using namespace tlibrary;
using nlohmann::json;
using testsupport::ScratchDir;

namespace {

// A transcription result of (start, end, text) segments; times may be numbers or texts.
json result(const std::vector<std::array<json, 3>>& segments) {
    json list = json::array();
    for (const auto& [start, end, text] : segments) list.push_back({{"start", start}, {"end", end}, {"text", text}});
    return {{"language", "zh"}, {"segments", list}};
}

std::string fileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> wordParagraphs(const json& audioRes, double fileCTime) {
    ScratchDir dir;
    saveFileWord(audioRes, fileCTime, dir.path("out.docx"));
    return testsupport::docxParagraphs(dir.path("out.docx"));
}

}  // namespace

TEST(SaveFileSrt, WritesNumberedBlocksWithCrLf) {
    struct Case {
        json audioRes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Times as numbers of either kind, or as texts holding a decimal number.
        {result({{0, "2.3", "a"}, {2.3, 5, "b"}}),
         "1\r\n00:00:00,000 --> 00:00:02,299\r\na\r\n\r\n2\r\n00:00:02,299 --> 00:00:05,000\r\nb\r\n\r\n"},
        {result({}), ""},
        // A line feed in the text spreads over lines; a CR LF stays one line end.
        {result({{" 3725.5 ", "+7384.123", "one\ntwo\r\nthree"}}),
         "1\r\n01:02:05,500 --> 02:03:04,122\r\none\r\ntwo\r\nthree\r\n\r\n"},
        {result({{".5", "1e1", "漢字轉換"}}), "1\r\n00:00:00,500 --> 00:00:10,000\r\n汉字转换\r\n\r\n"},
        // Too small for a double: zero, as any reader of decimal numbers gives.
        {result({{"1e-400", "-2e-324", "t"}}), "1\r\n00:00:00,000 --> 00:00:00,000\r\nt\r\n\r\n"},
    };
    ScratchDir dir;
    const std::string path = dir.path("out.srt");
    for (const Case& c : cases) {
        saveFileSrt(c.audioRes, path);
        EXPECT_EQ(fileText(path), c.expected) << c.audioRes.dump();
    }
}

TEST(SaveFileWord, GroupsSegmentsEndingWithinTwentySeconds) {
    struct Case {
        json audioRes;
        std::vector<std::string> paragraphs;
    };
    const std::vector<Case> cases = {
        {result({{0, 5, "a"}, {6, 10, "b"}, {40, 45, "c"}, {50, 52, "d"}}),
         {"1970-01-01 08:00:00：", "a，b。", "1970-01-01 08:00:40：", "c，d。"}},
        {result({{0, 5, "a"}, {10, 25, "b"}}), {"1970-01-01 08:00:00：", "a，b。"}},  // a gap of exactly 20 s joins
        // No pause, but b ends 25 s after a.
        {result({{0, 5, "a"}, {5, 30, "b"}}), {"1970-01-01 08:00:00：", "a。", "1970-01-01 08:00:05：", "b。"}},
        {result({{0, 25, "a"}, {26, 30, "b"}}), {"1970-01-01 08:00:00：", "a，b。"}},
        {result({{0, 5, "a"}, {40, 45, "b"}, {80, 85, "c"}}),
         {"1970-01-01 08:00:00：", "a。", "1970-01-01 08:00:40：", "b。", "1970-01-01 08:01:20：", "c。"}},
        {result({{0, 5, ""}, {6, 8, "a"}, {9, 10, ""}}), {"1970-01-01 08:00:00：", "a，。"}},
        {result({}), {}},
        // Two groups that start in the same second are both kept.
        {result({{0, 5, "a"}, {0.5, 30, "b"}}), {"1970-01-01 08:00:00：", "a。", "1970-01-01 08:00:00：", "b。"}},
        {result({{"0", "4.5", "會議開始"}, {"5", "9", "頭髮"}}), {"1970-01-01 08:00:00：", "会议开始，头发。"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordParagraphs(c.audioRes, 0), c.paragraphs) << c.audioRes.dump();
}

TEST(SaveFileWord, GroupTimeIsTheRecordingStartPlusTheFirstStart) {
    // 2023-11-15 06:13:20 in Shanghai, plus 61.9 s of the first segment.
    EXPECT_EQ(wordParagraphs(result({{61.9, 70, "x"}}), 1700000000),
              (std::vector<std::string>{"2023-11-15 06:14:21：", "x。"}));
    // A group whose time cannot be rendered takes that of the next segment that joins it.
    const double beyond = 400000.0 * 365 * 86400;  // past the year 9999
    EXPECT_EQ(wordParagraphs(result({{-beyond, 5, "a"}, {6, 10, "b"}}), 0),
              (std::vector<std::string>{"1970-01-01 08:00:06：", "a，b。"}));
}

TEST(SaveFileTxt, JoinsAllTextsIntoOneLine) {
    const std::vector<std::pair<json, std::string>> cases = {
        {result({{0, 1, "a"}, {1, 2, ""}, {2, 3, "b"}}), "a，，b。"},
        {result({{0, 1, ""}, {1, 2, "a"}}), "a。"},
        {result({{0, 1, ""}, {1, 2, ""}}), ""},
        {result({}), ""},
        {result({{0, 1, "第一行\n第二行"}, {1, 2, "簡體"}}), "第一行\r\n第二行，简体。"},
        // Only the texts are read: times need not be numbers.
        {json{{"segments", {{{"text", "t"}}}}}, "t。"},
    };
    ScratchDir dir;
    const std::string path = dir.path("out.txt");
    for (const auto& [audioRes, expected] : cases) {
        saveFileTxt(audioRes, path);
        EXPECT_EQ(fileText(path), expected) << audioRes.dump();
    }
}

TEST(TranscriptWriters, ErrorsLeaveAnExistingFileAsItWas) {
    const std::vector<json> badForAll = {
        json::array(),
        json{{"text", "no segments"}},
        json{{"segments", "not a list"}},
        json{{"segments", {42}}},
        json{{"segments", {{{"start", 0}, {"end", 1}}}}},
        result({{0, 1, 7}}),
        result({{0, 1, "ok"}, {1, 2, std::string("cut \xE6\xBC")}}),
    };
    const std::vector<json> badTimes = {
        json{{"segments", {{{"text", "t"}}}}},
        result({{"abc", 1, "t"}}),
        result({{0, "inf", "t"}}),
        result({{0, "nan", "t"}}),
        result({{0, "0x10", "t"}}),
        result({{0, "1,5", "t"}}),
        result({{0, "", "t"}}),
        result({{0, "1e999", "t"}}),
        result({{true, 1, "t"}}),
        result({{0, std::nan(""), "t"}}),
    };
    using Writer = std::function<void(const json&, const std::string&)>;
    const std::vector<std::pair<Writer, bool>> writers = {
        {[](const json& r, const std::string& p) { saveFileSrt(r, p); }, true},
        {[](const json& r, const std::string& p) { saveFileWord(r, 0, p); }, true},
        {[](const json& r, const std::string& p) { saveFileTxt(r, p); }, false},
    };
    ScratchDir dir;
    const std::string path = dir.path("existing");
    testsupport::writeText(path, "old content");
    for (std::size_t w = 0; w < writers.size(); ++w) {
        const auto& [write, readsTimes] = writers[w];
        std::vector<json> bad = badForAll;
        if (readsTimes) bad.insert(bad.end(), badTimes.begin(), badTimes.end());
        for (const json& audioRes : bad) {
            EXPECT_THROW(write(audioRes, path), TranscriptError) << "writer " << w << ": " << audioRes.dump();
            EXPECT_EQ(fileText(path), "old content");
            EXPECT_THROW(write(audioRes, dir.path("new")), TranscriptError);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"existing"});  // nothing new, no temporary file
        }
        // A path that cannot be written.
        EXPECT_THROW(write(result({{0, 1, "t"}}), dir.path("missing/out")), imaging::FileWriteError);
    }
    EXPECT_THROW(saveFileWord(result({{0, 1, "t"}}), std::nan(""), path), TranscriptError);
    EXPECT_EQ(fileText(path), "old content");
}
