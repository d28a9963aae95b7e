// Windows icons: a directory of entries, each a PNG or a headerless bitmap.
//
// Reading picks the largest entry (area, then bit depth). Writing stores the
// standard sizes that fit into the picture, each the picture scaled to fit
// that square with its aspect ratio kept, as PNG in the picture's own mode; a
// picture smaller than the smallest size gets one entry of its own size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "imaging/codecs.h"
#include "imaging/le_bytes.h"
#include "imaging/wide_grey.h"

namespace imaging::codec {

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;
constexpr int kLargestSide = 256;
constexpr int kStandardSizes[] = {16, 24, 32, 48, 64, 128, 256};
const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void fail(const std::string& why) { throw PictureError("ICO: " + why); }

bool isPng(const std::uint8_t* p, std::size_t n) { return n >= 8 && std::memcmp(p, kPngSignature, 8) == 0; }

// Bits per pixel of an entry: the directory's word, else what its data declares.
unsigned entryDepth(const std::uint8_t* p, std::size_t n, unsigned directoryBits) {
    if (directoryBits) return directoryBits;
    if (isPng(p, n)) {
        if (n < 26) return 0;
        static const unsigned channels[] = {1, 0, 3, 1, 2, 0, 4};
        return p[25] < 7 ? p[24] * channels[p[25]] : 0;
    }
    return n >= 16 ? le::u16(p + 14) : 0;
}

struct Entry {
    std::uint64_t area = 0;
    unsigned depth = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The picture scaled to fit a box x box square, aspect ratio kept.
Picture fitInto(const Picture& picture, int box) {
    int w = box;
    int h = box;
    if (picture.width >= picture.height)
        h = std::max(1, static_cast<int>(std::lround(static_cast<double>(picture.height) * box / picture.width)));
    else
        w = std::max(1, static_cast<int>(std::lround(static_cast<double>(picture.width) * box / picture.height)));
    if (w == picture.width && h == picture.height) return picture;
    return resizeLanczos(picture, w, h);
}

}  // namespace

Picture decodeIco(const std::uint8_t* data, std::size_t size) {
    if (size < kDirectoryHeader) fail("file is truncated");
    const unsigned type = le::u16(data + 2);
    const std::size_t count = le::u16(data + 4);
    if (le::u16(data) != 0 || (type != 1 && type != 2)) fail("not an icon file");
    if (count == 0) fail("icon has no entries");
    const std::size_t directoryEnd = kDirectoryHeader + count * kEntrySize;
    if (size < directoryEnd) fail("directory is truncated");

    Entry best;
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + kDirectoryHeader + i * kEntrySize;
        const std::size_t offset = le::u32(e + 12);
        if (offset < directoryEnd || offset >= size) continue;  // points outside the file
        Entry entry;
        entry.offset = offset;
        entry.length = std::min<std::size_t>(le::u32(e + 8), size - offset);
        if (entry.length == 0) continue;
        entry.area = static_cast<std::uint64_t>(e[0] ? e[0] : 256) * (e[1] ? e[1] : 256);
        entry.depth = entryDepth(data + offset, entry.length, le::u16(e + 6));
        if (!found || entry.area > best.area || (entry.area == best.area && entry.depth > best.depth)) best = entry;
        found = true;
    }
    if (!found) fail("no entry lies inside the file");

    const std::uint8_t* p = data + best.offset;
    if (isPng(p, best.length)) {
        // The common imaging library keeps no colour key of an icon's PNG
        // entry, so an icon converts without it there and here alike.
        Picture picture = decodePng(p, best.length);
        picture.colourKey.clear();
        picture.keyMask.clear();
        return picture;
    }
    return decodeDib(p, best.length, true);
}

void encodeIco(const Picture& picture, ByteSink& sink) {
    std::vector<Picture> frames;
    for (int s : kStandardSizes)
        if (s <= picture.width && s <= picture.height) frames.push_back(fitInto(picture, s));
    if (frames.empty())
        frames.push_back(std::max(picture.width, picture.height) > kLargestSide ? fitInto(picture, kLargestSide)
                                                                                 : picture);

    std::vector<Bytes> images;
    for (const Picture& f : frames) {
        MemorySink png;
        // Resized at full depth first, then clipped to the 16 bits PNG stores.
        encodePng(f.mode == PixelMode::I ? narrowedToI16(f) : f, png);
        images.push_back(std::move(png.bytes));
    }

    Bytes out;
    le::put16(out, 0);
    le::put16(out, 1);  // icon
    le::put16(out, static_cast<unsigned>(frames.size()));
    std::size_t offset = kDirectoryHeader + frames.size() * kEntrySize;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        le::put8(out, frames[i].width >= kLargestSide ? 0 : frames[i].width);  // 0 means 256
        le::put8(out, frames[i].height >= kLargestSide ? 0 : frames[i].height);
        le::put8(out, 0);   // colour count: none (not a palette entry of under 256 colours)
        le::put8(out, 0);
        le::put16(out, 1);  // planes
        le::put16(out, 32); // bits per pixel, as for PNG entries
        le::put32(out, static_cast<std::uint32_t>(images[i].size()));
        le::put32(out, static_cast<std::uint32_t>(offset));
        offset += images[i].size();
    }
    for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
    sink.write(out);
}

}  // namespace imaging::codec
