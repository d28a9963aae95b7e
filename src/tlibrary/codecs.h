#pragma once
// Per-format readers and writers behind the picture layer. Decoders detect
// nothing (the caller already knows the format) and throw PictureError on any
// damage; encoders may assume formatAcceptsMode() holds for the picture.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tlibrary/picture.h"

namespace tlibrary::codec {

using Bytes = std::vector<std::uint8_t>;

Picture decodeJpeg(const std::uint8_t* data, std::size_t size);
Bytes encodeJpeg(const Picture& picture, std::optional<int> quality);  // default 75, 4:2:0

Picture decodePng(const std::uint8_t* data, std::size_t size);
Bytes encodePng(const Picture& picture);

Picture decodeWebp(const std::uint8_t* data, std::size_t size);         // first frame
Bytes encodeWebp(const Picture& picture, std::optional<int> quality);  // default 80; any mode

Picture decodeTiff(const std::uint8_t* data, std::size_t size);  // first page
Bytes encodeTiff(const Picture& picture);                        // uncompressed

Picture decodeBmp(const std::uint8_t* data, std::size_t size);
Bytes encodeBmp(const Picture& picture);
// A BMP without its file header, as stored in icons (height doubled, AND mask).
Picture decodeDib(const std::uint8_t* data, std::size_t size, bool iconEntry);

Picture decodeIco(const std::uint8_t* data, std::size_t size);  // largest entry
Bytes encodeIco(const Picture& picture);

// TGA has no magic number: a plausible header is the only evidence.
bool looksLikeTga(const std::uint8_t* data, std::size_t size);
Picture decodeTga(const std::uint8_t* data, std::size_t size);
Bytes encodeTga(const Picture& picture);

Bytes encodeEps(const Picture& picture);

}  // namespace tlibrary::codec
