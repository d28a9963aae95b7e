#include "tlibrary/transcript_writers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "imaging/atomic_file.h"
#include "tlibrary/chinese_script.h"
#include "tlibrary/docx_writer.h"
#include "tlibrary/time_format.h"

namespace tlibrary {

namespace {

using nlohmann::json;

constexpr char kComma[] = "\xEF\xBC\x8C";      // U+FF0C full-width comma
constexpr char kFullStop[] = "\xE3\x80\x82";   // U+3002 ideographic full stop
constexpr char kColon[] = "\xEF\xBC\x9A";      // U+FF1A full-width colon
// A segment that ends more than this many seconds after the previous one's end starts a new group.
constexpr double kGroupGap = 20.0;

// ---- reading the transcription result ---------------------------------------------

const json& segmentsOf(const json& audioRes) {
    if (!audioRes.is_object()) throw TranscriptError("the transcription result is not a record");
    const auto it = audioRes.find("segments");
    if (it == audioRes.end()) throw TranscriptError("the transcription result has no 'segments'");
    if (!it->is_array()) throw TranscriptError("'segments' of the transcription result is not a list");
    return *it;
}

std::string segmentName(std::size_t index) { return "segment " + std::to_string(index + 1); }

const json& field(const json& segment, std::size_t index, const char* key) {
    if (!segment.is_object()) throw TranscriptError(segmentName(index) + " is not a record");
    const auto it = segment.find(key);
    if (it == segment.end()) throw TranscriptError(segmentName(index) + " has no '" + key + "'");
    return *it;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A number too small or too large for a double still reads as one: zero
// (keeping its sign) or an infinity. from_chars leaves the value untouched
// then, so strtod in the C locale says which.
double outOfRange(std::string_view text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (!cLocale) throw std::runtime_error("cannot read a number: no C locale");
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// A decimal number such as "2.3", "-1", ".5" or "1e3", blanks around it allowed.
// Not locale-dependent; words such as "inf" and "nan" are no numbers here.
std::optional<double> parseDecimal(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return outOfRange(text);
    if (error != std::errc()) return std::nullopt;
    return value;
}

double timeOf(const json& segment, std::size_t index, const char* key) {
    const json& value = field(segment, index, key);
    std::optional<double> seconds;
    if (value.is_number()) seconds = value.get<double>();
    else if (value.is_string()) seconds = parseDecimal(value.get_ref<const std::string&>());
    if (!seconds)
        throw TranscriptError(segmentName(index) + ": '" + key + "' is not a number: " + value.dump());
    if (!std::isfinite(*seconds))
        throw TranscriptError(segmentName(index) + ": '" + key + "' is not a finite number");
    return *seconds;
}

// The segment's text in mainland Simplified Chinese.
std::string textOf(const json& segment, std::size_t index) {
    const json& value = field(segment, index, "text");
    if (!value.is_string()) throw TranscriptError(segmentName(index) + ": 'text' is not a text");
    try {
        return toMainlandSimplified(value.get_ref<const std::string&>());
    } catch (const std::invalid_argument& error) {
        throw TranscriptError(segmentName(index) + ": " + error.what());
    }
}

// ---- texts ------------------------------------------------------------------------

// The joining rule: the first non-empty running text is replaced, later texts
// are appended after a comma (empty ones too).
void joinText(std::string& running, const std::string& next) {
    if (running.empty()) {
        running = next;
    } else {
        running += kComma;
        running += next;
    }
}

std::string finishText(std::string text) {
    if (!text.empty()) text += kFullStop;
    return text;
}

// Every line feed as CR LF; a CR LF already in the text stays one line end.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

void commitText(imaging::AtomicFile& file, const std::string& text) {
    const std::string bytes = withCrLf(text);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace

void saveFileSrt(const json& audioRes, const std::string& saveFile) {
    // Opened first: a path that cannot be written fails before the segments are read.
    imaging::AtomicFile file(saveFile);
    const json& segments = segmentsOf(audioRes);
    std::string out;
    long long block = 1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const json& segment = segments[i];
        const double start = timeOf(segment, i, "start");
        const double end = timeOf(segment, i, "end");
        out += std::to_string(block) + "\n";
        out += secondsToHmsmi(start) + " --> " + secondsToHmsmi(end) + "\n";
        ++block;
        out += textOf(segment, i) + "\n";
        out += "\n";
    }
    commitText(file, out);
}

void saveFileWord(const json& audioRes, double FileCTime, const std::string& saveFile) {
    if (!std::isfinite(FileCTime)) throw TranscriptError("the recording's start time is not a finite number");
    const json& segments = segmentsOf(audioRes);

    struct Group {
        std::string time;  // empty while the group has none
        std::string text;
    };
    // Finished groups in order. Two groups with the same time text are both kept.
    std::vector<Group> finished;
    Group open;
    const auto close = [&] {
        if (!open.time.empty()) finished.push_back({open.time, finishText(open.text)});
    };

    double lastEnd = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const json& segment = segments[i];
        const double start = timeOf(segment, i, "start");
        const double end = timeOf(segment, i, "end");
        const std::string text = textOf(segment, i);
        // From the previous segment's end to this one's end: its own length counts.
        const double gap = end - lastEnd;
        if (gap <= kGroupGap) {
            joinText(open.text, text);
            if (open.time.empty()) open.time = timestampToStr(FileCTime + start);
        } else {
            close();
            open = Group{timestampToStr(FileCTime + start), text};
        }
        lastEnd = end;
    }
    close();

    DocxDocument document;
    for (const Group& group : finished) {
        document.addParagraph(group.time + kColon);
        document.addParagraph(group.text);
    }
    document.save(saveFile);
}

void saveFileTxt(const json& audioRes, const std::string& saveFile) {
    const json& segments = segmentsOf(audioRes);
    std::string running;
    for (std::size_t i = 0; i < segments.size(); ++i) joinText(running, textOf(segments[i], i));
    const std::string text = finishText(std::move(running));
    imaging::AtomicFile file(saveFile);
    commitText(file, text);
}

}  // namespace tlibrary
