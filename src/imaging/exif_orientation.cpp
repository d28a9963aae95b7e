// The orientation tag, read from the container's own structure: JPEG
// segments, PNG and RIFF chunks and TIFF directories are walked by their
// lengths, each walk bounded in steps and bytes, and only the metadata block
// is read, so that the header probe can use it on a file as cheaply as the
// decoder on bytes in memory, and both read the same value.
#include "imaging/exif_orientation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/byte_source.h"
#include "imaging/cpu_count.h"
#include "imaging/key_mask.h"
#include "imaging/large_buffer.h"
#include "imaging/run_tasks.h"

namespace imaging {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kAsStored = 1;
constexpr std::uint64_t kOrientationTag = 274;

// Bounds on what a walk may cost. Real files have a few dozen JPEG segments
// before the scan, a few hundred thousand PNG or RIFF chunks at the most (a
// 1 GiB PNG in 8 KiB IDAT chunks has 131072); a directory of a TIFF file has
// a few dozen entries (libtiff refuses more than 4096).
constexpr int kMostJpegSegments = 4096;
constexpr std::uint64_t kMostStrayJpegBytes = 16u << 20;
constexpr int kMostChunks = 1 << 20;
constexpr std::uint64_t kMostDirectoryEntries = 65535;
constexpr std::uint32_t kMostPngExifBytes = 16u << 20;  // read whole for its checksum

const std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

std::uint64_t unsignedAt(const std::uint8_t* p, int bytes, bool little) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * (little ? i : bytes - 1 - i));
    return v;
}

std::uint32_t be32(const std::uint8_t* p) { return static_cast<std::uint32_t>(unsignedAt(p, 4, false)); }
std::uint32_t le32(const std::uint8_t* p) { return static_cast<std::uint32_t>(unsignedAt(p, 4, true)); }

// Bytes of one value of the integer types (BYTE, SHORT, LONG, their signed
// forms, LONG8 and SLONG8); 0 for any other type. A negative value of a
// signed type reads as a large one, outside 1-8.
int integerBytes(std::uint64_t type) {
    switch (type) {
        case 1:
        case 6: return 1;
        case 3:
        case 8: return 2;
        case 4:
        case 9: return 4;
        case 16:
        case 17: return 8;
        default: return 0;
    }
}

// The orientation in the first directory of a TIFF structure (a TIFF file,
// or the block an EXIF container holds), whose offsets count from the
// block's start. Only that directory is read: the next one describes a
// thumbnail, so chains of directories are never followed.
int orientationInTiff(ByteSource& block) {
    const Bytes head = block.bytesAt(0, 16);
    if (head.size() < 8) return kAsStored;
    bool little;
    if (head[0] == 'I' && head[1] == 'I')
        little = true;
    else if (head[0] == 'M' && head[1] == 'M')
        little = false;
    else
        return kAsStored;
    const auto get = [little](const std::uint8_t* p, int bytes) { return unsignedAt(p, bytes, little); };
    bool big = false;  // BigTIFF: 8-byte offsets and counts
    const std::uint64_t version = get(head.data() + 2, 2);
    if (version == 43) {
        if (head.size() < 16 || get(head.data() + 4, 2) != 8 || get(head.data() + 6, 2) != 0) return kAsStored;
        big = true;
    } else if (version != 42) {
        return kAsStored;
    }
    const int offsetBytes = big ? 8 : 4;
    const int countBytes = big ? 8 : 2;
    const std::uint64_t entryBytes = big ? 20 : 12;
    const std::uint64_t headerBytes = big ? 16 : 8;
    const std::uint64_t directory = get(head.data() + (big ? 8 : 4), offsetBytes);
    const std::uint64_t size = block.size();
    if (directory < headerBytes || directory > size || size - directory < static_cast<std::uint64_t>(countBytes))
        return kAsStored;
    const Bytes countField = block.bytesAt(directory, countBytes);
    if (countField.size() < static_cast<std::size_t>(countBytes)) return kAsStored;
    const std::uint64_t count = get(countField.data(), countBytes);
    // A directory that claims more entries than the block holds is damaged
    // as a whole, whatever its first entries say.
    if (count == 0 || count > kMostDirectoryEntries || count > (size - directory - countBytes) / entryBytes)
        return kAsStored;
    const Bytes entries = block.bytesAt(directory + countBytes, static_cast<std::size_t>(count * entryBytes));
    if (entries.size() < count * entryBytes) return kAsStored;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + i * entryBytes;
        if (get(entry, 2) != kOrientationTag) continue;
        // One integer, held in the entry itself; the first such entry counts.
        const int valueBytes = integerBytes(get(entry + 2, 2));
        if (valueBytes == 0 || valueBytes > offsetBytes || get(entry + 4, offsetBytes) != 1) return kAsStored;
        const std::uint64_t value = get(entry + 4 + offsetBytes, valueBytes);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : kAsStored;
    }
    return kAsStored;
}

// An EXIF block as PNG and WEBP hold it: the TIFF structure, which some
// writers lead with the JPEG segment's "Exif" header.
int orientationInExif(ByteSource& block) {
    const Bytes lead = block.bytesAt(0, sizeof kExifHeader);
    if (lead.size() == sizeof kExifHeader && std::memcmp(lead.data(), kExifHeader, sizeof kExifHeader) == 0) {
        WindowSource tiff(block, sizeof kExifHeader, block.size() - sizeof kExifHeader);
        return orientationInTiff(tiff);
    }
    return orientationInTiff(block);
}

// The first APP1 segment that holds EXIF, before the first scan. Bytes
// before a marker are skipped as libjpeg skips them, segments by their
// lengths.
int orientationInJpeg(ByteSource& source) {
    ByteStream in(source, 2);  // after the start marker
    std::uint64_t stray = 0;
    for (int segment = 0; segment < kMostJpegSegments; ++segment) {
        int marker = in.next();
        while (marker != 0xFF) {
            if (marker < 0 || ++stray > kMostStrayJpegBytes) return kAsStored;
            marker = in.next();
        }
        do {  // fill bytes
            marker = in.next();
            if (marker < 0) return kAsStored;
        } while (marker == 0xFF && ++stray <= kMostStrayJpegBytes);
        if (marker == 0xFF) return kAsStored;
        if (marker == 0) continue;  // a stuffed zero, no marker
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return kAsStored;  // the metadata ends at the scan
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;       // no length, no content
        const int high = in.next();
        const int low = in.next();
        if (low < 0) return kAsStored;
        const std::uint64_t length = static_cast<std::uint64_t>(high << 8 | low);
        const std::uint64_t payload = in.position();
        if (length < 2 || payload + length - 2 > source.size()) return kAsStored;
        if (marker == 0xE1 && length - 2 >= sizeof kExifHeader) {
            const Bytes lead = source.bytesAt(payload, sizeof kExifHeader);
            if (std::memcmp(lead.data(), kExifHeader, sizeof kExifHeader) == 0) {
                WindowSource tiff(source, payload + sizeof kExifHeader, length - 2 - sizeof kExifHeader);
                return orientationInTiff(tiff);
            }
        }
        in.seek(payload + length - 2);
    }
    return kAsStored;
}

// The first eXIf chunk before the end, wherever it lies: files in the wild
// have it after the pixel data too. Chunks are passed by their lengths; the
// pixel data is never read. A chunk whose checksum fails is dropped, as
// libpng drops it.
int orientationInPng(ByteSource& source) {
    const std::uint64_t size = source.size();
    ByteStream in(source, 8);  // after the signature
    std::uint64_t position = 8;
    for (int chunk = 0; chunk < kMostChunks && position < size; ++chunk) {
        std::uint8_t head[8];
        in.seek(position);
        if (!in.read(head, sizeof head)) return kAsStored;
        const std::uint32_t length = be32(head);
        const std::uint8_t* type = head + 4;
        // libpng refuses a chunk type of other bytes than letters.
        const bool letters = std::all_of(type, type + 4, [](std::uint8_t c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (length > 0x7FFFFFFFu || !letters || std::memcmp(type, "IEND", 4) == 0) return kAsStored;
        if (std::memcmp(type, "eXIf", 4) == 0) {
            if (length > kMostPngExifBytes || size - position < 12 + std::uint64_t{length}) return kAsStored;
            const Bytes body = source.bytesAt(position + 4, length + 8);  // type, data, checksum
            if (body.size() < length + 8u ||
                crc32(0, body.data(), static_cast<uInt>(length + 4)) != be32(body.data() + 4 + length))
                return kAsStored;
            MemorySource exif(body.data() + 4, length);
            return orientationInExif(exif);
        }
        position += 12 + std::uint64_t{length};
    }
    return kAsStored;
}

// An extended file's first EXIF chunk, which counts only where the extended
// header announces it (as libwebp's demuxer reads it). The chunk usually
// follows the image data; chunks are passed by their lengths.
int orientationInWebp(ByteSource& source) {
    constexpr std::uint8_t kExifFlag = 0x08;
    const Bytes head = source.bytesAt(0, 30);
    if (head.size() < 30 || std::memcmp(head.data() + 12, "VP8X", 4) != 0 || le32(head.data() + 16) < 10 ||
        !(head[20] & kExifFlag))
        return kAsStored;
    const std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t{le32(head.data() + 4)}, source.size());
    ByteStream in(source, 12);
    std::uint64_t position = 12;  // after "RIFF", its size and "WEBP"
    for (int chunk = 0; chunk < kMostChunks && position + 8 <= end; ++chunk) {
        std::uint8_t header[8];
        in.seek(position);
        if (!in.read(header, sizeof header)) return kAsStored;
        const std::uint64_t payload = le32(header + 4);
        if (std::memcmp(header, "EXIF", 4) == 0) {
            if (end - position - 8 < payload) return kAsStored;
            WindowSource exif(source, position + 8, payload);
            return orientationInExif(exif);
        }
        position += 8 + payload + (payload & 1);
    }
    return kAsStored;
}

// ---- turning the pixels -------------------------------------------------------------

// task(begin, end) over bands of `rows`, on threads of their own when the
// picture is large enough for that to pay: a turn is one pass over memory.
template <typename Task>
void inBands(std::size_t rows, std::size_t bytes, const Task& task) {
    constexpr std::size_t kBytesPerBand = std::size_t{4} << 20;
    const std::size_t wanted = std::min({static_cast<std::size_t>(availableCores()), std::size_t{8},
                                         bytes / kBytesPerBand + 1, rows});
    const int bands = static_cast<int>(std::max<std::size_t>(wanted, 1));
    runTasks(bands, [&](int b) { task(rows * b / bands, rows * (b + 1) / bands); });
}

template <std::size_t N>
inline void swapPixels(std::uint8_t* a, std::uint8_t* b) {
    std::uint8_t t[N];
    std::memcpy(t, a, N);
    std::memcpy(a, b, N);
    std::memcpy(b, t, N);
}

// Pixel i of row `a` trades places with pixel n-1-i of row `b`; with a and b
// the same row, that row is reversed.
template <std::size_t N>
void swapReversed(std::uint8_t* a, std::uint8_t* b, std::size_t n) {
    std::uint8_t* last = b + (n - 1) * N;
    const std::size_t count = a == b ? n / 2 : n;
    for (std::size_t i = 0; i < count; ++i, a += N, last -= N) swapPixels<N>(a, last);
}

// Orientations 5-8: out rows [firstY, endY) of a picture `height` pixels wide
// and `width` high. Out row y takes source column y (or width-1-y), read top
// down (or bottom up); small square tiles keep the source rows they read in
// the cache.
template <std::size_t N>
void turnQuarter(const std::uint8_t* in, int width, int height, int orientation, std::uint8_t* out, int firstY,
                 int endY) {
    constexpr int kTile = 64;
    const bool columnsFromRight = orientation == 7 || orientation == 8;
    const bool rowsFromBottom = orientation == 6 || orientation == 7;
    const auto inRow = static_cast<std::ptrdiff_t>(width) * static_cast<std::ptrdiff_t>(N);
    const std::ptrdiff_t step = rowsFromBottom ? -inRow : inRow;
    for (int tileY = firstY; tileY < endY; tileY += kTile) {
        const int tileEndY = std::min(tileY + kTile, endY);
        for (int tileX = 0; tileX < height; tileX += kTile) {
            const int tileEndX = std::min(tileX + kTile, height);
            const int firstRow = rowsFromBottom ? height - 1 - tileX : tileX;
            for (int y = tileY; y < tileEndY; ++y) {
                const int column = columnsFromRight ? width - 1 - y : y;
                const std::uint8_t* s = in + firstRow * inRow + static_cast<std::ptrdiff_t>(column) * N;
                std::uint8_t* d = out + (static_cast<std::size_t>(y) * height + tileX) * N;
                for (int x = tileX; x < tileEndX; ++x, s += step, d += N) std::memcpy(d, s, N);
            }
        }
    }
}

template <std::size_t N>
void turn(Picture& picture, int orientation) {
    const std::size_t rowBytes = picture.rowBytes();
    const auto width = static_cast<std::size_t>(picture.width);
    const auto height = static_cast<std::size_t>(picture.height);
    const std::size_t bytes = picture.data.size();
    std::uint8_t* data = picture.data.data();
    const auto row = [data, rowBytes](std::size_t y) { return data + y * rowBytes; };
    switch (orientation) {
        case 2:
            inBands(height, bytes, [&](std::size_t begin, std::size_t end) {
                for (std::size_t y = begin; y < end; ++y) swapReversed<N>(row(y), row(y), width);
            });
            return;
        case 3:  // rows trade places with their mirror rows, each reversed
            inBands(height / 2, bytes, [&](std::size_t begin, std::size_t end) {
                for (std::size_t y = begin; y < end; ++y) swapReversed<N>(row(y), row(height - 1 - y), width);
            });
            if (height % 2) swapReversed<N>(row(height / 2), row(height / 2), width);
            return;
        case 4:
            inBands(height / 2, bytes, [&](std::size_t begin, std::size_t end) {
                for (std::size_t y = begin; y < end; ++y) std::swap_ranges(row(y), row(y) + rowBytes, row(height - 1 - y));
            });
            return;
        default: {
            // A second buffer: a quarter turn in place would follow cycles
            // through the whole picture, a random read and write a pixel,
            // many times the cost of this copy.
            std::vector<std::uint8_t> turned;
            assignZeroed(turned, bytes);
            inBands(width, bytes, [&](std::size_t begin, std::size_t end) {
                turnQuarter<N>(data, picture.width, picture.height, orientation, turned.data(), static_cast<int>(begin),
                               static_cast<int>(end));
            });
            picture.data = std::move(turned);
            std::swap(picture.width, picture.height);
        }
    }
}

}  // namespace

int readOrientation(ByteSource& source, const std::string& format) {
    if (format == "jpeg") return orientationInJpeg(source);
    if (format == "tiff") return orientationInTiff(source);
    if (format == "png") return orientationInPng(source);
    if (format == "webp") return orientationInWebp(source);
    return kAsStored;
}

void turnUpright(Picture& picture, int orientation) {
    if (orientation < 2 || orientation > 8) return;
    if (picture.width <= 0 || picture.height <= 0 || picture.data.size() != picture.rowBytes() * picture.height)
        throw PictureError("picture has no valid pixel data");
    const bool keyMasked = hasKeyMask(picture);
    const int width = picture.width, height = picture.height;
    switch (bytesPerPixel(picture.mode)) {
        case 1: turn<1>(picture, orientation); break;
        case 2: turn<2>(picture, orientation); break;
        case 3: turn<3>(picture, orientation); break;
        default: turn<4>(picture, orientation); break;
    }
    if (keyMasked) {  // the key's own pixels turn with the picture
        Picture levels = keyMaskLevels(picture.keyMask, width, height);
        turnUpright(levels, orientation);
        picture.keyMask = keyMaskOfLevels(levels);
    }
}

}  // namespace imaging
