#pragma once
// JPEG streams put together byte by byte: any frame, any list of scans with
// the entropy-coded bytes a test chooses, so that tests and benchmarks can
// make the shapes no encoder writes (hundreds of scans, scans that cost a
// pass over the picture for a few bytes).
#include <cstdint>
#include <vector>

namespace testsupport {

struct CraftedComponent {
    int h = 1;  // sampling factors
    int v = 1;
};

struct CraftedScan {
    std::vector<int> components;  // indices into the frame's components
    int ss = 0;
    int se = 0;
    int ah = 0;
    int al = 0;
    std::vector<std::uint8_t> data;  // entropy-coded bytes as stored
};

struct CraftedJpeg {
    int width = 16;
    int height = 16;
    std::vector<CraftedComponent> components = {{}};
    bool progressive = true;
    bool arithmetic = false;
    bool adobe = false;       // an Adobe marker (CMYK stored as is)
    int restartInterval = 0;  // in MCUs, 0: none
    std::vector<CraftedScan> scans;
    // Huffman tables as a DHT segment holds them (16 counts of codes by
    // length, then the symbols); empty: the tables below.
    std::vector<std::uint8_t> dcTable;
    std::vector<std::uint8_t> acTable;
};

// The whole stream, from SOI to EOI. Huffman streams carry one DC table (by
// default a single one-bit code: difference 0) and one AC table (by default
// "0": a run of 16384 to 32767 empty blocks, "10": end of block).
std::vector<std::uint8_t> craftJpeg(const CraftedJpeg& jpeg);

// Entropy-coded bytes of a Huffman AC scan (first or refinement) over
// `blocks` blocks, none of them with a coefficient: runs of 32767 empty blocks.
std::vector<std::uint8_t> emptyBlockRuns(std::uint64_t blocks);

// The blocks one scan of `jpeg` visits.
std::uint64_t blocksInScan(const CraftedJpeg& jpeg, const std::vector<int>& components);

// A TIFF (little-endian, one page, 8-bit samples, JPEG compression) whose
// strips or tiles hold the streams given: strip or tile i holds
// streams[streamOf[i]], so that several can share one stream's bytes.
struct JpegTiff {
    int width = 16;
    int height = 16;
    int samples = 1;
    int photometric = 1;    // 1 grey, 2 RGB, 5 CMYK, 6 YCbCr (4:2:0)
    int rowsPerStrip = 16;  // strips of this many rows, or
    int tileSide = 0;       // tiles of this side
    int tileHeight = 0;     // or of this height, where not square
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<std::size_t> streamOf;  // one a strip or tile
};

std::vector<std::uint8_t> jpegTiff(const JpegTiff& tiff);

}  // namespace testsupport
