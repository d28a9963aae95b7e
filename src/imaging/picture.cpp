/*
 * Holds the picture layer's shared pieces: the tables for each mode, the size limit, detection by
 * leading bytes, decoding, bounded reading of whole files, encoding, saving and export of raw
 * pixel bytes. decodePicture detects the format, runs the matching codec, then fills in the
 * palette and turns the pixels upright using the orientation read from the same bytes. openPicture
 * only adds the path to an unidentified-format error. Both encodePicture forms and savePicture go
 * through the one checking encoder, which rejects bad names, sizes and modes before any codec
 * runs.
 */
#include "imaging/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "imaging/atomic_file.h"
#include "imaging/byte_source.h"
#include "imaging/codecs.h"
#include "imaging/exif_orientation.h"
#include "imaging/file_name.h"
#include "imaging/large_buffer.h"
#include "imaging/text_case.h"
#include "imaging/wide_grey.h"

namespace imaging {

namespace {

// Checks the length first, so memcmp never reads past the `n` bytes given.
bool startsWith(const std::uint8_t* b, std::size_t n, const char* magic, std::size_t m) {
    return n >= m && std::memcmp(b, magic, m) == 0;
}

// One rule for every palette format: an index past the palette stored in the
// file reads as opaque black, so every index of the picture has an entry.
void completePalette(Picture& picture) {
    // Example: 16 stored entries (48 bytes) with a highest index of 20 give 21 entries, so the
    // palette grows to 63 bytes and the new entries are zero. Extra alpha is trimmed, and shorter
    // alpha is left as it is.
    if (picture.mode != PixelMode::P) return;
    const std::size_t stored = std::min<std::size_t>(picture.palette.size() / 3, 256);
    std::size_t entries = stored;
    // With 256 stored entries, every byte value already has one. An empty `data` is skipped
    // because max_element would return end.
    if (entries < 256 && !picture.data.empty())
        entries = std::max<std::size_t>(entries, *std::max_element(picture.data.begin(), picture.data.end()) + 1u);
    picture.palette.resize(entries * 3, 0);
    if (picture.paletteAlpha.size() > entries) picture.paletteAlpha.resize(entries);
}

}  // namespace

// The switch covers every enumerator, so the final "?" is reached only by a value cast from
// outside the enum.
const char* modeName(PixelMode mode) {
    switch (mode) {
        case PixelMode::Bilevel: return "1";
        case PixelMode::L: return "L";
        case PixelMode::LA: return "LA";
        case PixelMode::P: return "P";
        case PixelMode::RGB: return "RGB";
        case PixelMode::RGBA: return "RGBA";
        case PixelMode::CMYK: return "CMYK";
        case PixelMode::I16: return "I;16";
        case PixelMode::I: return "I";
        case PixelMode::F: return "F";
    }
    return "?";
}

// Bilevel takes a whole byte per pixel here. Packing eight pixels to a byte happens only in
// rawPixelBytes.
int bytesPerPixel(PixelMode mode) {
    switch (mode) {
        case PixelMode::Bilevel:
        case PixelMode::L:
        case PixelMode::P: return 1;
        case PixelMode::LA:
        case PixelMode::I16: return 2;
        case PixelMode::RGB: return 3;
        case PixelMode::RGBA:
        case PixelMode::CMYK:
        case PixelMode::I:
        case PixelMode::F: return 4;
    }
    return 1;
}

int bandCount(PixelMode mode) {
    switch (mode) {
        case PixelMode::LA: return 2;
        case PixelMode::RGB: return 3;
        case PixelMode::RGBA:
        case PixelMode::CMYK: return 4;
        default: return 1;
    }
}

// Sides that are not positive are refused first, so the unsigned casts below only see positive
// values. For example, 20000 x 10000 is 200,000,000 pixels, which is above the limit and is
// refused.
void checkPictureSize(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        throw PictureError("invalid picture size " + std::to_string(width) + " x " + std::to_string(height));
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
        throw PictureError("Image size (" + std::to_string(static_cast<std::uint64_t>(width) * height) +
                           " pixels) exceeds limit of " + std::to_string(kMaxPicturePixels) +
                           " pixels, could be decompression bomb DOS attack.");
}

// The size is checked before anything is allocated. For example, 100 x 50 RGB gives 15000 zero
// bytes.
Picture::Picture(int w, int h, PixelMode m) : width(w), height(h), mode(m) {
    checkPictureSize(w, h);
    assignZeroed(data, static_cast<std::size_t>(w) * h * bytesPerPixel(m));
}

// A palette picture counts only when a stored alpha is below 255. colourKey never counts.
bool Picture::hasAlpha() const {
    if (mode == PixelMode::LA || mode == PixelMode::RGBA) return true;
    if (mode == PixelMode::P)
        return std::any_of(paletteAlpha.begin(), paletteAlpha.end(), [](std::uint8_t a) { return a != 255; });
    return false;
}

// Each test checks its own length against `n`. TGA has no fixed signature, so it is tried last
// through looksLikeTga, after every signature has failed.
std::string detectFormat(const std::uint8_t* b, std::size_t n) {
    if (startsWith(b, n, "\xFF\xD8\xFF", 3)) return "jpeg";
    if (startsWith(b, n, "\x89PNG\r\n\x1A\n", 8)) return "png";
    if (startsWith(b, n, "BM", 2)) return "bmp";
    // RIFF needs 12 bytes, because the form type sits at bytes 8 to 11.
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) return "webp";
    if (startsWith(b, n, "\0\0\1\0", 4)) return "ico";
    if (startsWith(b, n, "II*\0", 4) || startsWith(b, n, "MM\0*", 4) || startsWith(b, n, "II+\0", 4) ||
        startsWith(b, n, "MM\0+", 4))
        return "tiff";
    if (codec::looksLikeTga(b, n)) return "tga";
    return {};
}

Picture decodePicture(const std::uint8_t* bytes, std::size_t size) {
    const std::string format = detectFormat(bytes, size);
    Picture pic;
    if (format == "jpeg") pic = codec::decodeJpeg(bytes, size);
    else if (format == "png") pic = codec::decodePng(bytes, size);
    else if (format == "bmp") pic = codec::decodeBmp(bytes, size);
    else if (format == "webp") pic = codec::decodeWebp(bytes, size);
    else if (format == "ico") pic = codec::decodeIco(bytes, size);
    else if (format == "tiff") pic = codec::decodeTiff(bytes, size);
    else if (format == "tga") pic = codec::decodeTga(bytes, size);
    else throw UnidentifiedPictureError("cannot identify image file");
    // `format` is set before completePalette and turnUpright, so it survives whatever they change.
    pic.format = format;
    completePalette(pic);
    // The orientation is read from the original bytes, not from the decoded picture.
    MemorySource source(bytes, size);
    turnUpright(pic, readOrientation(source, format));
    return pic;
}

std::vector<std::uint8_t> readPictureFile(const std::string& path, std::uint64_t maxBytes) {
    // Not blocking at the open: a pipe with no writer must not hold the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw PictureError("cannot open '" + path + "': " + std::strerror(errno));
    // The destructor closes the descriptor on every exit, including each throw below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Only a regular file ends: a pipe may wait for ever, a device such as
    // /dev/zero never runs out.
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw PictureError("cannot read '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw PictureError("cannot open '" + path + "': not a regular file");
    // Refused before anything is allocated: a sparse file costs nothing on
    // disk but all of its size in memory.
    const std::uint64_t size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > maxBytes)
        throw PictureError("cannot read '" + path + "': it is larger than the limit of " + std::to_string(maxBytes) +
                           " bytes");
    // O_NONBLOCK is cleared only after the file is known to be regular, so the reads below block
    // as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        throw PictureError("cannot read '" + path + "': " + std::strerror(errno));

    // One read of the size the file has: growing a buffer block by block
    // costs more than decoding and holds more memory. Nothing past that size
    // is read, so a file that is still being written cannot be followed
    // without end; one that shrank reads as what is left.
    std::vector<std::uint8_t> bytes;
    assignZeroed(bytes, static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) continue;
            throw PictureError("cannot read '" + path + "': " + std::strerror(errno));
        }
        // End of file before `size` bytes means the file shrank, and resize below keeps only what
        // was read.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

Picture openPicture(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readPictureFile(path);
    // Other PictureErrors from the codecs pass through unchanged, without the path.
    try {
        return decodePicture(bytes);
    } catch (const UnidentifiedPictureError&) {
        throw UnidentifiedPictureError("cannot identify image file '" + path + "'");
    }
}

// TIFF and WEBP accept every mode here, and any name not listed returns false.
bool formatAcceptsMode(const std::string& f, PixelMode m) {
    using M = PixelMode;
    if (f == "jpeg") return m == M::Bilevel || m == M::L || m == M::RGB || m == M::CMYK;
    // I goes into 16-bit grey there, clipped; F has no place in either.
    if (f == "png" || f == "ico")
        return m == M::Bilevel || m == M::L || m == M::LA || m == M::P || m == M::RGB || m == M::RGBA ||
               m == M::I16 || m == M::I;
    if (f == "bmp") return m == M::Bilevel || m == M::L || m == M::P || m == M::RGB || m == M::RGBA;
    if (f == "tga") return m == M::Bilevel || m == M::L || m == M::LA || m == M::P || m == M::RGB || m == M::RGBA;
    if (f == "tiff") return true;
    if (f == "eps") return m == M::L || m == M::RGB || m == M::CMYK;
    if (f == "webp") return true;
    return false;
}

void encodePicture(const Picture& picture, const std::string& formatName, std::optional<int> quality,
                   ByteSink& out) {
    // The name is lowered first, so "PNG" passes, while "jpg" and "tif" are not in `known` and are
    // refused.
    const std::string f = asciiLower(formatName);
    static const char* known[] = {"jpeg", "png", "bmp", "webp", "ico", "tga", "tiff", "eps"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return f == k; }) == std::end(known))
        throw PictureError("unknown image format '" + formatName + "'");
    // The buffer must match the shape exactly; for example, 10 x 2 RGB needs 60 bytes. All three
    // checks throw before anything reaches `out`.
    if (picture.width <= 0 || picture.height <= 0 || picture.data.size() != picture.rowBytes() * picture.height)
        throw PictureError("picture has no valid pixel data");
    if (!formatAcceptsMode(f, picture.mode))
        throw PictureError(std::string("cannot write mode ") + modeName(picture.mode) + " as " + asciiUpper(f));
    if (f == "jpeg") return codec::encodeJpeg(picture, quality, out);
    if (f == "png") {
        // Not a conditional expression: that would copy the picture either way.
        if (picture.mode == PixelMode::I) return codec::encodePng(narrowedToI16(picture), out);
        return codec::encodePng(picture, out);
    }
    if (f == "bmp") return codec::encodeBmp(picture, out);
    if (f == "webp") return codec::encodeWebp(picture, quality, out);
    if (f == "ico") return codec::encodeIco(picture, out);
    if (f == "tga") return codec::encodeTga(picture, out);
    if (f == "tiff") return codec::encodeTiff(picture, out);
    // After the branches above, "eps" is the only known name left.
    codec::encodeEps(picture, out);
}

std::vector<std::uint8_t> encodePicture(const Picture& picture, const std::string& formatName,
                                        std::optional<int> quality) {
    // The sink's bytes are moved out rather than copied into the result.
    MemorySink sink;
    encodePicture(picture, formatName, quality, sink);
    return std::move(sink.bytes);
}

// Maps "jpg" to "jpeg". "tif" and unknown extensions give an empty string.
std::string formatForExtension(const std::string& extension) {
    const std::string e = asciiLower(extension);
    if (e == "jpg" || e == "jpeg") return "jpeg";
    if (e == "png" || e == "bmp" || e == "webp" || e == "ico" || e == "eps" || e == "tga" || e == "tiff") return e;
    return {};
}

void savePicture(const Picture& picture, const std::string& path, std::optional<int> quality) {
    // `dot` serves only the error message. A path with no dot, such as "photo", reports an empty
    // extension.
    const std::size_t dot = extensionDot(path);
    const std::string format = formatForExtension(fileExtension(path));
    if (format.empty())
        throw PictureError("unknown file extension: '" + (dot == std::string::npos ? "" : path.substr(dot)) + "'");

    AtomicFile file(path);
    encodePicture(picture, format, quality, file);
    // commit comes after a complete encode, so a throwing encoder never reaches it.
    file.commit();
}

std::vector<std::uint8_t> rawPixelBytes(const Picture& picture) {
    if (picture.mode == PixelMode::Bilevel) {
        // Rows round up to whole bytes. For example, width 10 gives a stride of 2, and pixel 9
        // sets bit 0x40 of byte 1.
        const std::size_t stride = (static_cast<std::size_t>(picture.width) + 7) / 8;
        std::vector<std::uint8_t> out(stride * picture.height, 0);
        for (int y = 0; y < picture.height; ++y) {
            const std::uint8_t* src = picture.row(y);
            std::uint8_t* dst = out.data() + stride * y;
            for (int x = 0; x < picture.width; ++x)
                if (src[x]) dst[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        }
        return out;
    }
    if (picture.mode == PixelMode::I16) {
        std::vector<std::uint8_t> out(picture.data.size());
        for (std::size_t i = 0; i + 1 < picture.data.size(); i += 2) {
            std::uint16_t v;
            // Each sample is read in host order and written low byte first. On a little-endian
            // host this is a plain copy; on a big-endian host it swaps the bytes.
            std::memcpy(&v, &picture.data[i], 2);
            out[i] = static_cast<std::uint8_t>(v & 0xFF);
            out[i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        return out;
    }
    if (picture.mode == PixelMode::I || picture.mode == PixelMode::F) {
        std::vector<std::uint8_t> out(picture.data.size());
        for (std::size_t i = 0; i + 3 < picture.data.size(); i += 4) {
            std::uint32_t v;  // the bits of an int32 or a float alike
            std::memcpy(&v, &picture.data[i], 4);
            for (int b = 0; b < 4; ++b) out[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        return out;
    }
    // Every other mode is already byte-ordered, and is returned as a copy of `data`.
    return picture.data;
}

}  // namespace imaging
