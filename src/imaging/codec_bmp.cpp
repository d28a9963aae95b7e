// Windows bitmaps: BMP files and the headerless form (DIB) stored in icons.
//
// Reading: palette pictures become "1" when the palette is exactly black and
// white, "L" when entry i is the grey i for every entry, "P" otherwise; 16, 24
// and 32 bit pictures become RGB, or RGBA when bit fields give an alpha mask.
// Icon entries always become RGBA (alpha channel or AND mask).
// Writing: "1" as 1 bit, L and P as 8 bit with a palette, RGB as 24 bit, RGBA
// as 32 bit with a V5 header and an alpha mask; bottom-up rows, 96 dpi.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "imaging/codecs.h"
#include "imaging/le_bytes.h"

namespace imaging::codec {

namespace {

// Compression codes as stored in the header's compression field; readHeader accepts only these
// five and rejects any other value.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi

// Every reading error leaves through this throw, so a caller sees one PictureError prefixed with
// "BMP: " and never gets a partial picture.
[[noreturn]] void fail(const std::string& why) { throw PictureError("BMP: " + why); }

// One colour channel described by a bit mask, scaled to 8 bits.
class Channel {
public:
    Channel() = default;
    // A zero mask makes an absent channel: present() is false and operator() returns 0 for every
    // pixel.
    Channel(std::uint32_t mask, int depth) : mask_(mask) {
        if (mask == 0) return;
        // A mask with bits at or above the pixel depth is rejected; for example, 0x10000 with
        // 16-bit pixels fails.
        if (depth < 32 && (mask >> depth) != 0) fail("bit field mask exceeds the pixel size");
        while (((mask >> shift_) & 1u) == 0) ++shift_;
        // The mask is widened to 64 bits so that m + 1 cannot overflow for a full 0xFFFFFFFF mask,
        // and so that the shift by bits_ = 32 on the next lines stays defined.
        const std::uint64_t m = static_cast<std::uint64_t>(mask) >> shift_;
        // A contiguous run shifted down is 2^n - 1, so m & (m + 1) is zero only then. For example,
        // 0x1F & 0x20 = 0 passes, while 0x5 & 0x6 = 4 fails.
        if ((m & (m + 1)) != 0) fail("bit field masks must be contiguous");
        while ((m >> bits_) != 0) ++bits_;
        max_ = static_cast<std::uint32_t>((std::uint64_t{1} << bits_) - 1);
    }

    bool present() const { return mask_ != 0; }

    // Channels of 8 bits or more keep their top 8 bits. Narrower channels are rounded to the
    // nearest step of 255. For a 5-bit channel (max_ 31), v = 16 gives (4080 + 15) / 31 = 132 and
    // v = 31 gives 255.
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (mask_ == 0) return 0;
        const std::uint32_t v = (pixel & mask_) >> shift_;
        if (bits_ >= 8) return static_cast<std::uint8_t>(v >> (bits_ - 8));
        return static_cast<std::uint8_t>((v * 255u + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    std::uint32_t max_ = 1;
};

struct BitmapHeader {
    std::int64_t width = 0;
    // Always stored non-negative; a negative value in the file only sets topDown.
    std::int64_t height = 0;  // rows of the colour image (icon height already halved)
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    bool core = false;            // OS/2 1.x: 3-byte palette entries
    std::size_t afterHeader = 0;  // offset of the bit masks or palette
    std::array<std::uint32_t, 4> masks{};  // R, G, B, A when bit fields apply
    bool bitfields = false;
};

// Parses the info header at infoPos and checks depth, compression and masks, so decodeBitmap can
// rely on every field it returns. The returned afterHeader lies within size.
BitmapHeader readHeader(const std::uint8_t* data, std::size_t size, std::size_t infoPos, bool iconEntry) {
    // size < infoPos is checked first, so the subtraction that follows cannot wrap.
    if (size < infoPos || size - infoPos < 4) fail("header is truncated");
    const std::uint32_t headerSize = le::u32(data + infoPos);
    const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
                         headerSize == 124;
    // Any other size from 16 to 64 is taken as an OS/2 2.x header, whose first 40 bytes share the
    // Windows layout.
    const bool os2v2 = !windows && headerSize >= 16 && headerSize <= 64;
    BitmapHeader hd;
    hd.core = headerSize == 12;
    if (!hd.core && !windows && !os2v2) fail("unsupported header size " + std::to_string(headerSize));
    // From here on, every read below infoPos + headerSize is in bounds.
    if (size - infoPos < headerSize) fail("header is truncated");
    const std::uint8_t* h = data + infoPos;

    if (hd.core) {
        hd.width = le::u16(h + 4);
        hd.height = le::u16(h + 6);
        hd.bits = le::u16(h + 10);
    } else {
        hd.width = le::i32(h + 4);
        hd.height = le::i32(h + 8);
        hd.bits = le::u16(h + 14);
        // Short OS/2 2.x headers may end before these fields, and then the defaults of
        // uncompressed and no colour count stay in place.
        if (headerSize >= 20) hd.compression = le::u32(h + 16);
        if (headerSize >= 36) hd.colorsUsed = le::u32(h + 32);
    }
    if (hd.height < 0) {
        hd.topDown = true;
        hd.height = -hd.height;
    }
    // The halving comes after the sign is removed, so a top-down entry is halved as well. For
    // example, a 32 x 64 entry gives 32 rows of colour.
    if (iconEntry) hd.height /= 2;  // colour image plus AND mask
    checkPictureSize(hd.width, hd.height);

    switch (hd.bits) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
        default: fail("unsupported bit depth " + std::to_string(hd.bits));
    }
    // OS/2 2.x numbers its compressions differently from 3 on (Huffman, RLE24).
    if (os2v2 && hd.compression > kBiRle4) fail("unsupported OS/2 compression " + std::to_string(hd.compression));
    switch (hd.compression) {
        case kBiRgb: break;
        case kBiRle8:
            if (hd.bits != 8) fail("RLE8 needs 8 bits per pixel");
            break;
        case kBiRle4:
            if (hd.bits != 4) fail("RLE4 needs 4 bits per pixel");
            break;
        case kBiBitfields:
        case kBiAlphaBitfields:
            if (hd.bits != 16 && hd.bits != 24 && hd.bits != 32) fail("bit fields need 16, 24 or 32 bits per pixel");
            hd.bitfields = true;
            break;
        default: fail("unsupported compression " + std::to_string(hd.compression));
    }

    hd.afterHeader = infoPos + headerSize;
    if (hd.bitfields) {
        // V2 and later headers (52 bytes and more) carry the masks at offset 40, and alpha only
        // from 56 bytes. Shorter headers are followed by 3 or 4 separate mask words, which
        // afterHeader then skips.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) hd.masks[i] = le::u32(h + 40 + 4 * i);
            if (headerSize >= 56) hd.masks[3] = le::u32(h + 52);
        } else {
            const int count = hd.compression == kBiAlphaBitfields ? 4 : 3;
            if (size - hd.afterHeader < static_cast<std::size_t>(4 * count)) fail("bit field masks are truncated");
            for (int i = 0; i < count; ++i) hd.masks[i] = le::u32(data + hd.afterHeader + 4 * i);
            hd.afterHeader += 4 * count;
        }
        // Some writers leave the masks empty and mean the standard layout.
        if (hd.masks[0] == 0 && hd.masks[1] == 0 && hd.masks[2] == 0) hd.bitfields = false;
    }
    return hd;
}

// The masks used without bit fields: 5-5-5 for 16 bits, and 8-8-8 for 24 and 32 bits. Alpha is 8
// bits only when requested.
std::array<std::uint32_t, 4> standardMasks(int bits, bool alpha) {
    if (bits == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0u};
}

// Row index in the picture for the n-th row stored in the file.
std::int64_t pictureRow(const BitmapHeader& hd, std::int64_t fileRow) {
    // Bottom-up files store the last picture row first. With height 10, file row 0 becomes picture
    // row 9.
    return hd.topDown ? fileRow : hd.height - 1 - fileRow;
}

// Each stored row is padded to a multiple of 4 bytes. For example, width 3 at 24 bits gives (72 +
// 31) / 32 * 4 = 12 bytes.
std::uint64_t rawStride(const BitmapHeader& hd) { return (static_cast<std::uint64_t>(hd.width) * hd.bits + 31) / 32 * 4; }

// Uncompressed pixel data must be all there; the final row's padding is often left out.
void checkRawSize(const BitmapHeader& hd, std::size_t avail) {
    // Only the final row may lack its padding. With width 3 at 24 bits and height 2, this needs 12
    // + 9 = 21 bytes.
    const std::uint64_t lastRow = (static_cast<std::uint64_t>(hd.width) * hd.bits + 7) / 8;
    if (rawStride(hd) * (hd.height - 1) + lastRow > avail) fail("pixel data is truncated");
}

// Indices of 1, 2 or 4 bits, highest bits first, one byte each.
void unpackIndices(const std::uint8_t* s, int bits, int width, std::uint8_t* d) {
    // The first loop takes whole bytes. The second takes the leftover pixels from the high end of
    // one more byte. With width 5 at 4 bits, bytes 0 and 1 give four indices and the high nibble
    // of byte 2 gives the fifth.
    const int perByte = 8 / bits;
    const unsigned valueMask = (1u << bits) - 1;
    int x = 0;
    for (; x + perByte <= width; ++s)
        for (int shift = 8 - bits; shift >= 0; shift -= bits) d[x++] = static_cast<std::uint8_t>((*s >> shift) & valueMask);
    for (int shift = 8 - bits; x < width; shift -= bits) d[x++] = static_cast<std::uint8_t>((*s >> shift) & valueMask);
}

bool isStandardMaskSet(const std::array<std::uint32_t, 4>& m, bool alpha) {
    return m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF && m[3] == (alpha ? 0xFF000000u : 0u);
}

// Uncompressed rows, each converted in one tight loop; checkRawSize has made
// sure that every row is there.
void decodeRaw(const BitmapHeader& hd, const std::uint8_t* src, Picture& out, const std::array<Channel, 4>& channels,
               const std::array<std::uint32_t, 4>& masks) {
    const std::uint64_t stride = rawStride(hd);
    const int width = out.width;
    const int bpp = bytesPerPixel(out.mode);
    // These three flags pick byte-swapping loops for the standard layouts. A 32-bit picture with
    // no alpha mask (bgrx) skips its fourth byte and writes RGB.
    const bool bgr = hd.bits == 24 && isStandardMaskSet(masks, false);
    const bool bgrx = hd.bits == 32 && isStandardMaskSet(masks, false);
    const bool bgra = hd.bits == 32 && isStandardMaskSet(masks, true);
    for (std::int64_t r = 0; r < hd.height; ++r) {
        const std::uint8_t* s = src + r * stride;
        std::uint8_t* d = out.row(static_cast<int>(pictureRow(hd, r)));
        // At 8 bits or fewer, the output holds palette indices, one byte per pixel.
        if (hd.bits == 8) {
            std::memcpy(d, s, static_cast<std::size_t>(width));
        } else if (hd.bits < 8) {
            unpackIndices(s, hd.bits, width, d);
        } else if (bgr || bgrx) {
            const int step = hd.bits / 8;
            for (int x = 0; x < width; ++x, s += step, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        } else if (bgra) {
            for (int x = 0; x < width; ++x, s += 4, d += 4) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = s[3];
            }
        } else {  // 16 bits, or masks of their own
            for (int x = 0; x < width; ++x, d += bpp) {
                std::uint32_t v;
                if (hd.bits == 16) {
                    v = le::u16(s + 2 * x);
                } else if (hd.bits == 24) {
                    v = s[3 * x] | (s[3 * x + 1] << 8) | (static_cast<std::uint32_t>(s[3 * x + 2]) << 16);
                } else {
                    v = le::u32(s + 4 * x);
                }
                for (int c = 0; c < bpp; ++c) d[c] = channels[c](v);
            }
        }
    }
}

// RLE8/RLE4: runs and absolute blocks, with end-of-line, end-of-bitmap and
// delta escapes. Pixels outside the picture are dropped; skipped pixels stay 0.
void decodeRle(const BitmapHeader& hd, const std::uint8_t* src, std::size_t avail, Picture& out) {
    const bool rle4 = hd.compression == kBiRle4;
    const std::int64_t width = hd.width;
    std::int64_t x = 0;
    std::int64_t r = 0;
    std::size_t i = 0;
    // Writes to the current position only when it lies inside the picture, but always advances x.
    // Overlong runs are therefore dropped while the column count stays correct.
    auto put = [&](unsigned index) {
        if (x < width && r < hd.height) out.row(static_cast<int>(pictureRow(hd, r)))[x] = static_cast<std::uint8_t>(index);
        ++x;
    };
    while (r < hd.height) {
        if (avail - i < 2) {
            if (r == hd.height - 1 && x >= width) break;  // last row complete, end marker missing
            fail("RLE data is truncated");
        }
        const unsigned count = src[i];
        const unsigned value = src[i + 1];
        i += 2;
        if (count > 0) {
            // n is the part of the run that fits in the row. In RLE4, the run alternates the high
            // and low nibble: count 5 with value 0xAB gives A B A B A.
            const unsigned n = x >= width ? 0 : static_cast<unsigned>(std::min<std::int64_t>(count, width - x));
            for (unsigned k = 0; k < n; ++k) put(rle4 ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            x += count - n;
        } else if (value == 0) {  // end of line
            x = 0;
            ++r;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (avail - i < 2) fail("RLE data is truncated");
            x += src[i];
            // The delta moves down in file order, so it may push r past the last row, which ends
            // the loop.
            r += src[i + 1];
            i += 2;
        } else {  // absolute block of `value` pixels, padded to a 16-bit boundary
            // RLE4 packs two pixels per byte, and the block is padded to an even length. For
            // example, 5 pixels take 3 bytes, and 4 bytes are skipped.
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            if (avail - i < bytes) fail("RLE data is truncated");
            for (unsigned k = 0; k < value; ++k) {
                if (x >= width) {
                    // The pixels left over past the row's end are counted but not decoded.
                    x += value - k;
                    break;
                }
                put(rle4 ? ((k & 1) ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4) : src[i + k]);
            }
            i += std::min(avail - i, (bytes + 1) & ~std::size_t{1});
        }
    }
}

// Converts stored BGR(X) entries to RGB triplets. OS/2 1.x entries have 3 bytes; the others have
// 4, and the fourth is ignored.
std::vector<std::uint8_t> readPalette(const std::uint8_t* p, std::size_t count, bool core) {
    const std::size_t entry = core ? 3 : 4;
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i] = p[entry * i + 2];
        rgb[3 * i + 1] = p[entry * i + 1];
        rgb[3 * i + 2] = p[entry * i];
    }
    return rgb;
}

bool isBlackWhite(const std::vector<std::uint8_t>& pal) {
    static const std::uint8_t bw[6] = {0, 0, 0, 255, 255, 255};
    return pal.size() == 6 && std::equal(pal.begin(), pal.end(), bw);
}

bool isGreyRamp(const std::vector<std::uint8_t>& pal) {
    for (std::size_t i = 0; i < pal.size() / 3; ++i)
        if (pal[3 * i] != static_cast<std::uint8_t>(i) || pal[3 * i + 1] != pal[3 * i] || pal[3 * i + 2] != pal[3 * i])
            return false;
    return true;
}

// Icon entries: the 1-bit AND mask after the colour image marks transparent pixels.
void applyIconMask(const BitmapHeader& hd, const std::uint8_t* mask, std::size_t avail, Picture& rgba) {
    // Mask rows are 1 bit per pixel, padded to 4 bytes; width 20 gives 4 bytes. If the mask is not
    // complete, no row is read and every pixel becomes opaque.
    const std::uint64_t stride = (static_cast<std::uint64_t>(hd.width) + 31) / 32 * 4;
    const bool present = stride * hd.height <= avail;
    for (std::int64_t r = 0; r < hd.height; ++r) {
        std::uint8_t* d = rgba.row(static_cast<int>(pictureRow(hd, r)));
        const std::uint8_t* m = present ? mask + r * stride : nullptr;
        for (int x = 0; x < rgba.width; ++x) {
            // Pixels are read from the highest bit first, and a set bit makes the pixel
            // transparent.
            const bool transparent = m && ((m[x >> 3] >> (7 - (x & 7))) & 1);
            d[4 * x + 3] = transparent ? 0 : 255;
        }
    }
}

// fromFile means a file header supplied fileOffset as the start of the pixel data. Without it
// (icon entries), the pixel data is placed straight after the declared palette or colour table.
Picture decodeBitmap(const std::uint8_t* data, std::size_t size, std::size_t infoPos, std::uint32_t fileOffset,
                     bool fromFile, bool iconEntry) {
    const BitmapHeader hd = readHeader(data, size, infoPos, iconEntry);

    const std::size_t entrySize = hd.core ? 3 : 4;
    std::uint64_t declaredColors = hd.colorsUsed;
    // A colour count of zero at 8 bits or fewer means the full 2^bits entries.
    if (hd.bits <= 8 && declaredColors == 0) declaredColors = 1u << hd.bits;
    if (hd.bits > 8 && fromFile) declaredColors = 0;  // optional colour table; the file offset skips it
    if (declaredColors > 65536) fail("palette size " + std::to_string(declaredColors) + " is invalid");
    // The count may name more entries than the depth can index. With 8 bits and 300 declared
    // entries, the data position still skips 300 entries, but only 256 are read.
    std::size_t paletteCount = hd.bits <= 8 ? static_cast<std::size_t>(std::min<std::uint64_t>(declaredColors, 1u << hd.bits)) : 0;

    const std::uint64_t computedPos = hd.afterHeader + declaredColors * entrySize;
    std::uint64_t dataPos = computedPos;
    // A file offset that is not past the header is ignored in favour of the computed position.
    if (fromFile && fileOffset > hd.afterHeader) {
        dataPos = fileOffset;
        if (fileOffset < computedPos)  // shorter palette than declared
            paletteCount = std::min<std::size_t>(paletteCount, (fileOffset - hd.afterHeader) / entrySize);
    }
    if (hd.bits <= 8 && paletteCount == 0) fail("palette is missing");
    if (hd.afterHeader + paletteCount * entrySize > size) fail("palette is truncated");
    if (dataPos > size) fail("pixel data is truncated");
    const std::uint8_t* pixels = data + dataPos;
    const std::size_t avail = size - static_cast<std::size_t>(dataPos);

    std::array<Channel, 4> channels;
    std::array<std::uint32_t, 4> masks{};
    PixelMode mode = PixelMode::P;
    if (hd.bits > 8) {
        // Without bit fields, 32-bit pixels carry alpha only in icon entries; 32-bit files decode
        // as RGB.
        masks = hd.bitfields ? hd.masks : standardMasks(hd.bits, iconEntry && hd.bits == 32);
        for (int c = 0; c < 4; ++c) channels[c] = Channel(masks[c], hd.bits);
        mode = channels[3].present() ? PixelMode::RGBA : PixelMode::RGB;
    }

    const bool rle = hd.compression == kBiRle8 || hd.compression == kBiRle4;
    // Checking here means a truncated file fails before the picture's buffer is allocated.
    if (!rle) checkRawSize(hd, avail);  // before allocating
    Picture pic(static_cast<int>(hd.width), static_cast<int>(hd.height), mode);
    if (rle) decodeRle(hd, pixels, avail, pic);
    else decodeRaw(hd, pixels, pic, channels, masks);

    if (mode == PixelMode::P) {
        pic.palette = readPalette(data + hd.afterHeader, paletteCount, hd.core);
        const std::size_t used = static_cast<std::size_t>(*std::max_element(pic.data.begin(), pic.data.end())) + 1;
        if (used * 3 > pic.palette.size()) pic.palette.resize(used * 3, 0);  // indices past the palette are black
    }

    if (!iconEntry) {
        if (mode == PixelMode::P && isBlackWhite(pic.palette)) {
            pic.mode = PixelMode::Bilevel;
            // Only indices 0 and 1 can reach this point: any larger index would have grown the
            // palette beyond two entries.
            for (auto& v : pic.data) v = v ? 255 : 0;
            pic.palette.clear();
        } else if (mode == PixelMode::P && isGreyRamp(pic.palette)) {
            pic.mode = PixelMode::L;
            pic.palette.clear();
        }
        return pic;
    }

    // Icon entry: always RGBA.
    const std::uint64_t colourBytes = rle ? avail : rawStride(hd) * hd.height;
    const std::uint8_t* mask = pixels + std::min<std::uint64_t>(colourBytes, avail);
    const std::size_t maskAvail = avail - static_cast<std::size_t>(std::min<std::uint64_t>(colourBytes, avail));
    if (mode == PixelMode::RGBA) {
        bool anyAlpha = false;
        // An entry whose alpha bytes are all zero is taken to leave alpha unused, not to be fully
        // transparent.
        for (std::size_t i = 3; i < pic.data.size() && !anyAlpha; i += 4) anyAlpha = pic.data[i] != 0;
        if (!anyAlpha) applyIconMask(hd, mask, maskAvail, pic);  // alpha byte unused: fall back to the mask
        return pic;
    }
    Picture rgba(pic.width, pic.height, PixelMode::RGBA);
    const std::size_t count = static_cast<std::size_t>(pic.width) * pic.height;
    for (std::size_t i = 0; i < count; ++i) {
        // Palette pictures are looked up per pixel; RGB pixels are copied as they are.
        const std::uint8_t* c = mode == PixelMode::P ? &pic.palette[3 * pic.data[i]] : &pic.data[3 * i];
        std::copy(c, c + 3, &rgba.data[4 * i]);
    }
    applyIconMask(hd, mask, maskAvail, rgba);
    return rgba;
}

}  // namespace

Picture decodeBmp(const std::uint8_t* data, std::size_t size) {
    // The 14-byte file header and the 4-byte info header size must both be present. Bytes 10 to 13
    // hold the offset of the pixel data.
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') fail("file is truncated or not a bitmap");
    return decodeBitmap(data, size, kFileHeaderSize, le::u32(data + 10), true, false);
}

Picture decodeDib(const std::uint8_t* data, std::size_t size, bool iconEntry) {
    return decodeBitmap(data, size, 0, 0, false, iconEntry);
}

void encodeBmp(const Picture& picture, ByteSink& sink) {
    int bits = 8;
    std::vector<std::uint8_t> palette;  // RGB triplets
    switch (picture.mode) {
        case PixelMode::Bilevel:
            bits = 1;
            palette = {0, 0, 0, 255, 255, 255};
            break;
        case PixelMode::L:
            for (int i = 0; i < 256; ++i) palette.insert(palette.end(), 3, static_cast<std::uint8_t>(i));
            break;
        case PixelMode::P: {
            palette.assign(picture.palette.begin(),
                           picture.palette.begin() + std::min<std::size_t>(picture.palette.size() / 3, 256) * 3);
            const std::size_t used =
                picture.data.empty() ? 1 : *std::max_element(picture.data.begin(), picture.data.end()) + 1u;
            if (palette.size() < used * 3) palette.resize(used * 3, 0);
            break;
        }
        case PixelMode::RGB: bits = 24; break;
        case PixelMode::RGBA: bits = 32; break;
        // Only the five modes above can be written; any other mode throws before any byte reaches
        // the sink.
        default: throw PictureError(std::string("cannot write mode ") + modeName(picture.mode) + " as BMP");
    }

    const bool withAlpha = picture.mode == PixelMode::RGBA;
    const std::uint32_t headerSize = withAlpha ? 124 : 40;
    // Same row padding as rawStride: a 10-pixel 1-bit row takes (10 + 31) / 32 * 4 = 4 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(picture.width) * bits + 31) / 32 * 4;
    const std::uint64_t imageSize = stride * picture.height;
    // For L, this is 14 + 40 + 256 * 4 = 1078.
    const std::uint64_t offset = kFileHeaderSize + headerSize + palette.size() / 3 * 4;
    // The file size and offsets are 32-bit fields, so the total must fit in them.
    if (offset + imageSize > 0xFFFFFFFFull) throw PictureError("picture is too large for BMP");

    Bytes out;
    out.reserve(static_cast<std::size_t>(offset + imageSize));
    out.push_back('B');
    out.push_back('M');
    le::put32(out, static_cast<std::uint32_t>(offset + imageSize));
    le::put32(out, 0);
    le::put32(out, static_cast<std::uint32_t>(offset));

    le::put32(out, headerSize);
    le::put32(out, static_cast<std::uint32_t>(picture.width));
    le::put32(out, static_cast<std::uint32_t>(picture.height));  // positive: bottom-up
    le::put16(out, 1);
    le::put16(out, bits);
    // RGBA uses bit fields, with the four masks given in the V5 header written below.
    le::put32(out, withAlpha ? kBiBitfields : kBiRgb);
    le::put32(out, static_cast<std::uint32_t>(imageSize));
    le::put32(out, kPixelsPerMetre);
    le::put32(out, kPixelsPerMetre);
    le::put32(out, static_cast<std::uint32_t>(palette.size() / 3));
    le::put32(out, 0);
    if (withAlpha) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) le::put32(out, mask);
        le::put32(out, 0x73524742);             // colour space 'sRGB'
        // These zero bytes, together with the 16 mask bytes, the colour space, the intent and the
        // three final words, bring the header to 124 bytes.
        out.insert(out.end(), 36 + 12, 0);      // end points and gammas (unused for sRGB)
        le::put32(out, 4);                      // intent: images (perceptual)
        le::put32(out, 0);                      // no profile
        le::put32(out, 0);
        le::put32(out, 0);
    }
    for (std::size_t i = 0; i < palette.size(); i += 3) {
        out.push_back(palette[i + 2]);
        out.push_back(palette[i + 1]);
        out.push_back(palette[i]);
        out.push_back(0);
    }

    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (int y = picture.height - 1; y >= 0; --y) {
        // Clearing the row keeps its padding at zero, and gives the 1-bit case a clean base to OR
        // bits into.
        std::fill(row.begin(), row.end(), 0);
        const std::uint8_t* s = picture.row(y);
        switch (picture.mode) {
            case PixelMode::Bilevel:
                for (int x = 0; x < picture.width; ++x)
                    if (s[x]) row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
                break;
            case PixelMode::L:
            case PixelMode::P: std::copy(s, s + picture.width, row.begin()); break;
            case PixelMode::RGB:
                for (int x = 0; x < picture.width; ++x) {
                    row[3 * x] = s[3 * x + 2];
                    row[3 * x + 1] = s[3 * x + 1];
                    row[3 * x + 2] = s[3 * x];
                }
                break;
            // Only RGBA reaches this branch: every other mode threw earlier.
            default:
                for (int x = 0; x < picture.width; ++x) {
                    row[4 * x] = s[4 * x + 2];
                    row[4 * x + 1] = s[4 * x + 1];
                    row[4 * x + 2] = s[4 * x];
                    row[4 * x + 3] = s[4 * x + 3];
                }
                break;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    sink.write(out);
}

}  // namespace imaging::codec
