/*
 * Assembles JPEG streams segment by segment and wraps them in minimal TIFF files. craftJpeg writes
 * SOI, an optional Adobe APP14, one quantisation table of all ones, a SOF chosen from the
 * progressive and arithmetic flags, Huffman tables unless arithmetic coding is chosen, an optional
 * DRI, then each scan's SOS header followed by its data as given, and finally EOI. emptyBlockRuns
 * and blocksInScan give tests the scan data and the number of blocks that data has to cover.
 * jpegTiff lays out the streams first, then the tag values too big for an entry, then a single IFD
 * whose offset is written back into the header.
 */
#include "support/crafted_jpeg.h"

#include <algorithm>
#include <utility>

namespace testsupport {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, as JPEG segment lengths and dimensions are stored: 0x1234 gives 0x12 then 0x34.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void marker(Bytes& out, std::uint8_t code, const Bytes& body) {
    out.push_back(0xFF);
    out.push_back(code);
    // A segment's length counts its own two bytes but not the marker; the 65-byte DQT body gives a
    // length of 67.
    put16(out, static_cast<unsigned>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

void huffmanTable(Bytes& out, std::uint8_t classAndSlot, const Bytes& table) {
    // The body is filled with classAndSlot and then overwritten from index 1 on, leaving
    // classAndSlot as the first byte, ahead of the counts and symbols.
    Bytes body(table.size() + 1, classAndSlot);
    std::copy(table.begin(), table.end(), body.begin() + 1);
    marker(out, 0xC4, body);
}

// Bits written from the highest first, a 0x00 after each 0xFF, the last byte
// filled with ones.
class BitWriter {
public:
    void put(unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // Most significant bit first: put(0b101, 3) shifts in 1, 0, 1.
            current_ = static_cast<std::uint8_t>(current_ << 1 | ((value >> i) & 1));
            if (++filled_ == 8) flushByte();
        }
    }
    Bytes finish() {
        while (filled_ != 0) put(1, 1);
        return std::move(bytes_);
    }

private:
    void flushByte() {
        bytes_.push_back(current_);
        // Byte stuffing: a 0x00 after each 0xFF in entropy-coded data keeps a decoder from reading
        // a marker there.
        if (current_ == 0xFF) bytes_.push_back(0x00);
        current_ = 0;
        filled_ = 0;
    }
    Bytes bytes_;
    std::uint8_t current_ = 0;
    int filled_ = 0;
};

}  // namespace

Bytes craftJpeg(const CraftedJpeg& jpeg) {
    // SOI (FF D8) opens the stream and EOI closes it at the end.
    Bytes out = {0xFF, 0xD8};
    if (jpeg.adobe) marker(out, 0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0});
    // 65 bytes: the precision and slot byte, then 64 table entries, all 1.
    Bytes quant(65, 1);
    quant[0] = 0;  // 8-bit table 0
    marker(out, 0xDB, quant);
    // The frame is never baseline: C1 is extended sequential Huffman, C2 progressive Huffman, C9
    // sequential arithmetic and CA progressive arithmetic.
    const std::uint8_t sof = jpeg.progressive ? (jpeg.arithmetic ? 0xCA : 0xC2) : (jpeg.arithmetic ? 0xC9 : 0xC1);
    // 8-bit precision, then height before width, as the SOF layout orders them.
    Bytes frame = {8};
    put16(frame, static_cast<unsigned>(jpeg.height));
    put16(frame, static_cast<unsigned>(jpeg.width));
    frame.push_back(static_cast<std::uint8_t>(jpeg.components.size()));
    // Component ids are index + 1, the sampling factors go as h in the high nibble and v in the
    // low, and every component uses quantisation table 0.
    for (std::size_t i = 0; i < jpeg.components.size(); ++i)
        frame.insert(frame.end(), {static_cast<std::uint8_t>(i + 1),
                                   static_cast<std::uint8_t>(jpeg.components[i].h << 4 | jpeg.components[i].v), 0});
    marker(out, sof, frame);
    if (!jpeg.arithmetic) {
        // DC: one code of one bit; AC: one code of one bit, one of two.
        const Bytes dcDefault = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
        const Bytes acDefault = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x00};
        huffmanTable(out, 0x00, jpeg.dcTable.empty() ? dcDefault : jpeg.dcTable);  // class 0, table 0
        huffmanTable(out, 0x10, jpeg.acTable.empty() ? acDefault : jpeg.acTable);  // class 1, table 0
    }
    // A DRI segment is written only for a positive interval.
    if (jpeg.restartInterval > 0) {
        Bytes dri;
        put16(dri, static_cast<unsigned>(jpeg.restartInterval));
        marker(out, 0xDD, dri);
    }
    for (const CraftedScan& scan : jpeg.scans) {
        Bytes header = {static_cast<std::uint8_t>(scan.components.size())};
        // Each scan selector repeats the frame's id (index + 1), and 0x00 picks DC table 0 and AC
        // table 0.
        for (int c : scan.components) header.insert(header.end(), {static_cast<std::uint8_t>(c + 1), 0x00});
        header.insert(header.end(), {static_cast<std::uint8_t>(scan.ss), static_cast<std::uint8_t>(scan.se),
                                     static_cast<std::uint8_t>(scan.ah << 4 | scan.al)});
        marker(out, 0xDA, header);
        out.insert(out.end(), scan.data.begin(), scan.data.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

Bytes emptyBlockRuns(std::uint64_t blocks) {
    BitWriter bits;
    constexpr std::uint64_t kLongestRun = 32767;
    // One run for each started 32767 blocks: 40000 blocks give two runs (65534 blocks in all), and
    // 0 blocks give no bits and an empty result.
    for (std::uint64_t done = 0; done < blocks; done += kLongestRun) {
        // The code "0" followed by 14 extra bits: 16384 + (32767 − 16384) = 32767 blocks.
        bits.put(0, 1);                                            // a run of 2^14 blocks and up
        bits.put(static_cast<unsigned>(kLongestRun - 16384), 14);  // ... this many more
    }
    return bits.finish();
}

// A scan of one component covers that component's own grid of blocks; an interleaved scan covers
// whole MCUs, each holding h × v blocks of every component in it. Example, 16×16 with Y at 2×2 and
// Cb at 1×1: Y alone gives ceil(32/16) × ceil(32/16) = 4, Cb alone gives 1, and both together give
// 1 × 1 × (4 + 1) = 5.
std::uint64_t blocksInScan(const CraftedJpeg& jpeg, const std::vector<int>& components) {
    int maxH = 1, maxV = 1;
    for (const CraftedComponent& c : jpeg.components) maxH = std::max(maxH, c.h), maxV = std::max(maxV, c.v);
    auto up = [](std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; };
    if (components.size() == 1) {
        const CraftedComponent& c = jpeg.components[static_cast<std::size_t>(components[0])];
        return up(std::uint64_t(jpeg.width) * c.h, 8u * maxH) * up(std::uint64_t(jpeg.height) * c.v, 8u * maxV);
    }
    std::uint64_t perMcu = 0;
    for (int i : components)
        perMcu += std::uint64_t(jpeg.components[static_cast<std::size_t>(i)].h) *
                  jpeg.components[static_cast<std::size_t>(i)].v;
    return up(jpeg.width, 8u * maxH) * up(jpeg.height, 8u * maxV) * perMcu;
}

namespace {

// Little-endian, written into bytes that already exist, so `out` must already reach at + bytes.
void putLe(Bytes& out, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct IfdEntry {
    std::uint16_t tag;
    std::uint16_t type;  // 3 SHORT, 4 LONG
    std::vector<std::uint32_t> values;
};

}  // namespace

Bytes jpegTiff(const JpegTiff& t) {
    // "II" and 42 form the little-endian TIFF header; the 4-byte offset of the first IFD stays 0
    // until it is written at the end.
    Bytes out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> streamAt;
    for (const Bytes& s : t.streams) {
        streamAt.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), s.begin(), s.end());
        // Each stream is padded to an even length, so every later stream and value starts on a
        // word boundary.
        if (out.size() % 2) out.push_back(0);
    }
    std::vector<std::uint32_t> offsets, counts;
    // One offset and count for each strip or tile. Entries that name the same stream point at the
    // same bytes.
    for (std::size_t i : t.streamOf) {
        offsets.push_back(streamAt[i]);
        counts.push_back(static_cast<std::uint32_t>(t.streams[i].size()));
    }
    const bool tiled = t.tileSide > 0;
    // The tags are 256/257 width and length, 258 bits per sample (one 8 for each sample), 259
    // compression (7: JPEG), 262 photometric, 273/279 strip offsets and byte counts or 324/325 for
    // tiles, 277 samples per pixel and 284 planar configuration 1 (chunky).
    std::vector<IfdEntry> entries = {
        {256, 4, {static_cast<std::uint32_t>(t.width)}},
        {257, 4, {static_cast<std::uint32_t>(t.height)}},
        {258, 3, std::vector<std::uint32_t>(static_cast<std::size_t>(t.samples), 8)},
        {259, 3, {7}},
        {262, 3, {static_cast<std::uint32_t>(t.photometric)}},
        {tiled ? std::uint16_t{324} : std::uint16_t{273}, 4, offsets},
        {277, 3, {static_cast<std::uint32_t>(t.samples)}},
        {tiled ? std::uint16_t{325} : std::uint16_t{279}, 4, counts},
        {284, 3, {1}},
    };
    if (tiled) {
        entries.push_back({322, 4, {static_cast<std::uint32_t>(t.tileSide)}});
        // Tile width is 322 and tile length 323; the height defaults to the side when tileHeight
        // is 0. Strips use 278, rows per strip.
        entries.push_back({323, 4, {static_cast<std::uint32_t>(t.tileHeight > 0 ? t.tileHeight : t.tileSide)}});
    } else {
        entries.push_back({278, 4, {static_cast<std::uint32_t>(t.rowsPerStrip)}});
    }
    // YCbCr gets 530, YCbCrSubSampling 2 × 2.
    if (t.photometric == 6) entries.push_back({530, 3, {2, 2}});
    // TIFF requires IFD entries in ascending tag order.
    std::sort(entries.begin(), entries.end(), [](const IfdEntry& a, const IfdEntry& b) { return a.tag < b.tag; });
    // Values that do not fit an entry go before the directory.
    std::vector<std::uint32_t> valueAt(entries.size(), 0);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // Values over 4 bytes go out of line. For example, three SHORTs of bits per sample take 6
        // bytes, and a count of 5 LONG offsets takes 20 bytes; an odd size gets one pad byte.
        const std::size_t size = entries[e].values.size() * (entries[e].type == 3 ? 2 : 4);
        if (size <= 4) continue;
        valueAt[e] = static_cast<std::uint32_t>(out.size());
        out.resize(out.size() + size + size % 2);
        for (std::size_t v = 0; v < entries[e].values.size(); ++v)
            putLe(out, valueAt[e] + v * (size / entries[e].values.size()), entries[e].values[v],
                  entries[e].type == 3 ? 2 : 4);
    }
    const std::size_t ifd = out.size();
    putLe(out, 4, static_cast<std::uint32_t>(ifd), 4);
    // The IFD is a 2-byte entry count, 12 bytes for each entry, and a 4-byte next-IFD offset left
    // 0, making this the only page.
    out.resize(ifd + 2 + 12 * entries.size() + 4, 0);
    putLe(out, ifd, static_cast<std::uint32_t>(entries.size()), 2);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::size_t at = ifd + 2 + 12 * e;
        const IfdEntry& entry = entries[e];
        putLe(out, at, entry.tag, 2);
        putLe(out, at + 2, entry.type, 2);
        putLe(out, at + 4, static_cast<std::uint32_t>(entry.values.size()), 4);
        // A valueAt of 0 means the value sits inline; out-of-line values can never start at 0,
        // because the 8-byte header is there.
        if (valueAt[e]) {
            putLe(out, at + 8, valueAt[e], 4);
        } else {
            const int width = entry.type == 3 ? 2 : 4;
            for (std::size_t v = 0; v < entry.values.size(); ++v)
                putLe(out, at + 8 + v * static_cast<std::size_t>(width), entry.values[v], width);
        }
    }
    return out;
}

}  // namespace testsupport
