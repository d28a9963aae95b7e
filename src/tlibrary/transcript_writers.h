#pragma once
// Writers of a transcription result as SubRip subtitles, a Word document of
// time-stamped paragraphs, or one line of text.
//
// `audioRes` is the transcription result: a record whose "segments" list holds
// records with "start" and "end" (seconds from the start of the recording, a
// number or a text holding a decimal number) and "text". Every text is turned
// into mainland Simplified Chinese first. Text files are UTF-8 without BOM with
// CR LF line ends. Each writer creates or replaces `saveFile` only once the
// whole content is written: on any error (thrown to the caller) an existing
// file stays as it was and no new one appears.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace tlibrary {

// A transcription result that the writers cannot read.
class TranscriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Numbered blocks: number, "start --> end" (HH:MM:SS,mmm), text, empty line.
void saveFileSrt(const nlohmann::json& audioRes, const std::string& saveFile);

// Segments that end within 20 s of the previous one's end form one group; each
// group gives two paragraphs: its time (`FileCTime`, the recording's start in
// seconds since the epoch, plus its first segment's start, as a date-time in
// Asia/Shanghai) followed by "：", then its texts joined by "，" and ended by "。".
void saveFileWord(const nlohmann::json& audioRes, double FileCTime, const std::string& saveFile);

// All texts joined by "，" and ended by "。", without a line end.
void saveFileTxt(const nlohmann::json& audioRes, const std::string& saveFile);

}  // namespace tlibrary
