#pragma once
// Hand-made picture files for codec tests and fuzzing seeds: small builders
// that lay out BMP, DIB, ICO, TGA and TIFF headers field by field.
#include <cstdint>
#include <string>
#include <vector>

namespace picture_bytes {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    ByteWriter& u8(unsigned v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    ByteWriter& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    ByteWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteWriter& raw(const Bytes& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    ByteWriter& text(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& zeros(std::size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Rows as stored in a bitmap: each padded with zeros to a multiple of four bytes.
inline Bytes bitmapRows(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const Bytes& r : rows) {
        out.insert(out.end(), r.begin(), r.end());
        out.insert(out.end(), (4 - r.size() % 4) % 4, 0);
    }
    return out;
}

struct BitmapSpec {
    std::uint32_t headerSize = 40;  // 12 (OS/2 core), 40, 52, 56, 108, 124, or an OS/2 2.x size
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: top-down
    unsigned bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    Bytes palette;                     // RGB triplets; stored BGR0 (BGR for the core header)
    std::vector<std::uint32_t> masks;  // inside the header when it has room, else after it
    Bytes pixels;                      // as stored
};

// Info header, masks, palette and pixels: the form stored in icons.
inline Bytes dibBytes(const BitmapSpec& s) {
    ByteWriter w;
    w.u32(s.headerSize);
    if (s.headerSize == 12) {
        w.u16(static_cast<unsigned>(s.width)).u16(static_cast<unsigned>(s.height)).u16(1).u16(s.bits);
    } else {
        w.i32(s.width).i32(s.height).u16(1).u16(s.bits).u32(s.compression).u32(static_cast<std::uint32_t>(s.pixels.size()));
        w.u32(2835).u32(2835).u32(s.colorsUsed).u32(0);
        std::size_t inHeader = 0;
        while (w.size() < s.headerSize && inHeader < s.masks.size()) w.u32(s.masks[inHeader++]);
        if (w.size() < s.headerSize) w.zeros(s.headerSize - w.size());
        for (std::size_t i = inHeader; i < s.masks.size(); ++i) w.u32(s.masks[i]);
    }
    for (std::size_t i = 0; i + 2 < s.palette.size(); i += 3) {
        w.u8(s.palette[i + 2]).u8(s.palette[i + 1]).u8(s.palette[i]);
        if (s.headerSize != 12) w.u8(0);
    }
    return w.raw(s.pixels).bytes();
}

inline Bytes bmpBytes(const BitmapSpec& s) {
    const Bytes dib = dibBytes(s);
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + dib.size() - s.pixels.size());
    return ByteWriter().text("BM").u32(static_cast<std::uint32_t>(14 + dib.size())).u32(0).u32(offset).raw(dib).bytes();
}

struct TgaSpec {
    std::string id;
    unsigned mapType = 0;
    unsigned imageType = 2;
    unsigned mapFirst = 0;
    unsigned mapLength = 0;
    unsigned mapDepth = 0;
    unsigned width = 1;
    unsigned height = 1;
    unsigned depth = 24;
    unsigned descriptor = 0;  // 0x20 top-down, 0x10 right-to-left, low bits alpha
    Bytes map;                // as stored
    Bytes pixels;             // as stored
};

inline Bytes tgaBytes(const TgaSpec& s) {
    ByteWriter w;
    w.u8(static_cast<unsigned>(s.id.size())).u8(s.mapType).u8(s.imageType);
    w.u16(s.mapFirst).u16(s.mapLength).u8(s.mapDepth);
    w.u16(0).u16(0).u16(s.width).u16(s.height).u8(s.depth).u8(s.descriptor);
    return w.text(s.id).raw(s.map).raw(s.pixels).bytes();
}

struct IconEntrySpec {
    unsigned width = 0;  // directory bytes: 0 means 256
    unsigned height = 0;
    unsigned bits = 0;
    Bytes data;
};

inline Bytes icoBytes(const std::vector<IconEntrySpec>& entries) {
    ByteWriter w;
    w.u16(0).u16(1).u16(static_cast<unsigned>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntrySpec& e : entries) {
        w.u8(e.width).u8(e.height).u8(0).u8(0).u16(1).u16(e.bits);
        w.u32(static_cast<std::uint32_t>(e.data.size())).u32(offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const IconEntrySpec& e : entries) w.raw(e.data);
    return w.bytes();
}

// The TIFF structure of an EXIF block whose one directory holds the
// orientation tag (a SHORT), in either byte order.
inline Bytes exifWithOrientation(unsigned orientation, bool bigEndian = false) {
    const auto o = static_cast<std::uint8_t>(orientation);
    if (bigEndian) return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0};
    return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, 0};
}

// A little-endian 8-bit grey TIFF with its directory first and one strip
// after it; `withWidth` false leaves out the width tag.
inline Bytes greyTiffBytes(std::uint32_t width, std::uint32_t height, const Bytes& strip, bool withWidth = true) {
    const std::uint32_t entries = withWidth ? 9 : 8;
    const std::uint32_t stripOffset = 8 + 2 + entries * 12 + 4;
    ByteWriter w;
    w.text("II").u16(42).u32(8).u16(entries);
    auto entry = [&w](unsigned tag, unsigned type, std::uint32_t value) { w.u16(tag).u16(type).u32(1).u32(value); };
    const unsigned shortType = 3, longType = 4;
    if (withWidth) entry(256, longType, width);
    entry(257, longType, height);
    entry(258, shortType, 8);
    entry(259, shortType, 1);
    entry(262, shortType, 1);
    entry(273, longType, stripOffset);
    entry(277, shortType, 1);
    entry(278, longType, height);
    entry(279, longType, static_cast<std::uint32_t>(strip.size()));
    return w.u32(0).raw(strip).bytes();
}

}  // namespace picture_bytes
