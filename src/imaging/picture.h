#pragma once
// The picture layer: an in-memory picture with its mode and the format it was
// read from, and the operations the engine needs (open, save, resize, arrays).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/byte_sink.h"

namespace imaging {

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes are no picture in any format we read.
class UnidentifiedPictureError : public PictureError {
public:
    using PictureError::PictureError;
};

// Pixel modes, named as the common imaging convention names them.
enum class PixelMode {
    Bilevel,  // "1": one sample per pixel, stored as 0 or 255 (one byte each)
    L,        // 8-bit grey
    LA,       // grey + alpha
    P,        // 8-bit palette index; palette holds RGB triplets
    RGB,
    RGBA,
    CMYK,     // ink amounts, 0 = no ink
    I16,      // "I;16": 16-bit grey, native-endian uint16 samples
    I,        // 32-bit signed integer grey, native-endian int32 samples
    F,        // 32-bit floating-point grey, native-endian IEEE float samples
};

const char* modeName(PixelMode mode);  // "1", "L", "LA", "P", "RGB", "RGBA", "CMYK", "I;16", "I", "F"
int bytesPerPixel(PixelMode mode);              // storage size of one pixel in `data`
int bandCount(PixelMode mode);

struct Picture {
    int width = 0;
    int height = 0;
    PixelMode mode = PixelMode::RGB;
    std::string format;  // detected format name ("jpeg", "png", ...); empty when not read from a file

    // Rows top-down, no padding: width * bytesPerPixel(mode) bytes per row.
    std::vector<std::uint8_t> data;

    // Mode P only: RGB triplets (at most 256) and optional per-index alpha.
    // A picture from decodePicture has an entry for every index in `data`:
    // indices past the palette stored in the file read as opaque black.
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> paletteAlpha;  // empty = all opaque; may be shorter than the palette

    // Embedded ICC colour profile, empty when the file had none.
    std::vector<std::uint8_t> iccProfile;

    // Colour-key transparency (PNG tRNS on grey or RGB): the one grey value
    // (modes 1, L, I;16) or red, green and blue (RGB) that shows as
    // transparent, in the picture's own sample scale; empty when none. PNG
    // writes it back, the other formats leave it out, as the common imaging
    // library does. Not counted by hasAlpha(): the samples have no alpha.
    // A 16-bit RGB key is cut to its high bytes as the samples are.
    std::vector<std::uint16_t> colourKey;
    // Where other colours of a 16-bit RGB picture share the key's high
    // bytes: one bit a pixel (pixel i = y * width + x at bit i % 8 of byte
    // i / 8), set where the pixel was the key on the full samples. Of the
    // pixels at the key only those are transparent; PNG writes such a picture
    // as RGBA. Empty (as for any other key): every pixel at the key is.
    // Turned and resized with the pixels; see key_mask.h.
    std::vector<std::uint8_t> keyMask;

    Picture() = default;
    Picture(int w, int h, PixelMode m);  // zero-filled; checks the size limit

    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * bytesPerPixel(mode); }
    std::uint8_t* row(int y) { return data.data() + static_cast<std::size_t>(y) * rowBytes(); }
    const std::uint8_t* row(int y) const { return data.data() + static_cast<std::size_t>(y) * rowBytes(); }
    bool hasAlpha() const;  // LA, RGBA, or P with a transparent entry
};

// Pictures above this many pixels are refused before anything is allocated.
constexpr std::uint64_t kMaxPicturePixels = 2ull * 89478485ull;
// Throws PictureError for a non-positive size or one above the limit.
void checkPictureSize(std::int64_t width, std::int64_t height);

// Format detected from the leading bytes: "jpeg", "png", "bmp", "webp", "ico",
// "tga", "tiff", or empty when none matches. Never looks at a file name.
std::string detectFormat(const std::uint8_t* bytes, std::size_t size);

// What the header says, without decoding any pixels.
struct PictureInfo {
    std::string format;  // as detectFormat names it
    int width = 0;
    int height = 0;
};
// Throws UnidentifiedPictureError for bytes of no known format and
// PictureError when the header is damaged or claims a size the decoder
// refuses. Agrees with decodePicture on every picture that decodes, so the
// size is the upright one (sides swapped for orientations 5-8); of a file it
// reads the header and the orientation metadata only (seeking to a TIFF
// directory or a chunk at the end).
PictureInfo probePicture(const std::uint8_t* bytes, std::size_t size);
PictureInfo probePictureFile(const std::string& path);
class ByteSource;
PictureInfo probePicture(ByteSource& source);

// Most bytes of a local file that is read whole (a picture to convert, a file
// to encode): as much as a web answer may bring, enough for any picture up to
// the pixel limit stored uncompressed at four bytes a pixel.
constexpr std::uint64_t kMaxLocalFileBytes = std::uint64_t(1) << 30;

// Open by content; the picture's `format` is set to the detected name. A
// palette picture's palette covers every index it uses (see Picture). The
// pixels are turned upright as the orientation tag of a JPEG, TIFF, PNG or
// WEBP says (see exif_orientation.h), so the tag is not needed afterwards.
// Reads the file as readPictureFile does.
Picture openPicture(const std::string& path);
// The whole of a regular file (a link to one is followed), unexamined. A pipe,
// a device or a file larger than `maxBytes` is refused with PictureError
// before anything is read; no more than the size the file had when it was
// opened is read.
std::vector<std::uint8_t> readPictureFile(const std::string& path, std::uint64_t maxBytes = kMaxLocalFileBytes);
Picture decodePicture(const std::uint8_t* bytes, std::size_t size);
inline Picture decodePicture(const std::vector<std::uint8_t>& bytes) { return decodePicture(bytes.data(), bytes.size()); }

// Encode into memory in a named format (case-insensitive: "JPEG", "png", ...;
// "jpg" and "tif" are not format names). Throws PictureError for an unknown
// format or a mode that the format cannot store.
void encodePicture(const Picture& picture, const std::string& formatName, std::optional<int> quality,
                   ByteSink& out);
std::vector<std::uint8_t> encodePicture(const Picture& picture, const std::string& formatName,
                                        std::optional<int> quality = std::nullopt);

// Save to `path` in the format its extension names (jpg/jpeg, png, bmp, webp,
// ico, eps, tga, tiff; case-insensitive). Written to a temporary file beside the
// target and renamed over it, so a failure leaves no partial file and an
// existing target as it was.
void savePicture(const Picture& picture, const std::string& path, std::optional<int> quality = std::nullopt);

// Format name for a file extension (without dot), or empty when none.
std::string formatForExtension(const std::string& extension);

// True when `formatName` (lower case) can store `mode` without conversion.
bool formatAcceptsMode(const std::string& formatName, PixelMode mode);

// The raw pixel bytes in the mode's layout ("1" packed eight pixels a byte,
// highest bit first, each row starting on a new byte; I;16, I and F
// little-endian).
std::vector<std::uint8_t> rawPixelBytes(const Picture& picture);

// Lanczos-3 resampling to exactly width x height (antialiased when shrinking);
// "1" and P pictures take the nearest source pixel instead.
Picture resizeLanczos(const Picture& picture, int width, int height);

}  // namespace imaging
