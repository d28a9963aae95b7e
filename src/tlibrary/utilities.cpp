/*
 * Small services built from local helpers. hexToRgba turns the text into UCS-4 digits and reads
 * each pair through hexPair. createYmdDir joins the parent and todayYmd and tidies the result with
 * normalisePath. genUniqId feeds a number from one shared generator, guarded by a mutex, and the
 * clock into uniqIdFor. parseUrlFileName and isUrl both read the parts that splitUrl returns.
 */
#include "tlibrary/utilities.h"

#include "imaging/file_name.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tlibrary {

namespace {

int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Characters [from, from + 2) of `digits` (fewer at the end) as one hexadecimal number.
int hexPair(const std::u32string& digits, std::size_t from, const std::string& original) {
    // A start past the end gives an empty pair, which throws. With "ABCD" (four digits), blue
    // starts at 4 and fails; with "ABCDE", blue is the single digit "E" = 14.
    const std::u32string pair = from < digits.size() ? digits.substr(from, 2) : std::u32string();
    int value = 0;
    for (char32_t c : pair) {
        const int d = hexDigit(c);
        if (d < 0) {
            value = -1;
            break;
        }
        value = value * 16 + d;
    }
    if (pair.empty() || value < 0)
        throw std::invalid_argument("invalid hexadecimal colour component in '" + original + "'");
    return value;
}

// Lexical normalisation: "/" separators, no empty or "." segments, ".." eats
// the segment before it (alone right after the root, kept when nothing precedes it).
std::string normalisePath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> kept;
    std::size_t start = 0;
    // Using <= lets the text after the last "/" count as a segment, even an empty one.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            // For example "a/../../b": the first ".." removes "a", and the second finds nothing to
            // remove. A relative path keeps it, giving "../b"; "/a/../../b" drops it, giving "/b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        kept.push_back(segment);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
    // "" and "a/.." both end with no segments and become ".".
    return out.empty() ? std::string(".") : out;
}

std::string todayYmd() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) throw std::runtime_error("cannot read the local date");
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &local);
    return buf;
}

int drawUniqNumber() {
    static std::mutex mutex;
    // Seeded once and shared by every caller. The lock keeps concurrent draws from interleaving on
    // the generator's state.
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    return std::uniform_int_distribution<int>(10000, 99999)(generator);
}

double secondsSinceEpoch() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Whole seconds stay exact; otherwise divide the nanoseconds as one double.
    if (ns % 1000000000 == 0) return static_cast<double>(ns / 1000000000);
    return static_cast<double>(ns) / 1e9;
}

std::string shortestDecimal(double value) {
    char buf[400];
    // With no precision given, fixed to_chars writes the shortest digits that read back to the
    // same double. 400 bytes holds the largest finite double written out in full. For example,
    // 1765432100.0 is written as "1765432100" and then gets ".0".
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (result.ec != std::errc()) throw std::runtime_error("cannot format the time");
    std::string text(buf, result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

struct UrlParts {
    std::string scheme;
    std::string netloc;
    std::string path;
};

// scheme ":" ["//" netloc] path ["?" query] ["#" fragment]; throws
// std::invalid_argument for a network location with unbalanced brackets.
UrlParts splitUrl(const std::string& url) {
    UrlParts parts;
    std::string rest = url;
    const std::size_t colon = rest.find(':');
    // The scheme needs at least one character and only scheme characters before the first colon.
    // With "a b:c" nothing is taken, and the whole text is parsed as the path.
    if (colon != std::string::npos && colon > 0) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon; ++i) scheme = scheme && isSchemeChar(rest[i]);
        if (scheme) {
            parts.scheme = rest.substr(0, colon);
            for (char& c : parts.scheme)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            rest = rest.substr(colon + 1);
        }
    }
    if (rest.compare(0, 2, "//") == 0) {
        std::size_t end = rest.find_first_of("/?#", 2);
        if (end == std::string::npos) end = rest.size();
        parts.netloc = rest.substr(2, end - 2);
        rest = rest.substr(end);
        const bool open = parts.netloc.find('[') != std::string::npos;
        const bool close = parts.netloc.find(']') != std::string::npos;
        if (open != close) throw std::invalid_argument("Invalid IPv6 URL");
    }
    // The fragment is cut first, so a "?" inside it does not shorten the path.
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('?'));
    parts.path = rest;
    return parts;
}

}  // namespace

RgbaColor hexToRgba(const std::string& _hexColor, int _alpha) {
    const QList<uint> ucs4 = QString::fromUtf8(_hexColor.data(), static_cast<qsizetype>(_hexColor.size())).toUcs4();
    std::u32string digits(ucs4.begin(), ucs4.end());
    // Every leading "#" is removed. A text made only of "#" leaves no digits, and hexPair then
    // throws.
    const std::size_t firstDigit = digits.find_first_not_of(U'#');
    digits.erase(0, firstDigit == std::u32string::npos ? digits.size() : firstDigit);
    if (digits.size() == 6) digits += U"FF";
    RgbaColor color;
    color.red = hexPair(digits, 0, _hexColor);
    color.green = hexPair(digits, 2, _hexColor);
    color.blue = hexPair(digits, 4, _hexColor);
    // Alpha comes from the digits only when there are exactly eight, counting the "FF" appended to
    // six. Seven digits take _alpha.
    color.alpha = digits.size() == 8 ? hexPair(digits, 6, _hexColor) : _alpha;
    return color;
}

std::pair<std::string, std::string> createYmdDir(const std::string& _parentDir) {
    const std::string ymd = todayYmd();
    // Normalising merges doubled separators, so "/data//" + ymd becomes "/data/" + ymd.
    const std::string fullDir = normalisePath(_parentDir + ymd);
    std::filesystem::create_directories(fullDir);
    // Confirms that a directory exists at the path before it is returned.
    if (!std::filesystem::is_directory(fullDir))
        throw std::filesystem::filesystem_error("cannot create directory", fullDir,
                                                std::make_error_code(std::errc::not_a_directory));
    return {fullDir, ymd};
}

std::string uniqIdFor(const std::string& _factor, int _number, double _seconds) {
    const std::string source = _factor + std::to_string(_number) + shortestDecimal(_seconds);
    return QCryptographicHash::hash(QByteArray::fromStdString(source), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string genUniqId(const std::string& _factor) {
    return uniqIdFor(_factor, drawUniqNumber(), secondsSinceEpoch());
}

std::pair<std::string, std::string> parseUrlFileName(const std::string& _url) {
    std::string path = splitUrl(_url).path;
    // Parameters (";...") of the last segment are not part of the name.
    const std::size_t lastSlash = path.rfind('/');
    // The ";" search starts at the last "/", so parameters of earlier segments stay. For example,
    // "/a;x/b.jpg;v=1" becomes "/a;x/b.jpg".
    path = path.substr(0, path.find(';', lastSlash == std::string::npos ? 0 : lastSlash));
    // A backslash also ends the directory part of the name.
    const std::size_t sep = path.find_last_of("/\\");
    const std::string fileName = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::size_t dot = imaging::extensionDot(fileName);
    return {fileName, dot == std::string::npos ? std::string() : fileName.substr(dot)};
}

std::pair<std::string, std::string> getFileBaseName(const std::string& _filePath) {
    const std::size_t dot = imaging::extensionDot(_filePath);
    if (dot == std::string::npos) return {_filePath, std::string()};
    // Qt lowers the case of non-ASCII letters as well.
    const QString ext = QString::fromUtf8(_filePath.data() + dot + 1, static_cast<qsizetype>(_filePath.size() - dot - 1));
    return {_filePath.substr(0, dot), ext.toLower().toStdString()};
}

bool isUrl(const std::string& _url) {
    try {
        const UrlParts parts = splitUrl(_url);
        // Both parts are needed, so "mailto:x" is false. Unbalanced brackets in the network
        // location also give false instead of an exception.
        return !parts.scheme.empty() && !parts.netloc.empty();
    } catch (const std::invalid_argument&) {
        return false;
    }
}

}  // namespace tlibrary
