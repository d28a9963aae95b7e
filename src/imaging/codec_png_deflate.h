#pragma once
// The image data of a PNG file: rows filtered and deflated into one zlib
// stream, in strips on several threads from about a megapixel up.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace imaging::codec {

// `rows` holds `height` rows of `rowBytes` bytes each, in their stored layout
// (samples packed and big-endian as PNG wants them); `pixelBytes` is the
// filter's byte distance to the left neighbour (bytes per pixel, at least 1).
// Hands the zlib stream to `consume` piece by piece, in order, on the calling
// thread, so that only a few strips are ever held at once. `threads` caps the
// threads used (0: the cores this process may run on); the bytes do not
// depend on it. An exception from `consume` stops the work and is rethrown.
void deflatePngImageData(const std::uint8_t* const* rows, int height, std::size_t rowBytes, int pixelBytes,
                         const std::function<void(const std::uint8_t*, std::size_t)>& consume, int threads = 0);

// The same with rows made as they are needed: makeRow(y, out) writes row y's
// `rowBytes` bytes to `out`. It is called from several threads at once, for
// each row once or twice (a strip's first row also makes the row above it).
void deflatePngImageData(const std::function<void(int, std::uint8_t*)>& makeRow, int height, std::size_t rowBytes,
                         int pixelBytes, const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                         int threads = 0);

}  // namespace imaging::codec
