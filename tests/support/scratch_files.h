#pragma once
// Scratch files for picture tests: deterministic pictures, and files in a
// private temporary directory.
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture.h"

namespace testsupport {

// Gradients with a hard edge; RGBA/LA get a varying alpha, so no two pixels
// of a row are alike and a swapped width/height shows.
imaging::Picture patternPicture(int width, int height, imaging::PixelMode mode);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// A fresh directory, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    std::string path(const std::string& name) const;
    // Names of the entries directly inside, sorted.
    std::vector<std::string> entries() const;

private:
    QTemporaryDir dir_;
};

}  // namespace testsupport
