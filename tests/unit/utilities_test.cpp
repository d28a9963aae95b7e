/*
 * Tests the small helpers: hex colour parsing, creation of a dated directory under a root given as
 * text, hexadecimal digests used as unique identifiers, splitting a URL's or a path's last segment
 * into name and extension, and telling URLs from other paths. Each test builds a table of inputs
 * with expected results. Dated-directory tests run inside a QTemporaryDir, so nothing is left
 * behind.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "tlibrary/utilities.h"

using namespace tlibrary;
namespace fs = std::filesystem;

// After leading "#" are stripped, exactly six digits give an opaque colour, eight take alpha from
// the fourth pair, and other lengths of five or more take alpha from the argument, with "#0102f"
// reading blue from its fifth digit alone.
TEST(HexToRgba, DigitCountDecidesAlpha) {
    struct Case {
        std::string hex;
        int alpha;
        RgbaColor expected;
    };
    const std::vector<Case> cases = {
        {"#FF8000", 128, {255, 128, 0, 255}},    // six digits: opaque whatever the argument says
        {"#ff800080", 255, {255, 128, 0, 128}},  // eight: the fourth pair
        {"##0a0B0c", 7, {10, 11, 12, 255}},      // any number of "#", digits in either case
        {"0a0b0c", 7, {10, 11, 12, 255}},        // no "#"
        {"#0102030", 9, {1, 2, 3, 9}},           // seven: the rest ignored, alpha from the argument
        {"#010203040506", 9, {1, 2, 3, 9}},      // twelve
        {"#01020f", 9, {1, 2, 15, 255}},
        {"#0102f", 9, {1, 2, 15, 9}},            // five: blue from the fifth digit alone
    };
    for (const auto& c : cases) EXPECT_EQ(hexToRgba(c.hex, c.alpha), c.expected) << c.hex;
    EXPECT_EQ(hexToRgba("#102030"), (RgbaColor{16, 32, 48, 255}));
}

// Fewer than five digits, non-hex characters, a sign, a space or multibyte bytes all throw
// std::invalid_argument.
TEST(HexToRgba, ShortOrNonHexFails) {
    for (const std::string hex : {"", "#", "#0102", "#abc", "#GG0000", "#-10000", "# 10000", "#0102\xE5\x9B\xBE"})
        EXPECT_THROW(hexToRgba(hex), std::invalid_argument) << hex;
}

TEST(CreateYmdDir, CreatesDatedDirectoryAndAcceptsAnExistingOne) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    // The date is read before and after the calls, so a run that crosses midnight still matches
    // one of the two.
    const std::string before = QDate::currentDate().toString("yyyyMMdd").toStdString();
    const auto first = createYmdDir(root + "/");
    const auto again = createYmdDir(root + "/");
    const std::string after = QDate::currentDate().toString("yyyyMMdd").toStdString();

    EXPECT_TRUE(first.second == before || first.second == after) << first.second;
    EXPECT_EQ(first.first, root + "/" + first.second);
    EXPECT_TRUE(fs::is_directory(first.first));
    // A second call on the existing directory succeeds and returns the same path and date.
    EXPECT_EQ(again, first);
}

TEST(CreateYmdDir, JoinsAsTextAndNormalises) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    const std::string ymd = createYmdDir(root + "/").second;

    // Without trailing separator the date extends the last segment.
    EXPECT_EQ(createYmdDir(root + "/shots").first, root + "/shots" + ymd);
    // Doubled separators, "." and ".." are resolved; missing parents are created.
    EXPECT_EQ(createYmdDir(root + "//a/./b/../c//").first, root + "/a/c/" + ymd);
    EXPECT_TRUE(fs::is_directory(root + "/a/c/" + ymd));
    // ".." is resolved before anything is created, so "b" never appears on disk.
    EXPECT_FALSE(fs::exists(root + "/a/b"));

    fs::create_directories(root + "/blocked");
    std::ofstream(root + "/blocked/" + ymd) << "x";
    // A regular file already at the dated path makes creation throw filesystem_error.
    EXPECT_THROW(createYmdDir(root + "/blocked/"), fs::filesystem_error);
}

TEST(GenUniqId, DigestOfFactorNumberAndShortestTime) {
    // MD5 of e.g. "abc" "12345" "1765432100.0": whole seconds end in ".0",
    // fractions take the shortest text that reads back to the same double.
    EXPECT_EQ(uniqIdFor("abc", 12345, 1765432100.0), "3c135b08c19d34a9c074391529b0e267");
    EXPECT_EQ(uniqIdFor("x", 99999, 1765432100.123456), "71f36baf631e5090416ec405e4db43da");
    // An empty factor still yields a digest; the number and time alone make the input.
    EXPECT_EQ(uniqIdFor("", 100000, 1765432100.1), "a1f81b9c68907cc1b32844e1d449cb58");
    EXPECT_EQ(uniqIdFor("\xE5\x9B\xBE", 12345, 1765432100.25), "13533c007776eff4271f62fa3ebc7a08");
}

// Four threads make 100 identifiers each with the same factor. Each thread writes only its own
// slice of ids, so the vector needs no lock.
TEST(GenUniqId, DistinctHexIdentifiersFromManyThreads) {
    std::vector<std::string> ids(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < 100; ++i) ids[t * 100 + i] = genUniqId("same");
        });
    for (auto& th : threads) th.join();
    for (const auto& id : ids) {
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
    // All 400 identifiers differ even though the factor is the same.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

// Only the path part counts: the query, fragment and ";" parameters are dropped, and a backslash
// separates segments. A name whose only dot leads it has no extension, a trailing dot is itself
// the extension, and text without a scheme is read as a path.
TEST(ParseUrlFileName, NameAndExtensionOfThePath) {
    using Pair = std::pair<std::string, std::string>;
    const std::vector<std::pair<std::string, Pair>> cases = {
        {"http://h/a/b.JPG?x=1.png#f.gif", {"b.JPG", ".JPG"}},
        {"http://h/dir/", {"", ""}},
        {"http://h", {"", ""}},
        {"http://h/a;p=1.png", {"a", ""}},
        {"http://h/a/b.png;x", {"b.png", ".png"}},
        {"http://h/.bashrc", {".bashrc", ""}},
        {"http://h/..png", {"..png", ""}},
        {"http://h/a.b.c", {"a.b.c", ".c"}},
        {"http://h/a.", {"a.", "."}},
        {"http://h/a\\b.Png", {"b.Png", ".Png"}},
        {"x.png", {"x.png", ".png"}},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(parseUrlFileName(url), expected) << url;
    // Unbalanced brackets in the host throw rather than giving empty parts.
    EXPECT_THROW(parseUrlFileName("http://[::1/a.png"), std::invalid_argument);
}

// The split is at the last dot of the last segment, and the extension is returned lowercased and
// without its dot. Dots in directory names and a single leading dot do not count. A trailing dot
// is removed from the base and leaves an empty extension.
TEST(GetFileBaseName, SplitsAtTheExtensionOfTheLastSegment) {
    using Pair = std::pair<std::string, std::string>;
    const std::vector<std::pair<std::string, Pair>> cases = {
        {"/pics/photo.JPG", {"/pics/photo", "jpg"}},
        {"C:\\pics\\photo.Png", {"C:\\pics\\photo", "png"}},
        {"/pics.d/photo", {"/pics.d/photo", ""}},
        {"/pics/.hidden", {"/pics/.hidden", ""}},
        {"/pics/..hidden.TGA", {"/pics/..hidden", "tga"}},
        {"a.tar.gz", {"a.tar", "gz"}},
        {"name.", {"name", ""}},
        {"", {"", ""}},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(getFileBaseName(path), expected) << path;
}

// True only with a scheme and a non-empty network location after "//". Malformed brackets give
// false here, while parseUrlFileName throws on them.
TEST(IsUrl, NeedsSchemeAndNetworkLocation) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://example.com/a.png", true},
        {"ftp://host", true},
        {"svn+ssh://host/repo", true},
        {"C:\\pics\\a.png", false},  // drive letter reads as a scheme, but no "//"
        {"mailto:someone@example.com", false},
        {"//host/a.png", false},
        {"/srv/a.png", false},
        {"http:///a.png", false},
        {"ht tp://host", false},
        {"http://[::1", false},  // unbalanced brackets cannot be split
        {"http://::1]/", false},
        {"http://[::1]:8080/", true},
        {"", false},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(isUrl(url), expected) << url;
}
