/*
 * Prepends <working directory>/ffmpeg to this process's PATH, but only when the [ffmpeg] autopath
 * value reads exactly "1" and that text is not already somewhere in PATH.
 */
#include "tlibrary/ffmpeg_path.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tlibrary/define.h"
#include "tlibrary/ini_file.h"

namespace tlibrary {

namespace {
constexpr char kPathVariable[] = "PATH";
// ':' is the POSIX PATH separator, matching the setenv call below.
constexpr char kPathListSeparator = ':';
}  // namespace

void addFFMpegOsPath() {
    const std::string autoPath = readIni(CONFIGFILE, "ffmpeg", "autopath");
    if (autoPath != "1")
        return;

    std::string ffmpegPath = std::filesystem::current_path().string();
    // The slash is added only when missing, so a working directory of "/" gives "/ffmpeg" and not
    // "//ffmpeg".
    if (ffmpegPath.empty() || ffmpegPath.back() != '/')
        ffmpegPath += '/';
    ffmpegPath += "ffmpeg";

    const char* current = std::getenv(kPathVariable);
    if (!current)
        throw std::runtime_error("the environment has no PATH variable");
    const std::string previous = current;
    if (previous.find(ffmpegPath) != std::string::npos)
        return;
    // An empty entry would put the working directory itself on the search path.
    const std::string updated = previous.empty() ? ffmpegPath : ffmpegPath + kPathListSeparator + previous;
    // Overwrite flag 1 replaces the value; the change affects this process and the children it
    // starts afterwards.
    if (setenv(kPathVariable, updated.c_str(), 1) != 0)
        throw std::runtime_error("PATH cannot be set");
}

}  // namespace tlibrary
