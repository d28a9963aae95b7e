/*
 * Builds test pictures from positional gradients, reads and writes whole files, and wraps a
 * QTemporaryDir whose files a test names through path() and lists through entries(). readText and
 * writeText go through the byte functions, so text keeps its bytes unchanged, with no newline
 * translation.
 */
#include "support/scratch_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

using imaging::Picture;
using imaging::PixelMode;

Picture patternPicture(int width, int height, PixelMode mode) {
    Picture pic(width, height, mode);
    const int bands = imaging::bytesPerPixel(mode);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pic.row(y);
        for (int x = 0; x < width; ++x) {
            const bool edge = x >= width / 2;
            // Ramps across the full range: with width 5, x = 0, 2 and 4 give 0, 127 and 255.
            // max(1, …) keeps a one-pixel-wide picture from dividing by zero.
            const std::uint8_t r = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            const std::uint8_t g = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            const std::uint8_t b = static_cast<std::uint8_t>(edge ? 220 : 30);
            // Alpha stays between 64 and 255, so no pixel is fully transparent.
            const std::uint8_t a = static_cast<std::uint8_t>(64 + (x * 7 + y * 3) % 192);
            std::uint8_t* px = row + static_cast<std::size_t>(x) * bands;
            switch (mode) {
                // Grey is the plain mean of the three colours, e.g. (255 + 0 + 220) / 3 = 158.
                case PixelMode::L: px[0] = static_cast<std::uint8_t>((r + g + b) / 3); break;
                case PixelMode::LA: px[0] = static_cast<std::uint8_t>((r + g + b) / 3); px[1] = a; break;
                case PixelMode::RGB: px[0] = r; px[1] = g; px[2] = b; break;
                case PixelMode::RGBA: px[0] = r; px[1] = g; px[2] = b; px[3] = a; break;
                default: throw std::invalid_argument("patternPicture: unsupported mode");
            }
        }
    }
    return pic;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Reads to the end of the file in one go; an empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

ScratchDir::ScratchDir() {
    // QTemporaryDir removes the directory and its contents when it is destroyed, so the files go
    // away with the ScratchDir.
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary directory");
}

std::string ScratchDir::path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    // Only direct entries are listed, and "." and ".." never appear. Sorting makes the order
    // independent of the file system's.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
