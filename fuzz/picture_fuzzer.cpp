// Arbitrary bytes into the picture decoders. Whatever decodes must be a
// consistent picture; small ones are then resized and encoded into every
// format that stores their mode, and the lossless formats must read their own
// output back with the same pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/sample_pictures.h"
#include "imaging/picture.h"

using namespace imaging;

namespace {

// Larger pictures are only decoded: encoding them would slow every run down.
constexpr std::uint64_t kEncodeLimit = 1u << 16;
constexpr std::uint64_t kResizeLimit = 1u << 12;

const char* const kFormats[] = {"bmp", "tga", "ico", "eps", "png", "jpeg", "webp", "tiff"};

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "picture fuzzer: %s\n", what.c_str());
    std::abort();
}

void checkConsistent(const Picture& p, const char* where) {
    if (p.width <= 0 || p.height <= 0 || p.data.size() != p.rowBytes() * p.height)
        fault(std::string(where) + ": pixel buffer does not match the size");
    if (p.mode == PixelMode::P) {
        if (p.palette.size() % 3 != 0 || p.palette.size() > 768) fault(std::string(where) + ": bad palette size");
        for (std::uint8_t v : p.data)
            if (3u * v >= p.palette.size()) fault(std::string(where) + ": palette index past the palette");
    }
    if (p.mode == PixelMode::Bilevel)
        for (std::uint8_t v : p.data)
            if (v != 0 && v != 255) fault(std::string(where) + ": mode 1 sample not 0 or 255");
}

bool hasRgbaView(PixelMode m) {
    return m != PixelMode::CMYK && m != PixelMode::I16 && m != PixelMode::I && m != PixelMode::F;
}

// BMP and TIFF drop palette alpha; everything else our lossless writers keep.
void checkReadsBack(const Picture& original, const std::string& format, const std::vector<std::uint8_t>& encoded) {
    Picture back;
    try {
        back = decodePicture(encoded);
    } catch (const PictureError& e) {
        fault(format + " cannot read its own output: " + e.what());
    }
    checkConsistent(back, format.c_str());
    if (back.width != original.width || back.height != original.height) fault(format + " changed the size");
    if (!hasRgbaView(original.mode) || !hasRgbaView(back.mode)) return;
    std::vector<std::uint8_t> a = sample_pictures::toRgba(original);
    std::vector<std::uint8_t> b = sample_pictures::toRgba(back);
    if ((format == "bmp" || format == "tiff") && original.mode == PixelMode::P)
        for (std::size_t i = 3; i < a.size(); i += 4) a[i] = 255;
    if (a != b) fault(format + " changed the pixels of a " + modeName(original.mode) + " picture");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Picture picture;
    try {
        picture = decodePicture(data, size);
    } catch (const PictureError&) {
        return 0;
    }
    checkConsistent(picture, picture.format.c_str());
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (pixels > kEncodeLimit) return 0;

    if (pixels <= kResizeLimit) {
        try {
            checkConsistent(resizeLanczos(picture, picture.width / 2 + 1, picture.height + 3), "resize");
        } catch (const PictureError&) {
        }
    }

    for (const char* format : kFormats) {
        if (!formatAcceptsMode(format, picture.mode)) continue;
        std::vector<std::uint8_t> encoded;
        try {
            encoded = encodePicture(picture, format);
        } catch (const PictureError&) {
            continue;  // e.g. sides beyond what the format can store
        }
        const std::string f = format;
        // ICO keeps the picture's own size only below the smallest icon size.
        const bool sameSize = f != "ico" || (picture.width < 16 || picture.height < 16);
        if (f == "bmp" || f == "tga" || f == "png" || f == "tiff" || (f == "ico" && sameSize && picture.width <= 256 &&
                                                                        picture.height <= 256))
            checkReadsBack(picture, f, encoded);
    }
    return 0;
}
