/*
 * Converts between Unix timestamps, date-time texts and H:M:S durations. Texts are rendered in the
 * fixed zone TEXT_ZONE through Qt. Parsing and todayTimestamp use the process's local zone through
 * mktime, so a round trip matches only where the two zones agree. Parsers return 0 on malformed or
 * impossible input instead of throwing. Renderers return an empty text out of range, except
 * getFileCtimeS, which throws. Durations use floor division, so negative seconds give a negative
 * hour with non-negative minutes and seconds.
 */
#include "tlibrary/time_format.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace tlibrary {
namespace {

const char* const TEXT_ZONE = "Asia/Shanghai";

// Whole seconds of a timestamp after rounding its fraction to microseconds,
// ties to even (the default rounding mode of nearbyint).
std::optional<std::int64_t> wholeSeconds(double t) {
    // Non-finite values and magnitudes above 1e15 give nothing, which also keeps the int64 cast
    // below in range.
    if (!std::isfinite(t) || std::fabs(t) > 1e15) return std::nullopt;
    double whole = 0;
    const double frac = std::modf(t, &whole);
    const double micros = std::nearbyint(frac * 1e6);
    auto secs = static_cast<std::int64_t>(whole);
    // A fraction that rounds to a full second carries: 1.9999996 gives micros 1000000 and 2
    // seconds. A negative fraction borrows, so -0.5 gives -1, as a floor would.
    if (micros >= 1e6) ++secs;
    else if (micros < 0) --secs;
    return secs;
}

std::optional<std::string> renderInTextZone(std::int64_t secs) {
    // Years 1..9999 only: the text form has a four-digit year.
    constexpr std::int64_t FIRST = -62135596800 - 86400;
    constexpr std::int64_t LAST = 253402300799 + 86400;
    if (secs < FIRST || secs > LAST) return std::nullopt;
    const QTimeZone zone{QByteArray(TEXT_ZONE)};
    // Without data for the zone, nothing is rendered.
    if (!zone.isValid()) return std::nullopt;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(secs, zone);
    if (!at.isValid() || at.date().year() < 1 || at.date().year() > 9999) return std::nullopt;
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// Reads exactly `minDigits`..`maxDigits` ASCII digits at `pos`.
bool readNumber(const std::string& s, std::size_t& pos, int minDigits, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    // Greedy: reading stops at maxDigits, at the end or at a non-digit. A five-digit year
    // therefore leaves a digit where '-' is required, and the parse fails.
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}

bool readChar(const std::string& s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Local broken-down time to a timestamp, daylight saving left to the system.
std::optional<std::int64_t> localToTimestamp(std::tm tm) {
    // -1 lets the system decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    tm.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
    const std::time_t t = std::mktime(&tm);
    // mktime returns -1 both on failure and for one second before the epoch. tm_wday is set on
    // success, so a sentinel still in place means failure.
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::int64_t parseLocal(const std::string& text, bool withTime) {
    if (text.empty()) return 0;
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // Accepts a four-digit year with a one- or two-digit month and day. withTime adds a space and
    // hours, minutes and seconds of one or two digits each.
    bool ok = readNumber(text, pos, 4, 4, y) && readChar(text, pos, '-') && readNumber(text, pos, 1, 2, mo) &&
              readChar(text, pos, '-') && readNumber(text, pos, 1, 2, d);
    if (ok && withTime)
        ok = readChar(text, pos, ' ') && readNumber(text, pos, 1, 2, h) && readChar(text, pos, ':') &&
             readNumber(text, pos, 1, 2, mi) && readChar(text, pos, ':') && readNumber(text, pos, 1, 2, sec);
    // Trailing text, such as a time after date-only input, makes the whole text invalid. The
    // result is then 0, the same value an empty text gives.
    if (!ok || pos != text.size()) return 0;
    // The calendar is checked before mktime, which would otherwise move an impossible day into the
    // next month. The 29th of February passes only in leap years.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59) return 0;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    return localToTimestamp(tm).value_or(0);
}

// Floor division and remainder of doubles; the remainder takes the divisor's
// sign, computed from the exact fmod so that no rounding of vx / wx leaks in.
struct DivMod {
    double div;
    double mod;
};
DivMod floorDivMod(double vx, double wx) {
    // fmod is exact and takes the sign of vx, so vx - mod is an exact multiple of wx, and the
    // division yields a whole number up to rounding.
    double mod = std::fmod(vx, wx);
    double div = (vx - mod) / wx;
    if (mod != 0) {
        // Example with vx = -3700 and wx = 3600: fmod gives -100 and div gives -1. The signs
        // differ, so mod becomes 3500 and div becomes -2, the floor.
        if ((wx < 0) != (mod < 0)) {
            mod += wx;
            div -= 1.0;
        }
    } else {
        mod = std::copysign(0.0, wx);
    }
    double floordiv = 0;
    if (div != 0) {
        floordiv = std::floor(div);
        // Rounds to the nearest whole number when the division left div just below one: 1.9999999
        // floors to 1 but becomes 2.
        if (div - floordiv > 0.5) floordiv += 1.0;
    } else {
        // A zero quotient takes the sign that the true quotient has.
        floordiv = std::copysign(0.0, vx / wx);
    }
    return {floordiv + 0.0, mod};  // + 0.0 turns -0 into 0
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // C++ division truncates toward zero. A nonzero remainder with operands of opposite signs
    // means the floor is one lower, so -3700 / 3600 gives -1, corrected to -2.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
// From the remainder, not a - q * b: that product overflows for the lowest values.
std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    std::int64_t r = a % b;
    // Example: -3700 % 3600 is -100, which becomes 3500, within the divisor's range.
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// One character gets a "0" in front; longer texts stay.
std::string pad2(std::string text) { return text.size() == 1 ? "0" + text : text; }

// A whole-valued double as its exact decimal text.
std::string wholeText(double v) {
    // The longest %.0f text of a finite double is a little over 300 characters, so 400 bytes
    // always fit.
    char buf[400];
    // Adding 0.0 keeps a negative zero from printing as "-0".
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);
    return buf;
}

void requireFinite(double seconds) {
    if (!std::isfinite(seconds)) throw std::invalid_argument("seconds is not a finite number");
}

std::string hmsOf(double seconds, std::string* millis) {
    requireFinite(seconds);
    // Hours are floored, and minutes come from the floored remainder of an hour. For example,
    // -3700 gives -2 hours, 58 minutes and 20 seconds, rendered "-2:58:20", because pad2 leaves
    // the two-character "-2" as it is.
    const double hours = floorDivMod(seconds, 3600).div;
    const double minutes = floorDivMod(floorDivMod(seconds, 3600).mod, 60).div;
    const double rest = floorDivMod(seconds, 60).mod;
    if (millis) {
        // Milliseconds are the truncated fraction of the seconds. For example, 3661.5 gives a rest
        // of 1.5 and 500 ms, so the full text is "01:01:01,500". Values under 100 are zero-padded
        // to three digits.
        const double ms = std::trunc((rest - std::trunc(rest)) * 1000);
        std::string t = wholeText(ms);
        while (t.size() < 3) t = "0" + t;
        *millis = t;
    }
    return pad2(wholeText(hours)) + ":" + pad2(wholeText(minutes)) + ":" + pad2(wholeText(std::trunc(rest)));
}

// Integer twin of the double path, with exact arithmetic. floorMod keeps minutes and seconds in
// 0..59 for negative input, as floorDivMod does.
std::string hmsOf(std::int64_t seconds) {
    return pad2(std::to_string(floorDiv(seconds, 3600))) + ":" + pad2(std::to_string(floorMod(seconds, 3600) / 60)) +
           ":" + pad2(std::to_string(floorMod(seconds, 60)));
}

}  // namespace

// Truncates toward zero, so a time before the epoch that has a fraction moves up toward zero.
std::int64_t getNowTimestamp() { return static_cast<std::int64_t>(std::trunc(getNowMsecTimestamp())); }

double getNowMsecTimestamp() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double getFileCtimeI(const std::string& filePath) {
    struct statx stx {};
    // Asks for the birth time along with the status-change time. A failed call throws a
    // filesystem_error that carries errno.
    if (::statx(AT_FDCWD, filePath.c_str(), 0, STATX_BTIME | STATX_CTIME, &stx) != 0)
        throw std::filesystem::filesystem_error("cannot read the creation time", filePath,
                                                std::error_code(errno, std::generic_category()));
    // A filesystem that records no birth time leaves STATX_BTIME out of the mask, and the
    // status-change time is used instead.
    const statx_timestamp& ts = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_ctime;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string getFileCtimeS(const std::string& filename) {
    const double t = getFileCtimeI(filename);
    // A non-finite time, or one outside years 1..9999 or the zone data, ends in the throw below
    // rather than an empty text.
    const auto secs = wholeSeconds(t);
    const auto text = secs ? renderInTextZone(*secs) : std::nullopt;
    if (!text) throw std::runtime_error("cannot render the creation time of " + filename);
    return *text;
}

// Outside years 1..9999, or without zone data, the text is empty.
std::string timestampToStr(std::int64_t iTime) { return renderInTextZone(iTime).value_or(std::string()); }

std::string timestampToStr(double iTime) {
    const auto secs = wholeSeconds(iTime);
    return secs ? renderInTextZone(*secs).value_or(std::string()) : std::string();
}

std::int64_t strToTimestamp(const std::string& sDateTime) { return parseLocal(sDateTime, true); }

std::int64_t strToDatestamp(const std::string& sDate) { return parseLocal(sDate, false); }

std::int64_t todayTimestamp() {
    // Today is taken in the process's local zone, not in the zone that timestampToStr renders in.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Zeroing the clock fields of today's local time and going back through mktime gives local
    // midnight. tm_isdst is reset inside localToTimestamp, so a daylight change since midnight is
    // left to the system.
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // Midnight always exists somewhere before now; the fallback is never taken in practice.
    return localToTimestamp(tm).value_or(static_cast<std::int64_t>(now));
}

std::string secondsToHmsmi(double seconds) {
    std::string millis;
    const std::string hms = hmsOf(seconds, &millis);
    return hms + "," + millis;
}

// Whole seconds have no fraction, so the millisecond part is always zeros.
std::string secondsToHmsmi(std::int64_t seconds) { return hmsOf(seconds) + ",000"; }

std::string secondsToHms(double seconds) { return hmsOf(seconds, nullptr); }

std::string secondsToHms(std::int64_t seconds) { return hmsOf(seconds); }

}  // namespace tlibrary
