#pragma once
// The image data of a PNG file: rows filtered and deflated into one zlib
// stream, large pictures in strips on several threads.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging::codec {

// `rows` holds `height` rows of `rowBytes` bytes each, in their stored layout
// (samples packed and big-endian as PNG wants them); `pixelBytes` is the
// filter's byte distance to the left neighbour (bytes per pixel, at least 1).
// Returns the whole zlib stream for the IDAT chunks.
std::vector<std::uint8_t> deflatePngImageData(const std::uint8_t* const* rows, int height, std::size_t rowBytes,
                                              int pixelBytes);

}  // namespace imaging::codec
