#pragma once
// Base64 encoders (standard alphabet, padded, one line) of files, pictures and bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tlibrary/outcome.h"
#include "imaging/picture.h"

namespace tlibrary {

// Any regular file's bytes, unexamined. As imaging::readPictureFile: a pipe,
// a device or a file larger than imaging::kMaxLocalFileBytes fails.
Outcome<std::string> imgFileToBase64(const std::string& _imgFile);
// The picture's raw pixel bytes (no header, size or mode); throws what the picture layer throws.
std::string pilImageToBase64(const imaging::Picture& _pilImg);
// The picture encoded in the format `_extName` names ("jpg" means "jpeg") with
// the format's defaults. `_mode` 0 opens `_imgFile`; any other mode encodes
// `_imgData` and ignores the file. With mode 0 and no such regular file the
// result is a failure with the empty text.
Outcome<std::string> imgToBase64(const std::string& _imgFile, const std::string& _extName,
                                 const imaging::Picture* _imgData = nullptr, int _mode = 0);
Outcome<std::string> bytesToBase64(const std::vector<std::uint8_t>& _bytes);

}  // namespace tlibrary
