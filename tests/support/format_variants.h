#pragma once
// Picture files in the shapes real files come in, for tests and fuzzing seeds:
// what our encoders write (every format in every mode it stores), shapes made
// with the image libraries themselves (progressive JPEG, interlaced PNG,
// multi-page and tiled TIFF, animated WEBP ...) and hand-made bitmaps, icons
// and TGA files that no encoder of ours produces (RLE, OS/2 headers ...).
// Every file here is sound: our decoder reads it.
#include <cstdint>
#include <string>
#include <vector>

namespace format_variants {

using Bytes = std::vector<std::uint8_t>;

struct Variant {
    std::string name;    // usable as a file name
    std::string format;  // the format the file is detected as
    Bytes bytes;
};

std::vector<Variant> encodedVariants();
std::vector<Variant> libraryVariants();
std::vector<Variant> handMadeVariants();
std::vector<Variant> allVariants();

// Palette files whose palette is shorter than the indices they use: indices
// 0 to 5 over a palette of the first three of kShortPalette's colours.
extern const std::uint8_t kShortPalette[9];
Bytes pngWithShortPalette();
Bytes bmpWithShortPalette();
Bytes tgaWithShortMap();
Bytes icoWithShortPalettePng();

// `png` with a chunk of `type` holding `data` put before its first chunk of
// type `before` ("IDAT", "IEND" ...).
Bytes withPngChunk(Bytes png, const char* type, const Bytes& data, const char* before);

// A lossless WEBP of RGB samples with an EXIF chunk (`exif`: its content),
// which the muxer announces in the extended header.
Bytes webpLosslessWithExif(const Bytes& rgb, int width, int height, const Bytes& exif);

// A grey or RGB PNG by libpng whose tRNS marks one colour transparent: `key`
// holds the grey value or red, green and blue at the file's bit depth (8 or
// 16), `samples` the rows as stored (16-bit samples big-endian).
Bytes pngWithColourKey(int width, int height, int depth, bool rgb, const Bytes& samples,
                       const std::vector<std::uint16_t>& key, bool interlaced = false);

}  // namespace format_variants
