/*
 * Compresses a LibjpegJob's samples to JPEG bytes in memory with libjpeg. It sets the size and
 * colour space, applies libjpeg's defaults, and lets the job's callbacks adjust settings and add
 * markers. It then writes the rows and copies the memory destination's buffer into a vector.
 */
#include "support/libjpeg_writer.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

std::vector<std::uint8_t> libjpegFile(const LibjpegJob& job) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);  // a fault here ends the program, as for any fixture that cannot be made
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(job.width);
    c.image_height = static_cast<JDIMENSION>(job.height);
    c.input_components = job.components;
    c.in_color_space = job.colorSpace;
    jpeg_set_defaults(&c);
    if (job.configure) job.configure(c);
    jpeg_start_compress(&c, TRUE);
    if (!job.exif.empty()) {
        std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), job.exif.begin(), job.exif.end());
        jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    if (job.writeMarkers) job.writeMarkers(c);
    const std::size_t rowBytes = static_cast<std::size_t>(job.width) * job.components;
    // A sample vector exactly one row long is reused for every line. For example, width 16 with
    // one component needs 16 samples, and all 16 scanlines then read from offset 0.
    const bool oneRow = job.samples.size() == rowBytes;
    while (c.next_scanline < c.image_height) {
        const std::size_t offset = oneRow ? 0 : static_cast<std::size_t>(c.next_scanline) * rowBytes;
        JSAMPROW row = const_cast<JSAMPROW>(job.samples.data() + offset);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest's buffer belongs to the caller once compression ends, so it is copied out and
    // released with std::free.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace testsupport
