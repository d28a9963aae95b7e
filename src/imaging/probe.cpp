// What a picture's header says: its format and size, read without decoding
// any pixels and, from a file, without reading more than the header needs.
//
// Each reader accepts the headers that its decoder accepts and reads the size
// the decoder would give the picture, so that the size shown for a file is the
// size it converts at: upright, as the orientation tag turns it. The pixels
// are never looked at, so a file cut short after a sound header still has a
// size; the metadata that may follow them is found by the chunks' lengths.
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/byte_source.h"
#include "imaging/codecs.h"
#include "imaging/exif_orientation.h"
#include "imaging/le_bytes.h"
#include "imaging/picture.h"

namespace imaging {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

[[noreturn]] void fail(const char* format, const std::string& why) {
    throw PictureError(std::string(format) + ": " + why);
}

// `count` bytes at `offset`, or the header is cut short.
Bytes need(ByteSource& source, std::uint64_t offset, std::size_t count, const char* format) {
    Bytes bytes = source.bytesAt(offset, count);
    if (bytes.size() < count) fail(format, "header is truncated");
    return bytes;
}

std::uint32_t be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le24(const std::uint8_t* p) { return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16; }

// ---- JPEG --------------------------------------------------------------------------
// Markers are read as libjpeg reads them up to the frame header: bytes before
// a marker's 0xFF are skipped, fill bytes too, and segments are skipped by
// their length.

bool isFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool hasLength(int marker) {
    return marker == 0xC4 || marker == 0xCC || (marker >= 0xDB && marker <= 0xDD) || (marker >= 0xE0 && marker <= 0xEF) ||
           marker == 0xFE;
}

Size probeJpeg(ByteSource& source) {
    // Segments are skipped by their length, but the bytes between them are
    // searched one by one for the next marker: at most this many, so that a
    // file of stray bytes is not read to its end.
    constexpr std::uint64_t kMostStrayBytes = 16u << 20;
    ByteStream in(source, 2);  // after the start marker
    auto byte = [&in]() {
        const int c = in.next();
        if (c < 0) fail("JPEG", "header is truncated");
        return c;
    };
    auto word = [&byte]() {
        const int high = byte();
        return high << 8 | byte();
    };
    std::uint64_t searched = 0;
    auto searchByte = [&byte, &searched]() {
        if (++searched > kMostStrayBytes) fail("JPEG", "no marker found");
        return byte();
    };
    for (;;) {
        int marker;
        do {
            marker = searchByte();
            while (marker != 0xFF) marker = searchByte();
            do marker = searchByte();
            while (marker == 0xFF);
        } while (marker == 0);

        if (isFrameHeader(marker)) {
            const int length = word();
            byte();  // sample precision
            Size size;
            size.height = word();
            size.width = word();
            const int components = byte();
            if (size.width == 0 || size.height == 0 || components == 0) fail("JPEG", "empty picture in the frame header");
            if (length != 8 + 3 * components) fail("JPEG", "frame header has a wrong length");
            for (int i = 0; i < components; ++i) {
                byte();  // component id
                const int sampling = byte();
                byte();  // quantisation table
                if (sampling >> 4 < 1 || sampling >> 4 > 4 || (sampling & 15) < 1 || (sampling & 15) > 4)
                    fail("JPEG", "bogus sampling factors");
            }
            if (components != 1 && components != 3 && components != 4)
                fail("JPEG", "unsupported colour space with " + std::to_string(components) + " components");
            return size;
        }
        if (marker == 0xD8) fail("JPEG", "second start-of-image marker");
        if (marker == 0xD9) fail("JPEG", "no frame header before the end of the picture");
        if (marker == 0xDA) fail("JPEG", "scan before the frame header");
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // restart markers, TEM: no segment
        if (!hasLength(marker)) fail("JPEG", "unknown marker " + std::to_string(marker));
        const int length = word();
        if (length > 2) in.skip(static_cast<std::uint64_t>(length - 2));
    }
}

// ---- PNG ---------------------------------------------------------------------------

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Chunks libpng refuses before the header; unknown ancillary chunks it skips.
bool needsPngHeaderFirst(const std::uint8_t* type) {
    static const char* const known[] = {"bKGD", "cHRM", "eXIf", "gAMA", "hIST", "iCCP", "iTXt", "oFFs", "pCAL",
                                        "pHYs", "sBIT", "sCAL", "sPLT", "sRGB", "tEXt", "tIME", "tRNS", "zTXt"};
    if (type[0] >= 'A' && type[0] <= 'Z') return true;  // critical
    return std::any_of(std::begin(known), std::end(known), [type](const char* k) { return std::memcmp(type, k, 4) == 0; });
}

Size probePng(ByteSource& source) {
    constexpr int kMaxChunksBeforeHeader = 64;
    if (std::memcmp(need(source, 0, 8, "PNG").data(), kPngSignature, 8) != 0) fail("PNG", "not a PNG file");
    std::uint64_t position = 8;
    for (int chunk = 0; chunk < kMaxChunksBeforeHeader; ++chunk) {
        const Bytes head = need(source, position, 8, "PNG");
        const std::uint32_t length = be32(head.data());
        const std::uint8_t* type = head.data() + 4;
        if (length > 0x7FFFFFFFu) fail("PNG", "invalid chunk length");
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                fail("PNG", "invalid chunk type");
        if (std::memcmp(type, "IHDR", 4) != 0) {
            if (needsPngHeaderFirst(type)) fail("PNG", "IHDR missing");
            position += 12 + static_cast<std::uint64_t>(length);
            continue;
        }

        if (length != 13) fail("PNG", "IHDR has a wrong length");
        const Bytes body = need(source, position + 4, 4 + 13 + 4, "PNG");  // type, fields, CRC
        if (crc32(0, body.data(), 17) != be32(body.data() + 17)) fail("PNG", "IHDR: CRC error");
        const std::uint8_t* f = body.data() + 4;
        const Size size{be32(f), be32(f + 4)};
        const unsigned depth = f[8], colour = f[9];
        if (size.width == 0 || size.height == 0 || size.width > 0x7FFFFFFF || size.height > 0x7FFFFFFF)
            fail("PNG", "invalid picture size in IHDR");
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) fail("PNG", "invalid bit depth");
        if (colour == 1 || colour == 5 || colour > 6) fail("PNG", "invalid colour type");
        if ((colour == 3 && depth > 8) || ((colour == 2 || colour == 4 || colour == 6) && depth < 8))
            fail("PNG", "invalid bit depth for the colour type");
        if (f[10] != 0 || f[11] != 0) fail("PNG", "unknown compression or filter method");
        if (f[12] > 1) fail("PNG", "unknown interlace method");
        return size;
    }
    fail("PNG", "IHDR missing");
}

// ---- BMP and the bitmaps in icons ----------------------------------------------------

// A bit-field mask as the decoder takes it: within the pixel, one run of bits.
void checkMask(std::uint32_t mask, int bits) {
    if (mask == 0) return;
    if (bits < 32 && (mask >> bits) != 0) fail("BMP", "bit field mask exceeds the pixel size");
    std::uint64_t m = mask;
    while ((m & 1) == 0) m >>= 1;
    if ((m & (m + 1)) != 0) fail("BMP", "bit field masks must be contiguous");
}

Size probeBitmap(ByteSource& source, std::uint64_t infoPos, bool iconEntry) {
    const std::uint32_t headerSize = le::u32(need(source, infoPos, 4, "BMP").data());
    const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
                         headerSize == 124;
    const bool core = headerSize == 12;
    const bool os2v2 = !windows && !core && headerSize >= 16 && headerSize <= 64;
    if (!core && !windows && !os2v2) fail("BMP", "unsupported header size " + std::to_string(headerSize));
    const Bytes header = need(source, infoPos, headerSize, "BMP");
    const std::uint8_t* h = header.data();

    Size size;
    int bits;
    std::uint32_t compression = 0;
    if (core) {
        size = {le::u16(h + 4), le::u16(h + 6)};
        bits = le::u16(h + 10);
    } else {
        size = {le::i32(h + 4), le::i32(h + 8)};
        bits = le::u16(h + 14);
        if (headerSize >= 20) compression = le::u32(h + 16);
    }
    if (size.height < 0) size.height = -size.height;  // top-down rows
    if (iconEntry) size.height /= 2;                   // colour image plus AND mask
    checkPictureSize(size.width, size.height);

    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        fail("BMP", "unsupported bit depth " + std::to_string(bits));
    if (os2v2 && compression > 2) fail("BMP", "unsupported OS/2 compression " + std::to_string(compression));
    switch (compression) {
        case 0: return size;
        case 1:
            if (bits != 8) fail("BMP", "RLE8 needs 8 bits per pixel");
            return size;
        case 2:
            if (bits != 4) fail("BMP", "RLE4 needs 4 bits per pixel");
            return size;
        case 3:
        case 6: break;
        default: fail("BMP", "unsupported compression " + std::to_string(compression));
    }

    // Bit fields: masks in the header when it has room for them, else after it.
    if (bits != 16 && bits != 24 && bits != 32) fail("BMP", "bit fields need 16, 24 or 32 bits per pixel");
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (headerSize >= 52) {
        for (int i = 0; i < 3; ++i) masks[i] = le::u32(h + 40 + 4 * i);
        if (headerSize >= 56) masks[3] = le::u32(h + 52);
    } else {
        const int count = compression == 6 ? 4 : 3;
        const Bytes after = source.bytesAt(infoPos + headerSize, 4 * count);
        if (after.size() < static_cast<std::size_t>(4 * count)) fail("BMP", "bit field masks are truncated");
        for (int i = 0; i < count; ++i) masks[i] = le::u32(after.data() + 4 * i);
    }
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) return size;  // empty masks mean the standard layout
    for (std::uint32_t mask : masks) checkMask(mask, bits);
    return size;
}

Size probeBmp(ByteSource& source) {
    const Bytes head = source.bytesAt(0, 18);
    if (head.size() < 18 || head[0] != 'B' || head[1] != 'M') fail("BMP", "file is truncated or not a bitmap");
    return probeBitmap(source, 14, false);
}

// ---- WEBP --------------------------------------------------------------------------
// Checked as libwebp checks a file before decoding it: the RIFF header, then
// the canvas of an extended file (an animation's size is its canvas) or the
// size in the bitstream's own header, which a still extended file must match.

constexpr std::uint32_t kMaxChunkPayload = 0xFFFFFFFFu - 8 - 1;

// The frame header of a VP8 or VP8L bitstream starting at `offset`.
Size probeWebpBitstream(ByteSource& source, std::uint64_t offset, bool lossy, std::uint32_t chunkSize) {
    const Bytes p = source.bytesAt(offset, 10);
    if (lossy) {
        if (p.size() < 10) fail("WEBP", "header is truncated");
        const std::uint32_t frameTag = le24(p.data());
        if (p[3] != 0x9D || p[4] != 0x01 || p[5] != 0x2A) fail("WEBP", "wrong VP8 signature");
        if ((frameTag & 1) != 0) fail("WEBP", "first frame is not a key frame");
        if (((frameTag >> 1) & 7) > 3 || ((frameTag >> 4) & 1) == 0 || (frameTag >> 5) >= chunkSize)
            fail("WEBP", "invalid VP8 frame header");
        const Size size{le::u16(p.data() + 6) & 0x3FFF, le::u16(p.data() + 8) & 0x3FFF};
        if (size.width == 0 || size.height == 0) fail("WEBP", "empty picture");
        return size;
    }
    if (p.size() < 5) fail("WEBP", "header is truncated");
    const std::uint32_t bits = le::u32(p.data() + 1);
    if (p[0] != 0x2F || (bits >> 29) != 0) fail("WEBP", "wrong VP8L signature");
    return {static_cast<std::int64_t>(bits & 0x3FFF) + 1, static_cast<std::int64_t>((bits >> 14) & 0x3FFF) + 1};
}

bool isBitstreamChunk(const std::uint8_t* tag, bool& lossy) {
    lossy = std::memcmp(tag, "VP8 ", 4) == 0;
    return lossy || std::memcmp(tag, "VP8L", 4) == 0;
}

Size probeWebp(ByteSource& source) {
    const Bytes head = source.bytesAt(0, 30);  // RIFF header, chunk header, 10 bytes of the chunk
    if (head.size() < 20) fail("WEBP", "header is truncated");
    const std::uint32_t riffSize = le::u32(head.data() + 4);
    if (riffSize < 12 || riffSize > kMaxChunkPayload) fail("WEBP", "invalid RIFF size");
    const std::uint8_t* tag = head.data() + 12;
    const std::uint32_t chunkSize = le::u32(head.data() + 16);
    bool lossy = false;

    if (isBitstreamChunk(tag, lossy)) {
        if (chunkSize > riffSize - 12) fail("WEBP", "chunk size does not fit the RIFF size");
        return probeWebpBitstream(source, 20, lossy, chunkSize);
    }
    if (std::memcmp(tag, "VP8X", 4) != 0) fail("WEBP", "no picture in the first chunk");
    if (chunkSize != 10) fail("WEBP", "invalid extended header");
    if (head.size() < 30) fail("WEBP", "header is truncated");
    const Size canvas{1 + static_cast<std::int64_t>(le24(head.data() + 24)),
                      1 + static_cast<std::int64_t>(le24(head.data() + 27))};
    if (canvas.width * canvas.height >= (std::int64_t{1} << 32)) fail("WEBP", "invalid canvas size");
    constexpr std::uint8_t kAnimationFlag = 0x02;
    if (head[20] & kAnimationFlag) return canvas;

    // A still picture: past the optional chunks (profile, alpha ...) to its bitstream.
    std::uint64_t position = 30;
    std::uint64_t total = 22;  // "WEBP" and the extended header, as the RIFF size counts them
    for (;;) {
        const Bytes chunk = source.bytesAt(position, 8);
        if (chunk.size() < 8) fail("WEBP", "header is truncated");
        const std::uint32_t payload = le::u32(chunk.data() + 4);
        if (payload > kMaxChunkPayload) fail("WEBP", "invalid chunk size");
        const std::uint64_t onDisk = (8 + static_cast<std::uint64_t>(payload) + 1) & ~std::uint64_t{1};
        total += onDisk;
        if (total > riffSize) fail("WEBP", "chunks do not fit the RIFF size");
        if (isBitstreamChunk(chunk.data(), lossy)) {
            if (payload > riffSize - 12) fail("WEBP", "chunk size does not fit the RIFF size");
            const Size picture = probeWebpBitstream(source, position + 8, lossy, payload);
            if (picture.width != canvas.width || picture.height != canvas.height)
                fail("WEBP", "picture size differs from the canvas");
            return canvas;
        }
        position += onDisk;
    }
}

// ---- ICO ---------------------------------------------------------------------------
// The entry the decoder reads: the largest by the directory's sizes, then the
// deepest; its own header (a PNG's IHDR or a bitmap's) gives the size.

unsigned iconEntryDepth(const Bytes& start, std::uint64_t length, unsigned directoryBits) {
    if (directoryBits) return directoryBits;
    if (length >= 8 && std::memcmp(start.data(), kPngSignature, 8) == 0) {
        if (length < 26) return 0;
        static const unsigned channels[] = {1, 0, 3, 1, 2, 0, 4};
        return start[25] < 7 ? start[24] * channels[start[25]] : 0;
    }
    return length >= 16 ? le::u16(start.data() + 14) : 0;
}

Size probeIco(ByteSource& source) {
    constexpr std::uint64_t kDirectoryHeader = 6, kEntrySize = 16;
    const Bytes head = source.bytesAt(0, kDirectoryHeader);
    if (head.size() < kDirectoryHeader) fail("ICO", "file is truncated");
    const unsigned type = le::u16(head.data() + 2);
    const std::uint64_t count = le::u16(head.data() + 4);
    if (le::u16(head.data()) != 0 || (type != 1 && type != 2)) fail("ICO", "not an icon file");
    if (count == 0) fail("ICO", "icon has no entries");
    const std::uint64_t directoryEnd = kDirectoryHeader + count * kEntrySize;
    const Bytes directory = source.bytesAt(0, static_cast<std::size_t>(directoryEnd));
    if (directory.size() < directoryEnd) fail("ICO", "directory is truncated");

    const std::uint64_t size = source.size();
    std::uint64_t bestArea = 0, bestOffset = 0, bestLength = 0;
    unsigned bestDepth = 0;
    bool found = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* e = directory.data() + kDirectoryHeader + i * kEntrySize;
        const std::uint64_t offset = le::u32(e + 12);
        if (offset < directoryEnd || offset >= size) continue;  // points outside the file
        const std::uint64_t length = std::min<std::uint64_t>(le::u32(e + 8), size - offset);
        if (length == 0) continue;
        const std::uint64_t area = static_cast<std::uint64_t>(e[0] ? e[0] : 256) * (e[1] ? e[1] : 256);
        const unsigned directoryBits = le::u16(e + 6);
        const unsigned depth =
            iconEntryDepth(directoryBits ? Bytes() : source.bytesAt(offset, 26), length, directoryBits);
        if (!found || area > bestArea || (area == bestArea && depth > bestDepth)) {
            bestArea = area;
            bestDepth = depth;
            bestOffset = offset;
            bestLength = length;
        }
        found = true;
    }
    if (!found) fail("ICO", "no entry lies inside the file");

    WindowSource entry(source, bestOffset, bestLength);
    const Bytes start = entry.bytesAt(0, 8);
    if (start.size() == 8 && std::memcmp(start.data(), kPngSignature, 8) == 0) return probePng(entry);
    return probeBitmap(entry, 0, true);
}

// ---- TGA ---------------------------------------------------------------------------

constexpr std::size_t kTgaHeader = 18;

// What a TGA header takes with its identification field and colour map.
std::size_t tgaHeaderLength(const Bytes& h) {
    const std::size_t mapBytes = h[1] == 1 ? le::u16(h.data() + 5) * ((h[7] + 7u) / 8) : 0;
    return kTgaHeader + h[0] + mapBytes;
}

Size probeTga(const Bytes& head) {
    // Detection has checked the header against the file's size already.
    if (!codec::looksLikeTga(head.data(), head.size())) fail("TGA", "invalid header");
    return {le::u16(head.data() + 12), le::u16(head.data() + 14)};
}

// ---- TIFF --------------------------------------------------------------------------
// libtiff reads the header and the first directory through the source, opened
// as the decoder opens it so that both accept the same directories; strips
// and tiles are not touched. A directory at the end of a file is sought to.

struct TiffClient {
    ByteSource* source = nullptr;
    std::uint64_t position = 0;
    std::string firstError;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* c = static_cast<TiffClient*>(handle);
    if (count <= 0) return 0;
    try {
        const std::size_t n = c->source->readAt(c->position, static_cast<std::uint8_t*>(buffer),
                                                static_cast<std::size_t>(count));
        c->position += n;
        return static_cast<tmsize_t>(n);
    } catch (const std::exception& e) {  // nothing may leave through libtiff
        if (c->firstError.empty()) c->firstError = e.what();
        return -1;
    }
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* c = static_cast<TiffClient*>(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(c->position);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(c->source->size());
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0 || target > (std::int64_t{1} << 32)) return static_cast<toff_t>(-1);  // as the decoder
    c->position = static_cast<std::uint64_t>(target);
    return static_cast<toff_t>(target);
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffClient*>(handle)->source->size(); }
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

int keepTiffError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* c = static_cast<TiffClient*>(userData);
    if (c->firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        c->firstError = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;
}

int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

Size probeTiff(ByteSource& source) {
    TiffClient client;
    client.source = &source;
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw PictureError("TIFF: out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepTiffError, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropTiffWarning, nullptr);
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFClientOpenExt("probe", "rm", &client, tiffRead, tiffWrite, tiffSeek,
                                                                 tiffClose, tiffSize, tiffMap, tiffUnmap, options.get()),
                                               TIFFClose);
    auto failure = [&client](const char* fallback) {
        return PictureError("cannot read TIFF data: " + (client.firstError.empty() ? fallback : client.firstError));
    };
    if (!tif) throw failure("not a TIFF file");
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        throw failure("picture size missing");
    return {width, height};
}

// ---- all formats -------------------------------------------------------------------

}  // namespace

PictureInfo probePicture(ByteSource& source) {
    // Every format but TGA is known by its first bytes; TGA only by a header
    // whose identification field and colour map fit into the file.
    Bytes head = source.bytesAt(0, kTgaHeader);
    std::string format = detectFormat(head.data(), head.size());
    if (format.empty() && head.size() == kTgaHeader) {
        head = source.bytesAt(0, tgaHeaderLength(head));
        format = detectFormat(head.data(), head.size());
    }

    Size size;
    if (format == "jpeg") size = probeJpeg(source);
    else if (format == "png") size = probePng(source);
    else if (format == "bmp") size = probeBmp(source);
    else if (format == "webp") size = probeWebp(source);
    else if (format == "ico") size = probeIco(source);
    else if (format == "tiff") size = probeTiff(source);
    else if (format == "tga") size = probeTga(head);
    else throw UnidentifiedPictureError("cannot identify image file");
    checkPictureSize(size.width, size.height);  // what the decoders refuse
    // The size the picture is read at: upright, as its orientation tag turns it.
    if (orientationSwapsSides(readOrientation(source, format))) std::swap(size.width, size.height);
    return {format, static_cast<int>(size.width), static_cast<int>(size.height)};
}

PictureInfo probePicture(const std::uint8_t* bytes, std::size_t size) {
    MemorySource source(bytes, size);
    return probePicture(source);
}

PictureInfo probePictureFile(const std::string& path) {
    FileSource source(path);
    try {
        return probePicture(source);
    } catch (const UnidentifiedPictureError&) {
        throw UnidentifiedPictureError("cannot identify image file '" + path + "'");
    }
}

}  // namespace imaging
