/*
 * Base64 helpers built on QByteArray::toBase64. Each function takes bytes from the imaging layer
 * or the caller: a file, raw pixels, an encoded picture or a vector. imgFileToBase64, imgToBase64
 * and bytesToBase64 turn any std::exception into a failed Outcome carrying its message, while
 * pilImageToBase64 lets exceptions pass through.
 */
#include "tlibrary/encoders.h"

#include "imaging/text_case.h"

#include <QByteArray>

#include <filesystem>
#include <stdexcept>

namespace tlibrary {

using namespace imaging;

namespace {

std::string base64(const std::uint8_t* data, std::size_t size) {
    // fromRawData wraps the caller's bytes without copying them, so `data` must stay valid until
    // toBase64 returns, which each caller guarantees by holding its vector.
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    return raw.toBase64().toStdString();
}

}  // namespace

Outcome<std::string> imgFileToBase64(const std::string& _imgFile) {
    try {
        // Only a regular file of bounded size: a pipe or a link to /dev/zero
        // would be read for ever.
        const std::vector<std::uint8_t> bytes = readPictureFile(_imgFile);
        return Outcome<std::string>::success(base64(bytes.data(), bytes.size()), std::string());
    } catch (const std::exception& e) {
        return Outcome<std::string>::failure(std::string(e.what()));
    }
}

std::string pilImageToBase64(const Picture& _pilImg) {
    const std::vector<std::uint8_t> raw = rawPixelBytes(_pilImg);
    return base64(raw.data(), raw.size());
}

Outcome<std::string> imgToBase64(const std::string& _imgFile, const std::string& _extName, const Picture* _imgData,
                                 int _mode) {
    try {
        Picture opened;
        const Picture* picture = _imgData;
        if (_mode == 0) {
            std::error_code ec;
            // A missing or non-regular file gives a failure with an empty message rather than an
            // exception's text.
            if (!std::filesystem::is_regular_file(_imgFile, ec)) return Outcome<std::string>::failure(std::string());
            opened = openPicture(_imgFile);
            picture = &opened;
        }
        // This is reached only when a non-zero mode comes with a null _imgData; the catch below
        // turns it into the failure "no picture to encode".
        if (picture == nullptr) throw std::invalid_argument("no picture to encode");
        // The picture layer knows JPEG by its format name only.
        const std::string format = asciiLower(_extName) == "jpg" ? std::string("jpeg") : _extName;
        const std::vector<std::uint8_t> encoded = encodePicture(*picture, format);
        return Outcome<std::string>::success(base64(encoded.data(), encoded.size()));
    } catch (const std::exception& e) {
        return Outcome<std::string>::failure(std::string(e.what()));
    }
}

Outcome<std::string> bytesToBase64(const std::vector<std::uint8_t>& _bytes) {
    try {
        return Outcome<std::string>::success(base64(_bytes.data(), _bytes.size()), std::string());
    } catch (const std::exception& e) {
        return Outcome<std::string>::failure(std::string(e.what()));
    }
}

}  // namespace tlibrary
