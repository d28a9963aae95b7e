#pragma once
// What decoding a JPEG stream costs libjpeg, counted from the stream's markers
// before libjpeg sees it.
//
// libjpeg reads every scan of a progressive (or multi-scan) stream into a
// buffer of the whole picture's coefficients before it returns a row, and a
// scan costs a pass over the blocks it covers however few bytes it holds; with
// arithmetic coding a few bytes can even make every block of a scan decode as
// densely as the busiest real picture's. A stream may cost what a real file of
// its frame's size and layout costs, with generous headroom, and no more,
// beyond what its bytes cost to decode (which a real file of as many bytes
// costs as well).
#include <cstddef>
#include <cstdint>
#include <string>

struct tiff;  // libtiff's TIFF

namespace imaging {

// Work is counted in units of about a nanosecond of libjpeg-turbo on a
// current x86 core.
struct JpegScanWork {
    std::uint32_t width = 0;  // of the frame; 0 when the stream has none
    std::uint32_t height = 0;
    std::uint64_t blocks = 0;  // of the frame, which the limits are counted by
    bool arithmetic = false;
    std::uint32_t scans = 0;   // counted, the one that broke a limit included
    std::uint64_t passes = 0;  // the passes over the blocks, as empty or small scans cost them
    std::uint64_t passBudget = 0;
    std::uint64_t dense = 0;        // arithmetic coding: the most the scans' content can cost
    std::uint64_t denseBudget = 0;  // 0 for Huffman coding, whose content costs what its bytes do
    bool overBudget = false;        // counting stopped at the scan that broke a limit
};

// Walks the markers as libjpeg reads them (skipping the entropy-coded data)
// and counts each scan libjpeg would decode: the blocks it visits, weighed by
// what a block of that kind of scan costs, plus setting it up and its
// restarts. Stops at the first scan over a limit.
JpegScanWork countJpegScanWork(const std::uint8_t* data, std::size_t size);

// Throws PictureError ("<context>: too much decoding work ...") when the
// stream's scans are over a limit.
void checkJpegScanWork(const std::uint8_t* data, std::size_t size, const std::string& context);

// Each JPEG-compressed strip or tile of the TIFF page `tif`, whose file is
// `file`: libtiff decodes each with its own libjpeg client, so each stream
// must hold a picture no larger than its strip or tile and pass the same
// bound; and the streams of all strips and tiles together, a stream counted
// each time a strip or tile uses it, may cost what a real file of the page's
// size and layout costs. Throws PictureError ("cannot read TIFF data: ...").
void checkTiffJpegStreams(tiff* tif, const std::uint8_t* file, std::size_t fileSize);

}  // namespace imaging
