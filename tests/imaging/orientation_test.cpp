// Pictures are read upright, as their orientation tag says a viewer shows
// them: JPEG EXIF, TIFF, PNG eXIf and WEBP EXIF, checked against the common
// library; the header probe gives the upright size; every pixel mode turns;
// damaged metadata reads as stored; large pictures, turned in bands, turn
// whole.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs_main_fixtures.h"
#include "imaging/exif_orientation.h"
#include "imaging/picture.h"
#include "support/format_variants.h"
#include "support/libjpeg_writer.h"
#include "support/picture_bytes.h"
#include "support/pil_bridge.h"
#include "support/scratch_files.h"
#include "support/sample_pictures.h"

using namespace imaging;
using picture_bytes::Bytes;
using format_variants::withPngChunk;
using picture_bytes::exifWithOrientation;

namespace {

// Small and lopsided, every pixel different, so that any wrong turn shows.
constexpr int kWidth = 7, kHeight = 4;

Bytes lopsidedRgb() {
    Bytes rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<std::uint8_t>(x * 36 + y * 9 * (c + 1) + c * 70));
    return rgb;
}

// A JPEG by libjpeg (full chroma, so the colours stay close) with the given
// TIFF structure in its EXIF block; none when empty.
Bytes jpegWithExif(const Bytes& exif) {
    testsupport::LibjpegJob job;
    job.width = kWidth, job.height = kHeight, job.components = 3, job.colorSpace = JCS_RGB;
    job.samples = lopsidedRgb();
    job.configure = [](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 95, TRUE);
        c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    };
    job.exif = exif;
    return testsupport::libjpegFile(job);
}

// A TIFF by libtiff tagged with `orientation` (none when 0), of contiguous
// or separate planes; with `bigTiff` a BigTIFF (8-byte counts and offsets).
Bytes tiffWithOrientation(const std::string& path, unsigned orientation, bool bigEndian, bool planar,
                          bool bigTiff = false) {
    const std::string mode = std::string("w") + (bigTiff ? "8" : "") + (bigEndian ? "b" : "l");
    TIFF* tif = TIFFOpen(path.c_str(), mode.c_str());
    if (!tif) return {};
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    if (ok && orientation) ok = TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    const Bytes rgb = lopsidedRgb();
    for (int plane = 0; ok && plane < (planar ? 3 : 1); ++plane) {
        for (int y = 0; ok && y < kHeight; ++y) {
            Bytes row;
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    if (!planar || c == plane) row.push_back(rgb[(y * kWidth + x) * 3 + c]);
            ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) >= 0;
        }
    }
    TIFFClose(tif);
    return ok ? testsupport::readBytes(path) : Bytes();
}

Picture lopsidedPicture() {
    Picture p(kWidth, kHeight, PixelMode::RGB);
    p.data = lopsidedRgb();
    return p;
}

Bytes webpWithExif(const Bytes& exif) { return format_variants::webpLosslessWithExif(lopsidedRgb(), kWidth, kHeight, exif); }

struct TaggedFile {
    std::string name;
    Bytes bytes;
};

// Ours against the common library's upright reading of the same files, and
// the probe, from memory and from the file, against our decoder.
void expectReadAsTheCommonLibraryShowsThem(const std::vector<TaggedFile>& files, const QTemporaryDir& dir) {
    std::vector<std::string> paths;
    for (const TaggedFile& f : files) {
        paths.push_back(QDir(dir.path()).filePath(QString::fromStdString(f.name)).toStdString());
        ASSERT_FALSE(f.bytes.empty()) << f.name;
        testsupport::writeBytes(paths.back(), f.bytes);
    }
    const std::vector<pil_bridge::PilPicture> pil = pil_bridge::pilRead(paths, true);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        const Picture ours = decodePicture(files[i].bytes);
        EXPECT_EQ(ours.width, pil[i].width);
        EXPECT_EQ(ours.height, pil[i].height);
        EXPECT_EQ(sample_pictures::toRgba(ours), pil[i].rgba);
        for (const PictureInfo& info : {probePicture(files[i].bytes.data(), files[i].bytes.size()),
                                        probePictureFile(paths[i])}) {
            EXPECT_EQ(info.width, ours.width);
            EXPECT_EQ(info.height, ours.height);
        }
    }
}

TEST(Orientation, JpegAndTiffOfEveryOrientationReadAsTheCommonLibraryShowsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TaggedFile> files;
    // 0: no tag at all. Odd orientations in big-endian byte order, and as
    // planar TIFF files.
    for (unsigned o = 0; o <= 8; ++o) {
        const bool odd = o % 2 == 1;
        const std::string name = "tagged_" + std::to_string(o);
        files.push_back({name + ".jpg", jpegWithExif(o ? exifWithOrientation(o, odd) : Bytes())});
        const std::string tiffPath = QDir(dir.path()).filePath(QString::fromStdString(name + "_libtiff.tif")).toStdString();
        files.push_back({name + ".tif", tiffWithOrientation(tiffPath, o, odd, odd)});
    }
    expectReadAsTheCommonLibraryShowsThem(files, dir);
    EXPECT_EQ(decodePicture(files[2 * 6].bytes).width, kHeight);  // tagged 6: upright, portrait
}

// A BigTIFF directory entry holds its count and value in 8 bytes each:
// the tag is read there, in either byte order, and turns the picture; the
// probe gives the upright size.
TEST(Orientation, BigTiffOfEitherByteOrderIsTurned) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        unsigned orientation;
        bool bigEndian;
    } cases[] = {{6, false}, {3, true}, {8, true}, {2, false}};
    // Pillow 9 reads no big-endian BigTIFF: the expected picture is the
    // stored one turned as EveryPixelModeTurns checks against the tag.
    for (const auto& c : cases) {
        const std::string name = "bigtiff_" + std::to_string(c.orientation) + (c.bigEndian ? "_big_endian" : "");
        SCOPED_TRACE(name);
        const std::string path = QDir(dir.path()).filePath(QString::fromStdString(name + ".tif")).toStdString();
        const Bytes file = tiffWithOrientation(path, c.orientation, c.bigEndian, false, true);
        ASSERT_GT(file.size(), 3u);
        ASSERT_EQ(file[2] + file[3], 43) << "BigTIFF";
        Picture upright = lopsidedPicture();
        turnUpright(upright, static_cast<int>(c.orientation));
        const Picture read = decodePicture(file);
        EXPECT_EQ(read.width, upright.width);
        EXPECT_EQ(read.data, upright.data);
        for (const PictureInfo& info : {probePicture(file.data(), file.size()), probePictureFile(path)}) {
            EXPECT_EQ(info.width, upright.width);
            EXPECT_EQ(info.height, upright.height);
        }
    }
    // The shared BigTIFF samples (30 x 20, tagged 6 and 3) read upright too.
    int samples = 0;
    for (const format_variants::Variant& v : format_variants::allVariants()) {
        if (v.name.rfind("tiff_bigtiff_orientation", 0) != 0) continue;
        SCOPED_TRACE(v.name);
        ++samples;
        const bool quarter = v.name.find("orientation_6") != std::string::npos;
        const Picture read = decodePicture(v.bytes);
        EXPECT_EQ(read.width, quarter ? 20 : 30);
        const PictureInfo info = probePicture(v.bytes.data(), v.bytes.size());
        EXPECT_EQ(info.width, read.width);
        EXPECT_EQ(info.height, read.height);
    }
    EXPECT_EQ(samples, 2);
}

TEST(Orientation, PngAndWebpExifChunksTurnThePicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Bytes png = encodePicture(lopsidedPicture(), "png");
    Bytes unannounced = webpWithExif(exifWithOrientation(6));
    ASSERT_GT(unannounced.size(), 20u);
    unannounced[20] &= static_cast<std::uint8_t>(~0x08);  // the extended header's EXIF flag
    const std::vector<TaggedFile> files = {
        {"exif_before_data_8.png", withPngChunk(png, "eXIf", exifWithOrientation(8), "IDAT")},
        // As files in the wild have it: after the pixel data, which a probe of the file does not read.
        {"exif_after_data_6.png", withPngChunk(png, "eXIf", exifWithOrientation(6, true), "IEND")},
        {"exif_5.webp", webpWithExif(exifWithOrientation(5))},
        {"exif_3_big_endian.webp", webpWithExif(exifWithOrientation(3, true))},
        {"exif_not_announced.webp", unannounced},
    };
    expectReadAsTheCommonLibraryShowsThem(files, dir);
    EXPECT_EQ(decodePicture(files[1].bytes).width, kHeight);
}

// ---- every mode ------------------------------------------------------------------------

// Where the stored pixel (x, y) of a w x h picture shows, by the tag's own
// definition: the side of the shown picture that the stored top row and the
// stored left column lie on.
struct Shown {
    int x, y;
};

Shown shownAt(int orientation, int x, int y, int w, int h) {
    static const char* const kSides[9] = {"", "tl", "tr", "br", "bl", "lt", "rt", "rb", "lb"};
    const char row0 = kSides[orientation][0], column0 = kSides[orientation][1];
    if (row0 == 't' || row0 == 'b') return {column0 == 'l' ? x : w - 1 - x, row0 == 't' ? y : h - 1 - y};
    return {row0 == 'l' ? y : h - 1 - y, column0 == 't' ? x : w - 1 - x};
}

// How many stored pixels of `stored` are not where orientation `o` shows
// them in `turned`, and the first of them.
std::size_t misplacedPixels(const Picture& stored, const Picture& turned, int o, std::string& first) {
    const int w = stored.width, h = stored.height;
    const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel(stored.mode));
    std::size_t misplaced = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Shown at = shownAt(o, x, y, w, h);
            const std::uint8_t* expected = stored.row(y) + x * pixelBytes;
            if (std::equal(expected, expected + pixelBytes, turned.row(at.y) + at.x * pixelBytes)) continue;
            if (misplaced++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
        }
    return misplaced;
}

TEST(Orientation, EveryPixelModeTurnsAndKeepsItsPaletteKeyAndProfile) {
    const int w = 5, h = 3;
    for (PixelMode mode : {PixelMode::Bilevel, PixelMode::L, PixelMode::LA, PixelMode::P, PixelMode::RGB,
                           PixelMode::RGBA, PixelMode::CMYK, PixelMode::I16, PixelMode::I, PixelMode::F}) {
        Picture stored = sample_pictures::patternPicture(mode, w, h);
        if (mode == PixelMode::P) stored.paletteAlpha = {255, 0, 128};
        stored.iccProfile = {1, 2, 3, 4};
        stored.colourKey = {7};
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(std::string(modeName(mode)) + ", orientation " + std::to_string(o));
            Picture turned = stored;
            turnUpright(turned, o);
            const bool swapped = o >= 5;
            ASSERT_EQ(turned.width, swapped ? h : w);
            ASSERT_EQ(turned.height, swapped ? w : h);
            ASSERT_EQ(turned.data.size(), stored.data.size());
            std::string first;
            EXPECT_EQ(misplacedPixels(stored, turned, o, first), 0u) << "first stored pixel not in its place: " << first;
            EXPECT_EQ(turned.palette, stored.palette);
            EXPECT_EQ(turned.paletteAlpha, stored.paletteAlpha);
            EXPECT_EQ(turned.iccProfile, stored.iccProfile);
            EXPECT_EQ(turned.colourKey, stored.colourKey);
        }
    }
}

// Turns of pictures of several megabytes are split into bands of rows on
// threads of their own (on a machine of two cores or more). Sides that are
// primes, and half the height too, leave rows over for any number of bands:
// 1 to 4 bytes a pixel give 2 to 5 bands of 4 MiB, and every pixel must
// still land where the orientation puts it.
TEST(Orientation, PicturesSplitIntoBandsTurnWhole) {
    const int w = 2053, h = 2063;  // h / 2 = 1031
    for (PixelMode mode : {PixelMode::L, PixelMode::I16, PixelMode::RGB, PixelMode::RGBA}) {
        Picture stored(w, h, mode);
        for (std::size_t i = 0; i < stored.data.size(); ++i) {
            const std::uint64_t v = (i + 1) * 0x9E3779B97F4A7C15ull;
            stored.data[i] = static_cast<std::uint8_t>(v >> 56);
        }
        for (int o = 2; o <= 8; ++o) {
            SCOPED_TRACE(std::string(modeName(mode)) + ", orientation " + std::to_string(o));
            Picture turned = stored;
            turnUpright(turned, o);
            const bool swapped = o >= 5;
            ASSERT_EQ(turned.width, swapped ? h : w);
            ASSERT_EQ(turned.height, swapped ? w : h);
            ASSERT_EQ(turned.data.size(), stored.data.size());
            std::string first;
            EXPECT_EQ(misplacedPixels(stored, turned, o, first), 0u) << "first stored pixel not in its place: " << first;
        }
    }
}

// ---- damaged metadata ---------------------------------------------------------------------

// Little-endian TIFF structures that a careless reader would take for
// orientation 6.
const struct {
    const char* name;
    Bytes exif;
} kDamaged[] = {
    {"directory claims more entries than the block holds",
     {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
    {"directory offset past the end",
     {'I', 'I', 42, 0, 0, 1, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
    // The first directory links to a second (a thumbnail's) and back.
    {"directories in a loop, the tag in the second",
     {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x00, 0x01, 4, 0, 1, 0, 0, 0, 7, 0, 0, 0, 26, 0, 0, 0,
      1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0}},
    // 0x80000001 values of two bytes: 2 bytes where the count's product wraps at 32 bits.
    {"value count that overflows",
     {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0x80, 6, 0, 0, 0, 0, 0, 0, 0}},
    {"directory of no entries", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"value 0", exifWithOrientation(0)},
    {"value 9", exifWithOrientation(9)},
    {"value as text", {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 2, 0, 2, 0, 0, 0, '6', 0, 0, 0, 0, 0, 0, 0}},
    {"no byte order", {'I', 'M', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
    {"cut in its header", {'I', 'I', 42, 0, 8}},
};

void expectAsStored(const Bytes& file, const Picture& stored) {
    const Picture read = decodePicture(file);
    EXPECT_EQ(read.width, stored.width);
    EXPECT_EQ(read.height, stored.height);
    EXPECT_EQ(read.data, stored.data);
    const PictureInfo info = probePicture(file.data(), file.size());
    EXPECT_EQ(info.width, stored.width);
    EXPECT_EQ(info.height, stored.height);
}

TEST(Orientation, DamagedMetadataReadsAsStored) {
    const Picture stored = decodePicture(jpegWithExif({}));
    ASSERT_EQ(stored.width, kWidth);
    const Bytes png = encodePicture(lopsidedPicture(), "png");
    for (const auto& c : kDamaged) {
        SCOPED_TRACE(c.name);
        expectAsStored(jpegWithExif(c.exif), stored);
        expectAsStored(withPngChunk(png, "eXIf", c.exif, "IEND"), lopsidedPicture());
    }
    // A PNG chunk whose checksum fails is dropped.
    Bytes badChecksum = withPngChunk(png, "eXIf", exifWithOrientation(6), "IDAT");
    badChecksum[33 + 8 + 18] ^= 1;  // after the header chunk: the value, which the checksum covers
    expectAsStored(badChecksum, lopsidedPicture());
}

TEST(Orientation, TiffTaggedOutsideTheRangeReadsAsStored) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath("tagged.tif").toStdString();
    const Bytes tagged = tiffWithOrientation(path, 6, false, false);
    const Bytes entry = {0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0};
    const auto at = std::search(tagged.begin(), tagged.end(), entry.begin(), entry.end());
    ASSERT_NE(at, tagged.end());
    const std::size_t value = static_cast<std::size_t>(at - tagged.begin()) + 8;
    for (std::uint8_t bad : {0, 9, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(bad));
        Bytes file = tagged;
        file[value] = bad;
        expectAsStored(file, lopsidedPicture());
    }
}

}  // namespace
