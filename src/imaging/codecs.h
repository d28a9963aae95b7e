#pragma once
// Per-format readers and writers behind the picture layer. Decoders detect
// nothing (the caller already knows the format) and throw PictureError on any
// damage; encoders may assume formatAcceptsMode() holds for the picture.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/byte_sink.h"
#include "imaging/picture.h"

namespace imaging::codec {

using Bytes = std::vector<std::uint8_t>;

Picture decodeJpeg(const std::uint8_t* data, std::size_t size);
void encodeJpeg(const Picture& picture, std::optional<int> quality, ByteSink& out);  // default 75, 4:2:0

Picture decodePng(const std::uint8_t* data, std::size_t size);
void encodePng(const Picture& picture, ByteSink& out);

Picture decodeWebp(const std::uint8_t* data, std::size_t size);         // first frame
void encodeWebp(const Picture& picture, std::optional<int> quality, ByteSink& out);  // default 80; any mode

Picture decodeTiff(const std::uint8_t* data, std::size_t size);  // first page
void encodeTiff(const Picture& picture, ByteSink& out);                        // uncompressed

Picture decodeBmp(const std::uint8_t* data, std::size_t size);
void encodeBmp(const Picture& picture, ByteSink& out);
// A BMP without its file header, as stored in icons (height doubled, AND mask).
Picture decodeDib(const std::uint8_t* data, std::size_t size, bool iconEntry);

Picture decodeIco(const std::uint8_t* data, std::size_t size);  // largest entry
void encodeIco(const Picture& picture, ByteSink& out);

// TGA has no magic number: a plausible header is the only evidence.
bool looksLikeTga(const std::uint8_t* data, std::size_t size);
Picture decodeTga(const std::uint8_t* data, std::size_t size);
void encodeTga(const Picture& picture, ByteSink& out);

void encodeEps(const Picture& picture, ByteSink& out);

}  // namespace imaging::codec
