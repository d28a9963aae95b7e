#pragma once
// Clock and file times, date-time texts and duration texts.
// Timestamps become texts in "Asia/Shanghai"; texts are read back, and today's
// midnight is taken, in the machine's local time zone.
#include <cstdint>
#include <string>

namespace tlibrary {

// Now, in whole seconds since the epoch (fraction cut off).
std::int64_t getNowTimestamp();
// Now, in seconds since the epoch with the fraction.
double getNowMsecTimestamp();

// The file's creation time in seconds since the epoch. File systems that keep
// no creation time give the time of the inode's last change. Throws
// std::filesystem::filesystem_error when the file cannot be examined.
double getFileCtimeI(const std::string& filePath);
// That creation time as "YYYY-MM-DD HH:MM:SS" in "Asia/Shanghai"; throws as
// getFileCtimeI does, and std::runtime_error when the time cannot be rendered.
std::string getFileCtimeS(const std::string& filename);

// "YYYY-MM-DD HH:MM:SS" in "Asia/Shanghai"; "" for a value that is not a finite
// number or lies outside the years 1 to 9999. A fraction is rounded to whole
// microseconds and then left out.
std::string timestampToStr(std::int64_t iTime);
std::string timestampToStr(double iTime);
inline std::string timestampToStr(int iTime) { return timestampToStr(static_cast<std::int64_t>(iTime)); }

// The local-time timestamp of "YYYY-MM-DD HH:MM:SS" (month, day and time fields
// one or two digits); 0 for the empty text and for any text that does not parse
// to an existing local time.
std::int64_t strToTimestamp(const std::string& sDateTime);
// The timestamp of local midnight at the start of "YYYY-MM-DD"; 0 on failure.
std::int64_t strToDatestamp(const std::string& sDate);
// The timestamp of local midnight at the start of today.
std::int64_t todayTimestamp();

// "HH:MM:SS,mmm" with floor division, so negative values count back from the
// hour below (-0.25 -> "-1:59:59,750"); hours are not capped. The milliseconds
// are truncated from plain double arithmetic (2.3 -> "00:00:02,299").
// Throws std::invalid_argument for a value that is not a finite number.
std::string secondsToHmsmi(double seconds);
std::string secondsToHmsmi(std::int64_t seconds);
inline std::string secondsToHmsmi(int seconds) { return secondsToHmsmi(static_cast<std::int64_t>(seconds)); }
// "HH:MM:SS" by the same rules.
std::string secondsToHms(double seconds);
std::string secondsToHms(std::int64_t seconds);
inline std::string secondsToHms(int seconds) { return secondsToHms(static_cast<std::int64_t>(seconds)); }

}  // namespace tlibrary
