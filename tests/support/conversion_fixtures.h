#pragma once
// Fixtures for conversion tests: deterministic pictures, files in a private
// temporary directory, and the smallest record a local conversion needs.
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "tlibrary/picture.h"
#include "tlibrary/record.h"

namespace testsupport {

// Gradients with a hard edge; RGBA/LA get a varying alpha, so no two pixels
// of a row are alike and a swapped width/height shows.
tlibrary::Picture patternPicture(int width, int height, tlibrary::PixelMode mode);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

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

// isremote false, srcpic and tarpic; nothing else.
tlibrary::ConvertParams localParams(const std::string& source, const std::string& target);

}  // namespace testsupport
