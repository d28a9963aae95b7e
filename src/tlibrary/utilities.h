#pragma once
// Small general services: hex colours, dated directories, unique identifiers,
// and the splitting of web addresses and file names.
#include <string>
#include <utility>

namespace tlibrary {

struct RgbaColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
    bool operator==(const RgbaColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

// "#RRGGBB" (alpha 255, whatever `_alpha` says) or "#RRGGBBAA"; any number of
// leading "#". Other lengths take `_alpha`; fewer than five digits, or a pair
// that is not hexadecimal, throws std::invalid_argument.
RgbaColor hexToRgba(const std::string& _hexColor, int _alpha = 255);

// Creates `_parentDir` + today's local date (YYYYMMDD), joined as texts and
// normalised with "/" as separator, with its missing parents. The parent must
// end in a separator for the new directory to lie inside it. Returns
// (fullDir, ymd); throws std::filesystem::filesystem_error when it cannot.
std::pair<std::string, std::string> createYmdDir(const std::string& _parentDir);

// MD5 (32 lower-case hex digits) of `_factor`, a random number from 10000 to
// 99999 and the current time in seconds since the epoch. Thread-safe.
std::string genUniqId(const std::string& _factor);
// The identifier for a given number and time: MD5 of `_factor`, the number's
// digits and the time as the shortest decimal text that reads back to the same
// double, with at least one digit after the point ("1765432100.0").
std::string uniqIdFor(const std::string& _factor, int _number, double _seconds);

// (file name, extension with its "." and case unchanged) of a web address's path.
std::pair<std::string, std::string> parseUrlFileName(const std::string& _url);
// (path without the extension, extension in lower case without its ".").
std::pair<std::string, std::string> getFileBaseName(const std::string& _filePath);
// True when the text has both a scheme and a network location.
bool isUrl(const std::string& _url);

}  // namespace tlibrary
