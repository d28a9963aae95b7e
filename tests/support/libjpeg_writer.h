#pragma once
// JPEG files written by libjpeg itself, not by our encoder, so that decoder
// tests read what other programs write.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

struct LibjpegJob {
    int width = 16;
    int height = 16;
    int components = 1;
    J_COLOR_SPACE colorSpace = JCS_GRAYSCALE;
    // Rows one after another; a single row is repeated for every line.
    std::vector<std::uint8_t> samples;
    // After the defaults are set: quality, sampling, markers flags ...
    std::function<void(jpeg_compress_struct&)> configure;
    // After the compression has started: extra markers before the frame.
    std::function<void(jpeg_compress_struct&)> writeMarkers;
    // When not empty: an APP1 EXIF block ("Exif", two zero bytes, then these
    // bytes: the TIFF structure), written before any other extra marker.
    std::vector<std::uint8_t> exif;
};

std::vector<std::uint8_t> libjpegFile(const LibjpegJob& job);

}  // namespace testsupport
