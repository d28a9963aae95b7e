// Truevision TGA.
//
// Reading: colour-mapped (1, 9) → P (a 32-bit map gives per-index alpha),
// true colour (2, 10) 15/16/24 bit → RGB and 32 bit → RGBA, grey (3, 11)
// 8 bit → L, 16 bit → LA, 1 bit → "1". A fourth byte that the descriptor
// declares as no alpha and that is zero everywhere is padding, not alpha.
// Writing: uncompressed, bottom-left origin; "1" as 8-bit grey, L (type 3),
// LA (type 3, 16 bit), P (type 1, 24 or 32-bit map), RGB (24 bit), RGBA (32 bit).
#include <algorithm>
#include <cstring>
#include <string>

#include "imaging/codecs.h"
#include "imaging/le_bytes.h"

namespace imaging::codec {

namespace {

// The fixed header's size; the optional id field, the colour map and the pixel data follow it in
// that order.
constexpr std::size_t kHeaderSize = 18;
// Descriptor bits 4 and 5: pixels stored right to left within a row, and rows stored top to
// bottom; with both clear the first stored pixel is the bottom-left one.
constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint8_t kTopDown = 0x20;

[[noreturn]] void fail(const std::string& why) { throw PictureError("TGA: " + why); }

struct TgaHeader {
    unsigned idLength;
    unsigned mapType;
    unsigned imageType;
    unsigned mapFirst;
    unsigned mapLength;
    unsigned mapDepth;
    unsigned width;
    unsigned height;
    unsigned depth;
    unsigned descriptor;

    // Multi-byte fields are little-endian; bytes 8 to 11 (the picture's origin) are not read.
    explicit TgaHeader(const std::uint8_t* p)
        : idLength(p[0]), mapType(p[1]), imageType(p[2]), mapFirst(le::u16(p + 3)), mapLength(le::u16(p + 5)),
          mapDepth(p[7]), width(le::u16(p + 12)), height(le::u16(p + 14)), depth(p[16]), descriptor(p[17]) {}

    // Bit 3 of the type marks RLE, so 9, 10 and 11 give 1, 2 and 3 here.
    unsigned kind() const { return imageType & 7; }  // 1 mapped, 2 true colour, 3 grey
    bool rle() const { return (imageType & 8) != 0; }
    unsigned alphaBits() const { return descriptor & 0x0F; }
    std::size_t mapEntryBytes() const { return (mapDepth + 7) / 8; }
    // With no map declared, a depth in the header is ignored and nothing is skipped before the
    // pixels.
    std::size_t mapBytes() const { return mapType == 1 ? mapLength * mapEntryBytes() : 0; }
};

bool isMapDepth(unsigned d) { return d == 15 || d == 16 || d == 24 || d == 32; }

// Why the header cannot be a TGA picture, or nullptr when it is plausible.
const char* headerProblem(const TgaHeader& h, std::size_t size) {
    if (h.mapType > 1) return "unknown colour map type";
    switch (h.imageType) {
        case 1: case 2: case 3: case 9: case 10: case 11: break;
        default: return "unsupported image type";
    }
    bool depthOk = false;
    switch (h.kind()) {
        case 1: depthOk = h.depth == 8; break;
        case 2: depthOk = h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32; break;
        // One-bit grey is accepted only uncompressed, so the packed-bit path in decodeTga never
        // meets RLE data.
        case 3: depthOk = h.depth == 8 || h.depth == 16 || (h.depth == 1 && !h.rle()); break;
    }
    if (!depthOk) return "unsupported pixel depth for the image type";
    if (h.kind() == 1 && h.mapType != 1) return "colour-mapped picture without a colour map";
    if (h.mapType == 1 && (!isMapDepth(h.mapDepth) || h.mapLength == 0)) return "invalid colour map";
    if (h.mapType == 0 && h.mapDepth != 0 && !isMapDepth(h.mapDepth)) return "invalid colour map depth";
    if ((h.descriptor & 0xC0) != 0) return "interleaved pictures are not supported";
    if (h.width == 0 || h.height == 0) return "invalid picture size";
    // Only the header, id field and colour map are checked here; pixel data is checked by
    // decodeTga once its size is known.
    if (size < kHeaderSize + h.idLength + h.mapBytes()) return "file is truncated";
    return nullptr;
}

// 5-bit channel to 8 bits.
std::uint8_t expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

// Colour-map entry as R, G, B, A.
void mapEntry(const std::uint8_t* p, unsigned depth, std::uint8_t* rgba) {
    // Depths 15 and 16 are read as one 16-bit word with red in bits 10 to 14 and bit 15 ignored;
    // expand5 copies the top bits into the low ones, so 31 gives 255 and 16 gives 132.
    if (depth <= 16) {
        const unsigned v = le::u16(p);
        rgba[0] = expand5((v >> 10) & 31);
        rgba[1] = expand5((v >> 5) & 31);
        rgba[2] = expand5(v & 31);
        rgba[3] = 255;
    } else {
        // 24 and 32-bit entries are stored blue first.
        rgba[0] = p[2];
        rgba[1] = p[1];
        rgba[2] = p[0];
        rgba[3] = depth == 32 ? p[3] : 255;
    }
}

// Run-length packets of whole pixels; runs may cross row ends.
std::vector<std::uint8_t> unpackRle(const std::uint8_t* src, std::size_t avail, std::size_t pixels, std::size_t bpp) {
    std::vector<std::uint8_t> out(pixels * bpp);
    std::size_t done = 0;
    std::size_t i = 0;
    while (done < pixels) {
        if (i >= avail) fail("RLE data is truncated");
        const unsigned header = src[i++];
        // A run is clipped to the pixels still missing, so a packet that runs past the picture's
        // end is cut rather than overflowing out.
        const std::size_t count = std::min<std::size_t>((header & 0x7F) + 1, pixels - done);
        if (header & 0x80) {
            if (avail - i < bpp) fail("RLE data is truncated");
            for (std::size_t k = 0; k < count; ++k) std::memcpy(&out[(done + k) * bpp], src + i, bpp);
            i += bpp;
        } else {
            const std::size_t bytes = ((header & 0x7F) + 1) * bpp;
            if (avail - i < count * bpp) fail("RLE data is truncated");
            std::memcpy(&out[done * bpp], src + i, count * bpp);
            // A raw packet clipped at the picture's end still skips its whole length, or whatever
            // is left of the data.
            i += std::min(bytes, avail - i);
        }
        done += count;
    }
    return out;
}

}  // namespace

// Accepts a header only if it passes every check that decodeTga makes before reading pixels.
bool looksLikeTga(const std::uint8_t* data, std::size_t size) {
    return size >= kHeaderSize && headerProblem(TgaHeader(data), size) == nullptr;
}

Picture decodeTga(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) fail("file is truncated");
    const TgaHeader h(data);
    if (const char* problem = headerProblem(h, size)) fail(problem);
    checkPictureSize(h.width, h.height);

    // The map starts right after the id field; it is read only for colour-mapped output.
    const std::uint8_t* map = data + kHeaderSize + h.idLength;
    const std::size_t pixelPos = kHeaderSize + h.idLength + h.mapBytes();
    const std::uint8_t* src = data + pixelPos;
    const std::size_t avail = size - pixelPos;
    const std::size_t width = h.width;
    const std::size_t height = h.height;
    const std::size_t pixels = width * height;

    if (h.depth == 1) {  // packed bits, rows start on a byte
        const std::size_t stride = (width + 7) / 8;
        if (avail < stride * height) fail("pixel data is truncated");
        Picture pic(static_cast<int>(width), static_cast<int>(height), PixelMode::Bilevel);
        for (std::size_t r = 0; r < height; ++r) {
            const std::uint8_t* s = src + r * stride;
            // Unless the top-down bit is set, file row 0 is the picture's bottom row.
            std::uint8_t* d = pic.row(static_cast<int>((h.descriptor & kTopDown) ? r : height - 1 - r));
            for (std::size_t fx = 0; fx < width; ++fx) {
                const std::size_t x = (h.descriptor & kRightToLeft) ? width - 1 - fx : fx;
                // Bits are read most significant first; the right-to-left flag mirrors only where
                // the pixel lands.
                d[x] = ((s[fx >> 3] >> (7 - (fx & 7))) & 1) ? 255 : 0;
            }
        }
        return pic;
    }

    const std::size_t bpp = (h.depth + 7) / 8;
    std::vector<std::uint8_t> unpacked;
    const std::uint8_t* raw = src;
    if (h.rle()) {
        // A packet covers at most 128 pixels: too little data is refused before allocating.
        if (avail < (pixels + 127) / 128 * (1 + bpp)) fail("RLE data is truncated");
        unpacked = unpackRle(src, avail, pixels, bpp);
        raw = unpacked.data();
    } else if (avail < pixels * bpp) {
        fail("pixel data is truncated");
    }

    PixelMode mode = PixelMode::L;
    if (h.kind() == 1) mode = PixelMode::P;
    else if (h.kind() == 2) mode = h.depth == 32 ? PixelMode::RGBA : PixelMode::RGB;
    else if (h.depth == 16) mode = PixelMode::LA;

    // The fourth byte counts as alpha unless the descriptor says none and it is all zero.
    auto alphaUnused = [&](const std::uint8_t* p, std::size_t count, std::size_t step) {
        if (h.alphaBits() != 0) return false;
        for (std::size_t k = 0; k < count; ++k)
            if (p[k * step + 3] != 0) return false;
        return true;
    };
    // When the fourth byte is dropped, the rows are converted by the 24-bit branch below, which
    // steps 4 bytes in the source and 3 in the picture.
    if (mode == PixelMode::RGBA && alphaUnused(raw, pixels, 4)) mode = PixelMode::RGB;

    Picture pic(static_cast<int>(width), static_cast<int>(height), mode);
    const bool rightToLeft = (h.descriptor & kRightToLeft) != 0;
    const std::size_t rowBytes = pic.rowBytes();
    for (std::size_t r = 0; r < height; ++r) {
        const std::uint8_t* s = raw + r * width * bpp;
        std::uint8_t* row = pic.row(static_cast<int>((h.descriptor & kTopDown) ? r : height - 1 - r));
        // Stored right to left: filled from the row's end backwards.
        const std::ptrdiff_t step = rightToLeft ? -static_cast<std::ptrdiff_t>(bytesPerPixel(mode)) : bytesPerPixel(mode);
        // Right to left, d starts at the last pixel and step is negative; for 3 pixels of 2 bytes,
        // rowBytes is 6 and d starts at row + 4.
        std::uint8_t* d = rightToLeft ? row + rowBytes + step : row;
        // These modes store their bytes in picture order, so a row is copied whole, reversed
        // bytewise for 1-byte pixels, or reversed pixel by pixel for 2-byte grey and alpha.
        if (h.kind() != 2) {  // grey, grey+alpha, or map index: the bytes as stored
            if (!rightToLeft) {
                std::memcpy(row, s, rowBytes);
            } else if (bpp == 1) {
                std::reverse_copy(s, s + width, row);
            } else {
                for (std::size_t x = 0; x < width; ++x, s += 2, d += step) {
                    d[0] = s[0];
                    d[1] = s[1];
                }
            }
        } else if (bpp == 2) {
            // Same 5-5-5 layout as a 16-bit map entry.
            for (std::size_t x = 0; x < width; ++x, s += 2, d += step) {
                const unsigned v = le::u16(s);
                d[0] = expand5((v >> 10) & 31);
                d[1] = expand5((v >> 5) & 31);
                d[2] = expand5(v & 31);
            }
        } else if (mode == PixelMode::RGBA) {
            for (std::size_t x = 0; x < width; ++x, s += 4, d += step) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = s[3];
            }
        } else {  // 24 bits, or 32 with the fourth byte unused
            for (std::size_t x = 0; x < width; ++x, s += bpp, d += step) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    }

    if (mode == PixelMode::P) {
        // The palette covers the highest index used and the map's declared range capped at 256;
        // with mapFirst 2, mapLength 10 and highest index 5, it has 12 entries, 2 to 11 come from
        // the file and 0 and 1 stay black.
        const std::size_t used = static_cast<std::size_t>(*std::max_element(pic.data.begin(), pic.data.end())) + 1;
        const std::size_t entries = std::max<std::size_t>(used, std::min<std::size_t>(256, h.mapFirst + h.mapLength));
        pic.palette.assign(entries * 3, 0);
        std::vector<std::uint8_t> alpha(entries, 255);
        // A map starting at or past the last entry contributes nothing.
        const std::size_t stored = h.mapFirst < entries ? std::min<std::size_t>(h.mapLength, entries - h.mapFirst) : 0;
        for (std::size_t k = 0; k < stored; ++k) {
            std::uint8_t rgba[4];
            mapEntry(map + k * h.mapEntryBytes(), h.mapDepth, rgba);
            std::copy(rgba, rgba + 3, &pic.palette[(h.mapFirst + k) * 3]);
            alpha[h.mapFirst + k] = rgba[3];
        }
        // Map alpha is kept only from 32-bit maps whose fourth bytes are not all zero under a
        // no-alpha descriptor, and only if some entry is not opaque.
        const bool mapAlpha = h.mapDepth == 32 && !alphaUnused(map, stored, 4);
        if (mapAlpha && std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 255; }))
            pic.paletteAlpha = std::move(alpha);
    }
    return pic;
}

void encodeTga(const Picture& picture, ByteSink& sink) {
    // Width and height are 16-bit header fields.
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) throw PictureError("picture is too large for TGA");
    unsigned imageType = 3;
    unsigned depth = 8;
    unsigned alphaBits = 0;
    std::vector<std::uint8_t> map;  // stored colour map, BGR or BGRA
    unsigned mapEntries = 0;
    unsigned mapDepth = 0;
    switch (picture.mode) {
        case PixelMode::Bilevel:
        // Bilevel is written as 8-bit grey, each pixel becoming 0 or 255 in the row loop.
        case PixelMode::L: break;
        case PixelMode::LA:
            depth = 16;
            alphaBits = 8;
            break;
        case PixelMode::P: {
            imageType = 1;
            // The map must reach the highest index used; an empty picture still gets one entry.
            const std::size_t used =
                picture.data.empty() ? 1 : *std::max_element(picture.data.begin(), picture.data.end()) + 1u;
            // Palette entries beyond those stored are written black, and missing alpha as 255.
            mapEntries = static_cast<unsigned>(std::max(used, std::min<std::size_t>(picture.palette.size() / 3, 256)));
            const bool withAlpha = picture.hasAlpha();
            mapDepth = withAlpha ? 32 : 24;
            if (withAlpha) alphaBits = 8;
            for (unsigned i = 0; i < mapEntries; ++i) {
                const bool known = 3 * i + 2 < picture.palette.size();
                map.push_back(known ? picture.palette[3 * i + 2] : 0);
                map.push_back(known ? picture.palette[3 * i + 1] : 0);
                map.push_back(known ? picture.palette[3 * i] : 0);
                if (withAlpha) map.push_back(i < picture.paletteAlpha.size() ? picture.paletteAlpha[i] : 255);
            }
            break;
        }
        case PixelMode::RGB:
            imageType = 2;
            depth = 24;
            break;
        case PixelMode::RGBA:
            imageType = 2;
            depth = 32;
            alphaBits = 8;
            break;
        default: throw PictureError(std::string("cannot write mode ") + modeName(picture.mode) + " as TGA");
    }

    Bytes out;
    // The extra 26 bytes are the footer: 8 zero bytes and the 18-byte signature.
    out.reserve(kHeaderSize + map.size() + picture.data.size() + 26);
    le::put8(out, 0);  // no id field
    le::put8(out, mapEntries ? 1 : 0);
    le::put8(out, imageType);
    // Map starts at index 0; the x and y origin fields written next are also 0.
    le::put16(out, 0);
    le::put16(out, mapEntries);
    le::put8(out, mapDepth);
    le::put16(out, 0);
    le::put16(out, 0);
    le::put16(out, static_cast<unsigned>(picture.width));
    le::put16(out, static_cast<unsigned>(picture.height));
    le::put8(out, depth);
    // The descriptor holds only the alpha bit count; with bits 4 and 5 clear, readers expect rows
    // bottom to top, which the loop below writes.
    le::put8(out, alphaBits);  // origin bottom-left
    out.insert(out.end(), map.begin(), map.end());

    for (int y = picture.height - 1; y >= 0; --y) {
        const std::uint8_t* s = picture.row(y);
        switch (picture.mode) {
            case PixelMode::RGB:
                for (int x = 0; x < picture.width; ++x, s += 3) {
                    out.push_back(s[2]);
                    out.push_back(s[1]);
                    out.push_back(s[0]);
                }
                break;
            case PixelMode::RGBA:
                for (int x = 0; x < picture.width; ++x, s += 4) {
                    out.push_back(s[2]);
                    out.push_back(s[1]);
                    out.push_back(s[0]);
                    out.push_back(s[3]);
                }
                break;
            case PixelMode::Bilevel:
                for (int x = 0; x < picture.width; ++x) out.push_back(s[x] ? 255 : 0);
                break;
            // L, LA and P rows are already in TGA's byte order and are copied as they are.
            default: out.insert(out.end(), s, s + picture.rowBytes()); break;
        }
    }

    // TGA 2.0 footer without extension or developer areas.
    out.insert(out.end(), 8, 0);
    static const char signature[] = "TRUEVISION-XFILE.";
    // Both sizeof and the inserted range include the string's terminating zero, which the footer
    // requires.
    out.insert(out.end(), signature, signature + sizeof signature);  // with its terminating zero
    sink.write(out);
}

}  // namespace imaging::codec
