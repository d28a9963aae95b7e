// Inputs of the decoding-work table of scripts/bench.sh: real files of scan
// scripts encoders write beyond libjpeg's own, next to libjpeg's progressive
// script; crafted JPEG streams whose scans each cost libjpeg a pass over the
// picture for a few bytes, and real files of the same size and layout written
// by libjpeg and libtiff.
//   jpeg_work_inputs DIR
#include <csignal>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>

#include "photo_like.h"
#include "support/crafted_jpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::CraftedJpeg;
using testsupport::CraftedScan;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "jpeg_work_inputs: %s\n", what.c_str());
    std::exit(1);
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) fail("cannot write " + path);
}

// Row y of a photo-like picture (the benchmark's photo, its red, green and
// blue as the first samples, a fourth from red and blue), a row at a time so
// that the largest pictures never lie whole in memory.
class PhotoRows {
public:
    PhotoRows(int width, int components) : width_(width), components_(components) {}
    const std::uint8_t* row(int y) {
        if (y / kBand != bandIndex_) {
            bandIndex_ = y / kBand;
            // The photo's pattern repeats every kBand rows shifted by the band: cheap and photo-like.
            band_ = bench::photoLikePicture(width_, kBand);
        }
        const std::uint8_t* rgb = band_.row(y % kBand);
        out_.resize(static_cast<std::size_t>(width_) * components_);
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t* p = rgb + 3 * ((x + 37 * bandIndex_) % width_);
            std::uint8_t* o = out_.data() + static_cast<std::size_t>(x) * components_;
            if (components_ == 1) o[0] = static_cast<std::uint8_t>((p[0] * 3 + p[1] * 6 + p[2]) / 10);
            for (int c = 0; c < components_ && components_ > 1; ++c)
                o[c] = c < 3 ? p[c] : static_cast<std::uint8_t>((p[0] + p[2]) / 2);
        }
        return out_.data();
    }

private:
    static constexpr int kBand = 512;
    int width_;
    int components_;
    imaging::Picture band_;
    int bandIndex_ = -1;
    std::vector<std::uint8_t> out_;
};

// A real photo at quality 90 through libjpeg, rows generated as it goes.
void writeRealJpeg(const std::string& path, int width, int height, int components,
                   const std::function<void(jpeg_compress_struct&)>& configure) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("cannot create " + path);
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);  // a fault here ends the program
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    configure(c);
    jpeg_start_compress(&c, TRUE);
    PhotoRows rows(width, components);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    if (std::ferror(file) || std::fclose(file) != 0) fail("cannot write " + path);
}

void progressiveArithmetic(jpeg_compress_struct& c) {
    jpeg_simple_progression(&c);
    c.arith_code = TRUE;
}

void progressive(jpeg_compress_struct& c) { jpeg_simple_progression(&c); }

// Scan scripts as cjpeg -scans takes them: "coef" a scan per coefficient of
// the first component (66 scans, grey 64), "coef100" the same at one bit less
// with refinements (100), "sa" five bits of successive approximation (21,
// grey 9), "sa1" the same with the DC at one bit (20, grey 8).
std::vector<jpeg_scan_info> script(const std::string& name, int components) {
    std::vector<jpeg_scan_info> scans;
    auto add = [&](std::vector<int> comps, int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = static_cast<int>(comps.size());
        for (std::size_t i = 0; i < comps.size(); ++i) s.component_index[i] = comps[i];
        s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
        scans.push_back(s);
    };
    const std::vector<int> all = components == 1 ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
    if (name == "coef" || name == "coef100") {
        const int al = name == "coef" ? 0 : 1;
        add(all, 0, 0, 0, al);
        for (int k = 1; k < 64; ++k) add({0}, k, k, 0, al);
        for (int c = 1; c < components; ++c) add({c}, 1, 63, 0, al);
        if (al == 1) {
            add(all, 0, 0, 1, 0);
            if (components == 1) {
                for (int k = 1; k <= 34; ++k) add({0}, k, k, 1, 0);
                add({0}, 35, 63, 1, 0);
            } else {
                for (int k = 1; k <= 61; k += 2) add({0}, k, k + 1, 1, 0);
                for (int c = 1; c < components; ++c) add({c}, 1, 63, 1, 0);
            }
        }
    } else {  // "sa", "sa1"
        const int dcBits = name == "sa" ? 2 : 1;
        add(all, 0, 0, 0, dcBits);
        for (int al = dcBits - 1; al >= 0; --al) add(all, 0, 0, al + 1, al);
        for (int c = 0; c < components; ++c) {
            add({c}, 1, 63, 0, 5);
            for (int al = 4; al >= 0; --al) add({c}, 1, 63, al + 1, al);
        }
    }
    return scans;
}

// A photo written with one of the scripts above ("prog": libjpeg's own).
void writeScriptJpeg(const std::string& path, int width, int height, int components, const std::string& name,
                     bool arithmetic) {
    std::vector<jpeg_scan_info> scans = name == "prog" ? std::vector<jpeg_scan_info>{} : script(name, components);
    writeRealJpeg(path, width, height, components, [&](jpeg_compress_struct& c) {
        if (scans.empty()) {
            jpeg_simple_progression(&c);
        } else {
            c.scan_info = scans.data();
            c.num_scans = static_cast<int>(scans.size());
        }
        c.arith_code = arithmetic ? TRUE : FALSE;
    });
}

// libjpeg set up to write a grey picture into memory.
class GreyCompressor {
public:
    GreyCompressor(int width, int height, bool arithmetic) {
        c.err = jpeg_std_error(&errors_);
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &buffer_, &size_);
        c.image_width = static_cast<JDIMENSION>(width);
        c.image_height = static_cast<JDIMENSION>(height);
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&c);
        c.arith_code = arithmetic ? TRUE : FALSE;
    }
    ~GreyCompressor() {
        jpeg_destroy_compress(&c);
        std::free(buffer_);
    }
    GreyCompressor(const GreyCompressor&) = delete;
    GreyCompressor& operator=(const GreyCompressor&) = delete;

    // What was written, once jpeg_finish_compress has run.
    Bytes bytes() const { return Bytes(buffer_, buffer_ + size_); }

    jpeg_compress_struct c{};

private:
    jpeg_error_mgr errors_{};
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

// A grey stream of libjpeg's with the DC and the AC band split in `scans` - 1
// parts, as a tile of a TIFF.
Bytes bandedStream(int width, int height, int scans, bool arithmetic) {
    GreyCompressor grey(width, height, arithmetic);
    jpeg_compress_struct& c = grey.c;
    std::vector<jpeg_scan_info> info(static_cast<std::size_t>(scans));
    for (int i = 0; i < scans; ++i) {
        info[i].comps_in_scan = 1;
        info[i].Ss = i == 0 ? 0 : 1 + (i - 1) * 63 / (scans - 1);
        info[i].Se = i == 0 ? 0 : i * 63 / (scans - 1);
    }
    c.scan_info = info.data();
    c.num_scans = scans;
    c.write_JFIF_header = FALSE;
    jpeg_start_compress(&c, TRUE);
    PhotoRows rows(width, 1);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return grey.bytes();
}

// A real grey TIFF of JPEG tiles of 256 x 256 as tiffcp -t -c jpeg writes it,
// the edge tiles padded.
void writeRealTiledTiff(const std::string& path, int width, int height) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) fail("cannot create " + path);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    constexpr int side = 256;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
    PhotoRows rows(width, 1);
    std::vector<std::uint8_t> tile(side * side);
    bool ok = true;
    for (int y = 0; y < height && ok; y += side) {
        for (int x = 0; x < width && ok; x += side) {
            std::fill(tile.begin(), tile.end(), 0);
            for (int r = 0; r < side && y + r < height; ++r) {
                const std::uint8_t* row = rows.row(y + r);
                for (int i = 0; i < side && x + i < width; ++i) tile[r * side + i] = row[x + i];
            }
            ok = TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0) > 0;
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok) fail("cannot write " + path);
}

// A real CMYK TIFF of JPEG strips as libtiff writes them.
void writeRealJpegTiff(const std::string& path, int width, int height, int rowsPerStrip) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) fail("cannot create " + path);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    PhotoRows rows(width, 4);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rows.row(y)), static_cast<std::uint32_t>(y), 0) == 1;
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok) fail("cannot write " + path);
}

// Every block of a grey picture holding large coefficients, arithmetic coded:
// a DC scan and one AC scan of the whole band, as libjpeg writes them.
Bytes denseArithmetic(int width, int height, bool progressiveScans) {
    GreyCompressor grey(width, height, true);
    jpeg_compress_struct& c = grey.c;
    const JDIMENSION across = static_cast<JDIMENSION>((width + 7) / 8), down = static_cast<JDIMENSION>((height + 7) / 8);
    jvirt_barray_ptr blocks = c.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE,
                                                         across, down, 1);
    c.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&c));
    for (JDIMENSION by = 0; by < down; ++by) {
        JBLOCKARRAY row = c.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&c), blocks, by, 1, TRUE);
        for (JDIMENSION bx = 0; bx < across; ++bx)
            for (int k = 1; k < DCTSIZE2; ++k) row[0][bx][k] = 100;
    }
    jpeg_scan_info scans[2] = {};
    scans[0].comps_in_scan = scans[1].comps_in_scan = 1;
    scans[1].Ss = 1, scans[1].Se = 63;
    if (progressiveScans) c.scan_info = scans, c.num_scans = 2;
    jpeg_write_coefficients(&c, &blocks);
    jpeg_finish_compress(&c);
    return grey.bytes();
}

// The dense file's AC scan with its data cut to `keep` bytes, `copies` times:
// the coder, trained by those bytes, decodes the rest of every copy as densely
// for nothing.
Bytes denseScans(const Bytes& dense, std::size_t keep, int copies) {
    std::size_t scan = 0;
    for (std::size_t i = 0; i + 1 < dense.size(); ++i)
        if (dense[i] == 0xFF && dense[i + 1] == 0xDA) scan = i;
    const std::size_t data = scan + 2 + (dense[scan + 2] << 8 | dense[scan + 3]);
    if (scan == 0 || data + keep + 2 > dense.size()) fail("unexpected dense stream");
    Bytes out(dense.begin(), dense.begin() + static_cast<std::ptrdiff_t>(scan));
    for (int i = 0; i < copies; ++i)
        out.insert(out.end(), dense.begin() + static_cast<std::ptrdiff_t>(scan),
                   dense.begin() + static_cast<std::ptrdiff_t>(data + keep));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

CraftedJpeg crafted(int width, int height, std::vector<testsupport::CraftedComponent> components, bool arithmetic) {
    CraftedJpeg j;
    j.width = width, j.height = height, j.components = std::move(components), j.arithmetic = arithmetic;
    j.adobe = j.components.size() == 4;
    return j;
}

Bytes repeated(CraftedJpeg j, CraftedScan scan, int count, bool emptyBlockRuns = false) {
    if (emptyBlockRuns) scan.data = testsupport::emptyBlockRuns(testsupport::blocksInScan(j, scan.components));
    j.scans.assign(static_cast<std::size_t>(count), scan);
    return testsupport::craftJpeg(j);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const std::vector<testsupport::CraftedComponent> cmyk = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    const std::vector<testsupport::CraftedComponent> ycc420 = {{2, 2}, {1, 1}, {1, 1}};
    const CraftedScan dcFirst4 = {{0, 1, 2, 3}, 0, 0, 0, 0, {}};
    const CraftedScan dcRefine4 = {{0, 1, 2, 3}, 0, 0, 1, 0, {}};
    const CraftedScan dcFirst3 = {{0, 1, 2}, 0, 0, 0, 0, {}};
    const CraftedScan acRefine = {{0}, 1, 63, 1, 0, {}};

    writeFile(dir + "crafted_cmyk_arith_8000x5000_251dc.jpg", repeated(crafted(8000, 5000, cmyk, true), dcRefine4, 251));
    writeFile(dir + "crafted_cmyk_arith_13370x13380_56dcfirst.jpg",
              repeated(crafted(13370, 13380, cmyk, true), dcFirst4, 56));
    writeFile(dir + "crafted_cmyk_arith_13370x13380_56dcrefine.jpg",
              repeated(crafted(13370, 13380, cmyk, true), dcRefine4, 56));
    writeFile(dir + "crafted_420_8000x5000_251dc.jpg", repeated(crafted(8000, 5000, ycc420, false), dcFirst3, 251));
    writeFile(dir + "crafted_grey_5000x4000_500refine.jpg",
              repeated(crafted(5000, 4000, {{1, 1}}, false), acRefine, 500, true));
    writeFile(dir + "crafted_grey_5000x4000_10refine.jpg",  // as many as the earlier bound let through
              repeated(crafted(5000, 4000, {{1, 1}}, false), acRefine, 10, true));
    writeFile(dir + "crafted_grey_5000x4000_16refine.jpg",  // as many as the bound lets through
              repeated(crafted(5000, 4000, {{1, 1}}, false), acRefine, 16, true));
    const Bytes dense = denseArithmetic(5000, 4000, true);
    writeFile(dir + "crafted_grey_arith_5000x4000_1dense.jpg", denseScans(dense, 2000, 1));
    writeFile(dir + "crafted_grey_arith_5000x4000_3dense.jpg", denseScans(dense, 2000, 3));
    writeFile(dir + "real_grey_arith_5000x4000_dense.jpg", denseArithmetic(5000, 4000, false));

    testsupport::JpegTiff tiff;
    tiff.width = 13370, tiff.height = 13380, tiff.samples = 4, tiff.photometric = 5, tiff.rowsPerStrip = 312;
    tiff.streams = {repeated(crafted(13370, 312, cmyk, true), dcRefine4, 99)};
    tiff.streamOf.assign(43, 0);
    writeFile(dir + "crafted_tiff_cmyk_13370x13380_43strips_99dc.tif", testsupport::jpegTiff(tiff));

    // The picture of the tester's report: 65535 x 1 grey, 4096 tiles of 16 x 65500 sharing one stream.
    for (const bool arithmetic : {false, true}) {
        testsupport::JpegTiff shared;
        shared.width = 65535, shared.height = 1, shared.tileSide = 16, shared.tileHeight = 65500;
        shared.streams = {bandedStream(16, 65500, arithmetic ? 7 : 12, arithmetic)};
        shared.streamOf.assign(4096, 0);
        writeFile(dir + (arithmetic ? "crafted_tiff_grey_65535x1_4096tiles_7arith.tif"
                                    : "crafted_tiff_grey_65535x1_4096tiles_12scans.tif"),
                  testsupport::jpegTiff(shared));
    }
    writeRealTiledTiff(dir + "real_tiff_grey_65535x1_256tiles.tif", 65535, 1);
    for (const bool arithmetic : {false, true}) {
        const std::string coder = arithmetic ? "_arith" : "";
        for (const int components : {3, 1}) {
            const std::string layout = components == 3 ? "420" : "grey";
            for (const char* name : {"prog", "coef", "sa", "sa1", "coef100"})
                writeScriptJpeg(dir + "script_" + layout + coder + "_6000x4000_" + name + ".jpg", 6000, 4000,
                                components, name, arithmetic);
        }
    }

    writeRealJpeg(dir + "real_cmyk_arith_8000x5000.jpg", 8000, 5000, 4, progressiveArithmetic);
    writeRealJpeg(dir + "real_420_8000x5000.jpg", 8000, 5000, 3, progressive);
    writeRealJpeg(dir + "real_grey_5000x4000.jpg", 5000, 4000, 1, progressive);
    writeRealJpeg(dir + "real_grey_arith_5000x4000.jpg", 5000, 4000, 1, progressiveArithmetic);
    writeRealJpeg(dir + "real_cmyk_arith_13370x13380.jpg", 13370, 13380, 4, progressiveArithmetic);
    writeRealJpegTiff(dir + "real_tiff_cmyk_13370x13380_43strips.tif", 13370, 13380, 312);
    return 0;
}
