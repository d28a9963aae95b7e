/*
 * Tests the time helpers: duration text from seconds, timestamp text fixed to Shanghai time,
 * strict parsing of local date and time text, the current clock and file creation times. LocalZone
 * pins the process zone through TZ for one test, so results that depend on the local zone do not
 * vary with the machine. Parsers report failure as 0, while the duration formatters throw
 * std::invalid_argument on non-finite input.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tlibrary/time_format.h"

using namespace tlibrary;

namespace {

// Sets the process's local zone for one test and puts the old one back.
class LocalZone {
public:
    // The old TZ is saved only if it was set. tzset makes the C library's time functions pick up
    // the new value at once.
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // The old TZ is restored, or removed if there was none, so later tests run in the machine's
    // own zone.
    ~LocalZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Left empty when TZ was unset, so the destructor can tell "unset" from "set to an empty
    // value".
    std::optional<std::string> old_;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Durations, FloorDivisionAndTruncatedMilliseconds) {
    struct Case {
        double seconds;
        const char* hmsmi;
        const char* hms;
    };
    // Milliseconds are truncated, not rounded: 2.3 as a double lies just below 2.3 and so gives
    // ",299". Hours come from floor division: -0.25 becomes hour -1 plus 3599.75 s, that is
    // "-1:59:59,750". Hours are not limited to two digits, as 360000.25 shows.
    const std::vector<Case> cases = {
        {0, "00:00:00,000", "00:00:00"},
        {0.0005, "00:00:00,000", "00:00:00"},
        {1.001, "00:00:01,000", "00:00:01"},
        {2.3, "00:00:02,299", "00:00:02"},
        {12.345, "00:00:12,345", "00:00:12"},
        {59.9999, "00:00:59,999", "00:00:59"},
        {3599.9999999, "00:59:59,999", "00:59:59"},
        {3725.5, "01:02:05,500", "01:02:05"},
        {7384.123, "02:03:04,122", "02:03:04"},
        {36000, "10:00:00,000", "10:00:00"},
        {360000.25, "100:00:00,250", "100:00:00"},
        {-0.25, "-1:59:59,750", "-1:59:59"},
        {-1.5, "-1:59:58,500", "-1:59:58"},
        {-0.0, "00:00:00,000", "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secondsToHmsmi(c.seconds), c.hmsmi) << c.seconds;
        EXPECT_EQ(secondsToHms(c.seconds), c.hms) << c.seconds;
    }
}

// The whole-number overloads handle the int64 extremes without overflow, and the hours keep floor
// division for the minimum. NaN and both infinities throw from both formatters.
TEST(Durations, WholeSecondsAndNonFiniteValues) {
    EXPECT_EQ(secondsToHmsmi(5), "00:00:05,000");
    EXPECT_EQ(secondsToHms(5), "00:00:05");
    EXPECT_EQ(secondsToHms(std::int64_t{-1}), "-1:59:59");
    EXPECT_EQ(secondsToHms(std::int64_t{3600} * 1000000), "1000000:00:00");
    EXPECT_EQ(secondsToHms(1e18), "277777777777777:46:40");
    EXPECT_EQ(secondsToHms(std::numeric_limits<std::int64_t>::min()), "-2562047788015216:29:52");
    EXPECT_EQ(secondsToHmsmi(std::numeric_limits<std::int64_t>::max()), "2562047788015215:30:07,000");
    for (double bad : {NaN, INF, -INF}) {
        EXPECT_THROW(secondsToHms(bad), std::invalid_argument);
        EXPECT_THROW(secondsToHmsmi(bad), std::invalid_argument);
    }
}

TEST(TimestampToStr, RendersInShanghaiWhateverTheLocalZone) {
    LocalZone zone("America/New_York");
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "1970-01-01 08:00:00"},
        {86400, "1970-01-02 08:00:00"},
        {1700028800.75, "2023-11-15 14:13:20"},  // the fraction is left out
        {0.9999996, "1970-01-01 08:00:01"},      // rounded to whole microseconds first
        {-0.5, "1970-01-01 07:59:59"},
        {581126400, "1988-06-01 09:00:00"},      // daylight saving of that year: UTC+9
        {-62135596800.0, "0001-01-01 08:05:43"},  // local mean time before standard zones
    };
    for (const auto& c : cases) EXPECT_EQ(timestampToStr(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(timestampToStr(86400), "1970-01-02 08:00:00");
    EXPECT_EQ(timestampToStr(std::int64_t{1700028800}), "2023-11-15 14:13:20");
    // Values too large to render give empty text instead of throwing.
    for (double bad : {NaN, INF, 1e20, -1e20, 253402300800.0 + 86400})
        EXPECT_EQ(timestampToStr(bad), "") << bad;
}

TEST(StrToTimestamp, ReadsLocalTimeStrictly) {
    // The zone is constant UTC+8, so "1970-01-02 08:00:00" is exactly one day, 86400, and the date
    // "1970-01-02" is local midnight: 86400 - 28800 = 57600.
    LocalZone zone("UTC-8");  // constant UTC+8 (POSIX signs are inverted)
    EXPECT_EQ(strToTimestamp("1970-01-02 08:00:00"), 86400);
    EXPECT_EQ(strToTimestamp("1970-1-2 8:0:0"), 86400);
    EXPECT_EQ(strToTimestamp("2023-11-15 14:13:20"), 1700028800);
    EXPECT_EQ(strToDatestamp("1970-01-02"), 57600);
    EXPECT_EQ(strToDatestamp("2024-02-29"), 1709136000);
    // Rejected input, all giving 0: a missing time, surrounding spaces, a "T" separator, a
    // two-digit year, a three-digit month, out-of-range fields, February 29 in a common year, year
    // zero and non-digits. Single-digit fields are still accepted, as the previous lines show.
    for (const char* bad : {"", "1970-01-02", "1970-01-02 08:00:00 ", " 1970-01-02 08:00:00", "1970-01-02T08:00:00",
                            "70-01-02 08:00:00", "1970-001-02 08:00:00", "1970-13-02 08:00:00",
                            "1970-01-02 24:00:00", "1970-01-02 08:60:00", "1970-01-02 08:00:60",
                            "2023-02-29 00:00:00", "0000-01-01 00:00:00", "1970-0a-02 08:00:00"})
        EXPECT_EQ(strToTimestamp(bad), 0) << bad;
    for (const char* bad : {"", "2023-02-30", "2023-04-31", "2023-02-28 ", "2023-02-28 00:00:00", "2023-2"})
        EXPECT_EQ(strToDatestamp(bad), 0) << bad;
}

// mktime applies daylight saving: noon reads as 16:00 UTC in July and 17:00 UTC in January. The
// July date is local midnight, 12 h (43200 s) before local noon.
TEST(StrToTimestamp, DaylightSavingLeftToTheSystem) {
    LocalZone zone("America/New_York");
    EXPECT_EQ(strToTimestamp("2023-07-01 12:00:00"), 1688227200);  // EDT, UTC-4
    EXPECT_EQ(strToTimestamp("2023-01-01 12:00:00"), 1672592400);  // EST, UTC-5
    EXPECT_EQ(strToDatestamp("2023-07-01"), 1688184000);
}

TEST(ClockTimes, TodayAndNow) {
    LocalZone zone("UTC-8");
    // Reading the whole-second clock between two millisecond reads bounds it once they are
    // truncated.
    const double before = getNowMsecTimestamp();
    const std::int64_t now = getNowTimestamp();
    const double after = getNowMsecTimestamp();
    EXPECT_LE(static_cast<std::int64_t>(before), now);
    EXPECT_LE(now, static_cast<std::int64_t>(after));
    EXPECT_GT(before, 1.6e9);

    const std::int64_t today = todayTimestamp();
    // The double modulo keeps the remainder non-negative. In UTC+8 local midnight is 16:00 UTC,
    // which is 57600 s into the UTC day.
    EXPECT_EQ(((today % 86400) + 86400) % 86400, 57600);  // local midnight is 16:00 UTC
    EXPECT_LE(today, now + 1);
    EXPECT_GT(today, now - 86400 - 1);
}

TEST(FileTimes, CreationTimeOfANewFileAndMissingFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("made.txt").toStdString();
    const double before = getNowMsecTimestamp();
    std::ofstream(path) << "x";
    const double after = getNowMsecTimestamp();

    const double created = getFileCtimeI(path);
    // File-system clocks are coarser than the system clock; one second of slack.
    EXPECT_GE(created, before - 1);
    EXPECT_LE(created, after + 1);
    // The text form is the numeric creation time passed through timestampToStr.
    EXPECT_EQ(getFileCtimeS(path), timestampToStr(created));

    const std::string missing = dir.filePath("missing.txt").toStdString();
    // A missing file throws filesystem_error from both forms, not a sentinel value.
    EXPECT_THROW(getFileCtimeI(missing), std::filesystem::filesystem_error);
    EXPECT_THROW(getFileCtimeS(missing), std::filesystem::filesystem_error);
}
