#include "imaging/jpeg_scan_work.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "imaging/picture.h"

namespace imaging {

namespace {

// ---- what a scan costs ------------------------------------------------------------
//
// Units of about a nanosecond, calibrated on libjpeg-turbo 2.1 decoding
// crafted scans of every kind (no data, random data, data trained to decode
// densely, one-bit codes) over pictures whose coefficients fit the caches and
// pictures whose coefficients do not, and 616 real files of common and
// uncommon scripts (cjpeg -scans: a scan per coefficient, five bits of
// successive approximation, 100 scans; quality 88 to 100, 4:2:0, 4:4:4 and
// grey) of photos from 16 x 16 to 24 megapixels.

enum ScanKind { kDcFirst, kDcRefine, kAcFirst, kAcRefine, kSequential, kScanKinds };

// What one block a scan visits costs at most: a fixed part and a part for
// each coefficient of the scan's band, in hundredths of a unit.
struct BlockWeight {
    std::uint64_t fixed;
    std::uint64_t perCoefficientHundredths;
};

// Huffman coding: a block the scan holds no data for (in a run of empty
// blocks, or past the end of the data) costs libjpeg's call for it, about 4;
// a refinement scan reads its band's coefficients in every block, 25 a block
// for the whole band on an idle machine and up to 45 on a busy one (memory
// bound), weighed 60 so that empty refinement scans up to the limit cost no
// more than about twice a small real photo. DC scans write (or refine) every
// block, with data up to 36 (random differences, mispredicted branches), and
// are weighed so, as a real DC scan has data for every block.
constexpr BlockWeight kHuffman[kScanKinds] = {{36, 0}, {21, 0}, {4, 0}, {10, 80}, {40, 0}};
// What a Huffman scan's bits decode costs about what the bits of a real file
// cost (at most 6 a bit, refinement bits), so the bytes pay for it, as a real
// file of as many bytes costs as much. What the bits can make cost beyond
// them is writing into blocks the pass alone would leave untouched: an AC
// first scan writes into every block that gets a coefficient, 5 to 9 each
// (a cache miss), and each such block takes at least the shortest code plus
// extra bits of any coefficient symbol of the scan's table. A table with a
// one-bit code so pays a block for every two bits of the scan.
constexpr std::uint64_t kHuffmanBlockWritten = 9;
// Arithmetic coding has no runs of empty blocks, and where the data ends it
// goes on decoding zeros as whatever its statistics expect: passes weighed as
// empty data makes them (zeros decode as large DC differences, 80 a block of
// a CMYK picture), what real data costs beyond them being paid by its
// bytes ...
constexpr BlockWeight kArithmeticPass[kScanKinds] = {{80, 0}, {28, 0}, {6, 0}, {12, 30}, {86, 0}};
// ... and as the densest content makes them, which a few hundred bytes can
// train the coder to decode for nothing: every coefficient of the band
// nonzero, random over the whole range (185 a coefficient of a first scan,
// 16 of a refinement).
constexpr BlockWeight kArithmeticDense[kScanKinds] = {{220, 0}, {30, 0}, {6, 18500}, {12, 1600}, {226, 18500}};
constexpr std::uint64_t kHuffmanRestart = 25;
constexpr std::uint64_t kArithmeticRestart = 100;  // the coder's statistics are cleared
// Setting a scan up: libjpeg builds the Huffman tables again for each scan.
constexpr std::uint64_t kScanSetUp = 1000;
constexpr std::uint64_t kScanComponentSetUp = 400;

// What a stream may cost, per block of its frame, beyond what its bytes pay
// for. A real photo's progressive file costs 430 to 1160 a block in all
// (Huffman, 4:2:0 or grey; arithmetic 830 to 2300), its passes about a tenth
// of the Huffman limit and of the arithmetic passes' limit; a script of a
// scan per coefficient (66 scans, 64 for grey), at 0.8 to 1.6 times the cost
// of the progressive file, up to 0.88 of it (at quality 100), scripts of 100
// scans with refinements (1.2 to 2.7 times) up to 0.98. Scans up to the limit
// cost about twice a real photo of the same size and layout. Arithmetic
// scans trained to decode densely may cost about twice what the densest real
// picture costs in libjpeg's progressive script (0.7 of the dense limit; five
// bits of successive approximation 0.85).
constexpr std::uint64_t kHuffmanBudget = 1000;
constexpr std::uint64_t kArithmeticPassBudget = 2000;
constexpr std::uint64_t kArithmeticDenseBudget = 20000;
// Any stream may also spend about a millisecond, some hundreds of scans of a
// small picture: an icon or a thumbnail has too few blocks to pay for the
// scripts of many scans that encoders write, and so little costs nothing.
constexpr std::uint64_t kStreamAllowance = 1 << 20;

constexpr std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::uint64_t blocksWork(std::uint64_t blocks, const BlockWeight& w, std::uint64_t band) {
    return ceilDiv(blocks * (w.fixed * 100 + w.perCoefficientHundredths * band), 100);
}

// ---- the walk ----------------------------------------------------------------------

struct FrameComponent {
    int id = 0;
    int h = 0;  // sampling factors
    int v = 0;
    std::uint64_t widthInBlocks = 0;
    std::uint64_t heightInBlocks = 0;
};

struct Frame {
    bool seen = false;
    bool usable = false;  // libjpeg accepts it at the first scan
    bool progressive = false;
    bool arithmetic = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int maxH = 1;
    int maxV = 1;
    std::vector<FrameComponent> components;
};

constexpr int kEnd = -1;        // the data ends
constexpr int kOverLimit = -2;  // reading on would cost more than the stream may

// Reads the markers the way libjpeg's marker reader and entropy decoders do.
// Where libjpeg certainly stops with an error the walk stops too; where it
// may go on the walk goes on, so it counts no less than libjpeg decodes.
class Walker {
public:
    Walker(const std::uint8_t* data, std::size_t size, std::uint64_t byteLimit)
        : data_(data), size_(size), byteLimit_(byteLimit) {}

    JpegScanWork run() {
        if (size_ < 2 || data_[0] != 0xFF || data_[1] != 0xD8) return finish();  // libjpeg wants SOI first
        pos_ = 2;
        int marker = nextMarker();
        while (marker >= 0) {
            switch (marker) {
                case 0xC0:  // sequential and progressive frames, Huffman and arithmetic
                case 0xC1:
                case 0xC2:
                case 0xC9:
                case 0xCA:
                    if (!readFrame(marker)) return finish();
                    break;
                case 0xDA: {
                    if (!readScan()) return finish();
                    const std::uint64_t before = scanned_;
                    marker = endOfScanData();
                    if (!chargeScanData(scanned_ - before)) return finish();
                    continue;
                }
                case 0xDD:
                    if (!readRestartInterval()) return finish();
                    break;
                case 0xC4:
                    if (!readHuffmanTables()) return finish();
                    break;
                case 0xCC:  // tables, comments, DNL: skipped by their length
                case 0xDB:
                case 0xDC:
                case 0xFE: skipSegment(); break;
                case 0x01:  // no parameters
                case 0xD0:
                case 0xD1:
                case 0xD2:
                case 0xD3:
                case 0xD4:
                case 0xD5:
                case 0xD6:
                case 0xD7: break;
                default:
                    if (marker >= 0xE0 && marker <= 0xEF) {
                        skipSegment();
                        break;
                    }
                    return finish();  // EOI, a second SOI, frames libjpeg does not decode, reserved markers
            }
            marker = nextMarker();
        }
        if (marker == kOverLimit) work_.overBudget = true;
        return finish();
    }

private:
    JpegScanWork finish() {
        work_.passes += scanned_;
        if (frame_.arithmetic) work_.dense += scanned_;
        return work_;
    }

    // Bytes that may still be scanned one by one: each counts as a unit.
    std::uint64_t scanLimit() const {
        if (!frame_.usable) return byteLimit_;
        const std::uint64_t spent = work_.passes + scanned_;
        return spent < work_.passBudget ? work_.passBudget - spent : 0;
    }

    // libjpeg's next_marker: skips anything up to a 0xFF, 0xFF fill bytes and
    // stuffed 0xFF 0x00 pairs.
    int nextMarker() {
        for (;;) {
            const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - pos_, scanLimit()));
            const std::uint8_t* const begin = data_ + pos_;
            const std::uint8_t* const end = begin + room;
            const void* ff = std::memchr(begin, 0xFF, room);
            const std::uint8_t* p = ff ? static_cast<const std::uint8_t*>(ff) : end;
            while (p < end && *p == 0xFF) ++p;
            scanned_ += static_cast<std::uint64_t>(p - begin);
            pos_ += static_cast<std::size_t>(p - begin);
            if (p == end) return pos_ < size_ ? kOverLimit : kEnd;
            const int c = *p;
            ++pos_;
            ++scanned_;
            if (c != 0) return c;
        }
    }

    // The marker after a scan's entropy-coded data. libjpeg's decoders stop at
    // any marker, but decoding goes on past restart markers, and past reserved
    // ones (0x01 to 0xBF) where a restart's resynchronisation skips them.
    int endOfScanData() {
        for (;;) {
            const int m = nextMarker();
            if (m < 0 || !(m < 0xC0 || (m >= 0xD0 && m <= 0xD7))) return m;
        }
    }

    bool has(std::size_t bytes) const { return size_ - pos_ >= bytes; }
    unsigned byteAt(std::size_t offset) const { return data_[pos_ + offset]; }
    unsigned wordAt(std::size_t offset) const { return byteAt(offset) << 8 | byteAt(offset + 1); }

    // A length below 2 skips nothing but the length itself, as in libjpeg.
    void skipSegment() {
        if (!has(2)) {
            pos_ = size_;
            return;
        }
        const std::size_t length = std::max<std::size_t>(wordAt(0), 2);
        pos_ = has(length) ? pos_ + length : size_;
    }

    // A DHT segment as libjpeg's get_dht reads it; false where libjpeg stops.
    // Of each AC table only what an AC first scan's block with a coefficient
    // takes at least is kept: the shortest code plus extra bits of a symbol
    // that writes a coefficient (0: the table writes none).
    bool readHuffmanTables() {
        if (!has(2)) return false;
        const std::size_t length = wordAt(0);
        if (length < 2 || !has(length)) return false;
        std::size_t at = 2;
        std::size_t left = length - 2;
        while (left > 16) {
            const unsigned index = byteAt(at);
            std::size_t count = 0;
            for (std::size_t i = 1; i <= 16; ++i) count += byteAt(at + i);
            left -= 17;
            if (count > 256 || count > left) return false;
            left -= count;
            const bool ac = (index & 0x10) != 0;
            const unsigned slot = ac ? index - 0x10 : index;
            if (slot >= acBitsPerWrite_.size()) return false;
            if (ac) {
                unsigned least = 0;
                std::size_t symbol = at + 17;
                for (unsigned bits = 1; bits <= 16; ++bits) {
                    for (unsigned n = byteAt(at + bits); n > 0; --n, ++symbol) {
                        const unsigned extra = byteAt(symbol) & 15;
                        if (extra != 0 && (least == 0 || bits + extra < least)) least = bits + extra;
                    }
                }
                acBitsPerWrite_[slot] = least;
            }
            at += 17 + count;
        }
        if (left != 0) return false;
        pos_ += length;
        return true;
    }

    // Charges what a scan's data can make cost beyond its bits; false when
    // that breaks the limit.
    bool chargeScanData(std::uint64_t bytes) {
        if (pendingBitsPerWrite_ != 0) {
            const std::uint64_t writes = std::min(pendingBlocks_, bytes * 8 / pendingBitsPerWrite_);
            work_.passes += writes * kHuffmanBlockWritten;
        }
        pendingBitsPerWrite_ = 0;
        if (work_.passes + scanned_ > work_.passBudget) {
            work_.overBudget = true;
            return false;
        }
        return true;
    }

    bool readRestartInterval() {
        if (!has(4) || wordAt(0) != 4) return false;
        restartInterval_ = wordAt(2);
        pos_ += 4;
        return true;
    }

    bool readFrame(int marker) {
        if (frame_.seen || !has(8)) return false;  // libjpeg refuses a second frame
        const std::size_t length = wordAt(0);
        const unsigned precision = byteAt(2);
        const std::uint32_t height = wordAt(3);
        const std::uint32_t width = wordAt(5);
        const std::size_t count = byteAt(7);
        if (height == 0 || width == 0 || count == 0 || length != 8 + 3 * count || !has(length)) return false;
        frame_.seen = true;
        frame_.progressive = marker == 0xC2 || marker == 0xCA;
        frame_.arithmetic = marker == 0xC9 || marker == 0xCA;
        frame_.width = width;
        frame_.height = height;
        work_.width = width;
        work_.height = height;
        work_.arithmetic = frame_.arithmetic;
        bool samplingOk = true;
        for (std::size_t i = 0; i < count; ++i) {
            FrameComponent c;
            c.id = static_cast<int>(byteAt(8 + 3 * i));
            c.h = static_cast<int>(byteAt(9 + 3 * i) >> 4);
            c.v = static_cast<int>(byteAt(9 + 3 * i) & 15);
            samplingOk = samplingOk && c.h >= 1 && c.h <= 4 && c.v >= 1 && c.v <= 4;
            frame_.maxH = std::max(frame_.maxH, c.h);
            frame_.maxV = std::max(frame_.maxV, c.v);
            frame_.components.push_back(c);
        }
        pos_ += length;
        // What libjpeg checks when the first scan starts.
        frame_.usable = samplingOk && precision == 8 && count <= 10 && width <= 65500 && height <= 65500;
        if (!frame_.usable) return true;
        std::uint64_t blocks = 0;
        for (FrameComponent& c : frame_.components) {
            c.widthInBlocks = ceilDiv(std::uint64_t{width} * c.h, 8u * frame_.maxH);
            c.heightInBlocks = ceilDiv(std::uint64_t{height} * c.v, 8u * frame_.maxV);
            blocks += c.widthInBlocks * c.heightInBlocks;
        }
        work_.blocks = blocks;
        work_.passBudget = (frame_.arithmetic ? kArithmeticPassBudget : kHuffmanBudget) * blocks + kStreamAllowance;
        work_.denseBudget = frame_.arithmetic ? kArithmeticDenseBudget * blocks + kStreamAllowance : 0;
        return true;
    }

    // Counts a scan; false where libjpeg decodes no further scan.
    bool readScan() {
        if (!frame_.usable || !has(3)) return false;
        const std::size_t length = wordAt(0);
        const std::size_t count = byteAt(2);
        if (count < 1 || count > 4 || length != 6 + 2 * count || !has(length)) return false;
        // The frame's components by id, as libjpeg finds them (among the first four).
        std::array<const FrameComponent*, 4> inScan{};
        unsigned bitsPerWrite = 0;  // the least of the scan's AC tables
        for (std::size_t i = 0; i < count; ++i) {
            const int id = static_cast<int>(byteAt(3 + 2 * i));
            const unsigned table = byteAt(4 + 2 * i) & 15;
            // A table libjpeg does not know stops it at the scan's start; counted as the shortest.
            const unsigned bits = table < acBitsPerWrite_.size() ? acBitsPerWrite_[table] : 2;
            if (bits != 0 && (bitsPerWrite == 0 || bits < bitsPerWrite)) bitsPerWrite = bits;
            const FrameComponent* found = nullptr;
            for (std::size_t ci = 0; ci < frame_.components.size() && ci < 4 && !found; ++ci)
                if (frame_.components[ci].id == id && !inScan[ci]) found = &frame_.components[ci];
            if (!found || std::find(inScan.begin(), inScan.begin() + static_cast<std::ptrdiff_t>(i), found) !=
                              inScan.begin() + static_cast<std::ptrdiff_t>(i))
                return false;
            inScan[i] = found;
        }
        const unsigned ss = byteAt(3 + 2 * count);
        const unsigned se = byteAt(4 + 2 * count);
        const unsigned ah = byteAt(5 + 2 * count) >> 4;
        pos_ += length;

        std::uint64_t mcus = 0;
        std::uint64_t blocksPerMcu = 0;
        if (count == 1) {
            mcus = inScan[0]->widthInBlocks * inScan[0]->heightInBlocks;
            blocksPerMcu = 1;
        } else {
            mcus = ceilDiv(frame_.width, 8u * frame_.maxH) * ceilDiv(frame_.height, 8u * frame_.maxV);
            for (std::size_t i = 0; i < count; ++i) blocksPerMcu += std::uint64_t(inScan[i]->h) * inScan[i]->v;
            if (blocksPerMcu > 10) return false;  // libjpeg's limit for an MCU
        }
        const std::uint64_t blocks = mcus * blocksPerMcu;
        ScanKind kind = kSequential;
        std::uint64_t band = 63;
        if (frame_.progressive) {
            // Scans libjpeg refuses as they start (a bad band, an AC scan of
            // several components) are counted all the same.
            if (ss == 0) {
                kind = ah == 0 ? kDcFirst : kDcRefine;
                band = 0;
            } else {
                kind = ah == 0 ? kAcFirst : kAcRefine;
                band = std::min(std::max(se, ss), 63u) - std::min(ss, 63u) + 1;
            }
        }
        const std::uint64_t restarts = restartInterval_ ? ceilDiv(mcus, restartInterval_) : 0;
        const std::uint64_t setUp = kScanSetUp + kScanComponentSetUp * count;
        ++work_.scans;
        if (frame_.arithmetic) {
            work_.passes += setUp + blocksWork(blocks, kArithmeticPass[kind], band) + restarts * kArithmeticRestart;
            work_.dense += setUp + blocksWork(blocks, kArithmeticDense[kind], band) + restarts * kArithmeticRestart;
        } else {
            work_.passes += setUp + blocksWork(blocks, kHuffman[kind], band) + restarts * kHuffmanRestart;
            if (kind == kAcFirst) {
                pendingBlocks_ = blocks;
                pendingBitsPerWrite_ = bitsPerWrite;
            }
        }
        if (work_.passes + scanned_ > work_.passBudget ||
            (frame_.arithmetic && work_.dense + scanned_ > work_.denseBudget)) {
            work_.overBudget = true;
            return false;
        }
        // A sequential first scan of every component: libjpeg decodes it
        // while it returns rows and then expects the end.
        return frame_.progressive || work_.scans > 1 || count != frame_.components.size();
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t byteLimit_;  // before the frame is known
    std::size_t pos_ = 0;
    std::uint64_t scanned_ = 0;  // bytes looked at one by one
    Frame frame_;
    unsigned restartInterval_ = 0;
    // Huffman AC tables as an AC first scan's data uses them; where no table
    // is defined (libjpeg's standard ones, or none), the least possible.
    std::array<unsigned, 4> acBitsPerWrite_{2, 2, 2, 2};
    std::uint64_t pendingBlocks_ = 0;  // of the scan whose data comes next
    unsigned pendingBitsPerWrite_ = 0;
    JpegScanWork work_;
};

// ---- the strips and tiles of a TIFF page -----------------------------------------------

// A strip or tile counts for its page as its part inside the picture, with
// the padding real writers give the edge tiles of a small picture, up to tiles
// of this side: tiffcp writes a 65535 x 1 picture as 256 tiles of 256 x 256.
constexpr std::uint64_t kLargestPaddedSide = 512;
// Each strip or tile costs libtiff a libjpeg client of its own, whatever it holds.
constexpr std::uint64_t kSegmentAllowance = 1 << 14;

std::uint64_t countedSide(std::uint64_t segment, std::uint64_t start, std::uint64_t picture) {
    const std::uint64_t inside = start < picture ? std::min(segment, picture - start) : 0;
    return std::min(segment, std::max(inside, kLargestPaddedSide));
}

// The work of every stream a page's strips and tiles use, each time they use
// it, against the limits of the part of the picture each covers.
class PageWork {
public:
    void add(const JpegScanWork& work, double countedArea) {
        if (work.blocks == 0) return;  // no frame libjpeg decodes
        const double share = std::min(1.0, countedArea / (static_cast<double>(work.width) * work.height));
        const double blocks = share * static_cast<double>(work.blocks);
        passes_ += static_cast<double>(work.passes);
        passBudget_ += blocks * static_cast<double>(work.arithmetic ? kArithmeticPassBudget : kHuffmanBudget) +
                       kSegmentAllowance;
        if (work.arithmetic) {
            dense_ += static_cast<double>(work.dense);
            denseBudget_ += blocks * static_cast<double>(kArithmeticDenseBudget) + kSegmentAllowance;
        }
    }
    bool overBudget() const { return passes_ > passBudget_ || dense_ > denseBudget_; }

private:
    double passes_ = 0;
    double passBudget_ = kStreamAllowance;
    double dense_ = 0;
    double denseBudget_ = kStreamAllowance;
};

std::string overBudgetText(const JpegScanWork& w) {
    if (w.width == 0) return "too much data before the JPEG frame";
    return "too much decoding work: scan " + std::to_string(w.scans) + " takes a picture of " +
           std::to_string(w.width) + " x " + std::to_string(w.height) + " pixels past what real files of its size cost";
}

}  // namespace

JpegScanWork countJpegScanWork(const std::uint8_t* data, std::size_t size) {
    return Walker(data, size, std::numeric_limits<std::uint64_t>::max()).run();
}

void checkJpegScanWork(const std::uint8_t* data, std::size_t size, const std::string& context) {
    const JpegScanWork work = countJpegScanWork(data, size);
    if (work.overBudget) throw PictureError(context + ": " + overBudgetText(work));
}

void checkTiffJpegStreams(tiff* tif, const std::uint8_t* file, std::size_t fileSize) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::uint32_t segmentWidth = width, segmentHeight = height;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &segmentWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &segmentHeight);
    } else {
        // The last strip's stream may keep the full strip's height.
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &segmentHeight);
        segmentHeight = std::clamp<std::uint32_t>(segmentHeight, 1, std::max<std::uint32_t>(height, 1));
    }
    std::uint16_t samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Reading a stream may cost what decoding its strip may, before its frame
    // tells the stream's own limit.
    const std::uint64_t byteLimit = kHuffmanBudget * ceilDiv(std::min<std::uint32_t>(segmentWidth, 65535), 8) *
                                        ceilDiv(std::min<std::uint32_t>(segmentHeight, 65535), 8) * samples +
                                    kStreamAllowance;
    const std::string kind = tiled ? "tile" : "strip";
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // Where strip or tile i lies in its plane.
    const std::uint64_t across = tiled ? ceilDiv(width, std::max<std::uint32_t>(segmentWidth, 1)) : 1;
    const std::uint64_t down = ceilDiv(height, std::max<std::uint32_t>(segmentHeight, 1));
    const std::uint64_t perPlane = std::max<std::uint64_t>(across * down, 1);

    std::map<std::pair<std::uint64_t, std::uint64_t>, JpegScanWork> walked;  // strips that share a stream share its count
    PageWork page;
    for (std::uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        const std::uint64_t bytes = error ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error || offset > fileSize || bytes > fileSize - offset)
            continue;  // what lies outside the file is refused with the strip table
        auto found = walked.find({offset, bytes});
        if (found == walked.end()) {
            const JpegScanWork work = Walker(file + offset, static_cast<std::size_t>(bytes), byteLimit).run();
            const std::string where = "cannot read TIFF data: " + kind + " " + std::to_string(i);
            if (work.width > segmentWidth || work.height > segmentHeight)
                throw PictureError(where + " holds a JPEG picture of " + std::to_string(work.width) + " x " +
                                   std::to_string(work.height) + " pixels, larger than the " + kind + " (" +
                                   std::to_string(segmentWidth) + " x " + std::to_string(segmentHeight) + ")");
            if (work.overBudget) throw PictureError(where + ": " + overBudgetText(work));
            found = walked.emplace(std::make_pair(offset, bytes), work).first;
        }
        const std::uint64_t inPlane = i % perPlane;
        const std::uint64_t x = tiled ? inPlane % across * segmentWidth : 0;
        const std::uint64_t y = (tiled ? inPlane / across : inPlane) * segmentHeight;
        page.add(found->second,
                 static_cast<double>(countedSide(segmentWidth, x, width)) * countedSide(segmentHeight, y, height));
    }
    if (page.overBudget())
        throw PictureError("cannot read TIFF data: too much decoding work: the JPEG " + kind + "s take a picture of " +
                           std::to_string(width) + " x " + std::to_string(height) +
                           " pixels past what real files of its size cost");
}

}  // namespace imaging
