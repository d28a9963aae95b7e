// Arbitrary bytes into the header probe and the picture decoders. Whatever
// decodes must be a consistent picture whose header the probe reads alike;
// small ones are then resized and encoded into every format that stores their
// mode, the lossless formats must read their own output back with the same
// samples, and the lossy ones with the same size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/sample_pictures.h"
#include "imaging/key_mask.h"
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

std::string describe(const Picture& p) {
    return std::string(modeName(p.mode)) + " " + std::to_string(p.width) + " x " + std::to_string(p.height);
}

void checkConsistent(const Picture& p, const std::string& where) {
    if (p.width <= 0 || p.height <= 0 || p.data.size() != p.rowBytes() * p.height)
        fault(where + ": pixel buffer does not match the size");
    if (p.mode == PixelMode::P) {
        if (p.palette.size() % 3 != 0 || p.palette.size() > 768) fault(where + ": bad palette size");
        for (std::uint8_t v : p.data)
            if (3u * v >= p.palette.size()) fault(where + ": palette index past the palette");
    }
    if (p.mode == PixelMode::Bilevel)
        for (std::uint8_t v : p.data)
            if (v != 0 && v != 255) fault(where + ": mode 1 sample not 0 or 255");
    if (!p.keyMask.empty() && !hasKeyMask(p)) fault(where + ": a key mask without an RGB key or of another size");
}

// The probe reads what the decoder reads, from the header alone.
void checkProbe(const std::uint8_t* data, std::size_t size, const Picture& decoded) {
    PictureInfo info;
    try {
        info = probePicture(data, size);
    } catch (const PictureError& e) {
        fault("the probe refuses a " + decoded.format + " picture that decodes: " + e.what());
    }
    if (info.format != decoded.format || info.width != decoded.width || info.height != decoded.height)
        fault("the probe reads " + info.format + " " + std::to_string(info.width) + " x " +
              std::to_string(info.height) + ", the decoder " + decoded.format + " " + describe(decoded));
}

// Where a format cannot store a picture whatever its mode: the encoders refuse
// sides above these.
bool beyondFormatLimit(const std::string& format, const Picture& p) {
    const int side = std::max(p.width, p.height);
    if (format == "webp") return side > 16383;
    if (format == "jpeg") return side > 65500;
    if (format == "tga") return side > 65535;
    return false;
}

bool hasRgbaView(PixelMode m) {
    switch (m) {
        case PixelMode::Bilevel:
        case PixelMode::L:
        case PixelMode::LA:
        case PixelMode::P:
        case PixelMode::RGB:
        case PixelMode::RGBA: return true;
        default: return false;
    }
}

// 32-bit integer grey as 16-bit grey, where PNG and ICO store it: each sample
// clipped to 0 .. 65535, little-endian as the raw bytes of I;16 are.
std::vector<std::uint8_t> clippedTo16Bits(const Picture& p) {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> raw = rawPixelBytes(p);
    for (std::size_t i = 0; i + 3 < raw.size(); i += 4) {
        const auto v = static_cast<std::int32_t>(raw[i] | raw[i + 1] << 8 | raw[i + 2] << 16 |
                                                 static_cast<std::uint32_t>(raw[i + 3]) << 24);
        const std::int32_t clipped = std::min(65535, std::max(0, v));
        out.push_back(static_cast<std::uint8_t>(clipped & 0xFF));
        out.push_back(static_cast<std::uint8_t>(clipped >> 8));
    }
    return out;
}

// A lossless format gives back the samples: the same raw bytes in the same
// mode, or, where it stores a mode in another's form (grey as a palette, a
// black-and-white palette as bi-level ...), the same colours; 32-bit integer
// grey comes back from PNG and ICO clipped to 16 bits. BMP and TIFF drop
// palette alpha. A key that stands for only some pixels of its colour comes
// back from PNG and ICO as alpha on those.
void checkReadsBack(const Picture& original, const std::string& format, const std::vector<std::uint8_t>& encoded) {
    Picture back;
    try {
        back = decodePicture(encoded);
    } catch (const PictureError& e) {
        fault(format + " cannot read its own output of a " + describe(original) + ": " + e.what());
    }
    checkConsistent(back, format + " read back");
    if (back.width != original.width || back.height != original.height)
        fault(format + " changed the size of a " + describe(original) + " picture to " + describe(back));
    const bool keyAsAlpha = hasKeyMask(original) && (format == "png" || format == "ico");
    if (format == "png" && back.colourKey != (keyAsAlpha ? std::vector<std::uint16_t>{} : original.colourKey))
        fault("png did not keep the colour key of a " + describe(original) + " picture");
    if (back.mode == original.mode && original.mode != PixelMode::P) {
        if (rawPixelBytes(back) != rawPixelBytes(original))
            fault(format + " changed the samples of a " + describe(original) + " picture");
        return;
    }
    if (original.mode == PixelMode::I && back.mode == PixelMode::I16 && (format == "png" || format == "ico")) {
        if (rawPixelBytes(back) != clippedTo16Bits(original))
            fault(format + " did not give back a " + describe(original) + " picture clipped to 16 bits");
        return;
    }
    if (!hasRgbaView(original.mode) || !hasRgbaView(back.mode))
        fault(format + " read a " + describe(original) + " picture back as " + modeName(back.mode));
    std::vector<std::uint8_t> a = sample_pictures::toRgba(original);
    const std::vector<std::uint8_t> b = sample_pictures::toRgba(back);
    if ((format == "bmp" || format == "tiff") && original.mode == PixelMode::P)
        for (std::size_t i = 3; i < a.size(); i += 4) a[i] = 255;
    if (keyAsAlpha)
        for (std::size_t i = 0; 4 * i < a.size(); ++i)
            if (keyMaskedTransparent(original, i)) a[4 * i + 3] = 0;
    if (a != b) fault(format + " changed the colours of a " + describe(original) + " picture");
}

// Lossy formats: the output reads back, at the same size.
void checkLossyReadsBack(const Picture& original, const std::string& format, const std::vector<std::uint8_t>& encoded) {
    try {
        const Picture back = decodePicture(encoded);
        checkConsistent(back, format + " read back");
        if (back.width != original.width || back.height != original.height)
            fault(format + " changed the size of a " + describe(original) + " picture");
    } catch (const PictureError& e) {
        fault(format + " cannot read its own output of a " + describe(original) + ": " + e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        probePicture(data, size);  // must not crash on anything
    } catch (const PictureError&) {
    }
    Picture picture;
    try {
        picture = decodePicture(data, size);
    } catch (const PictureError&) {
        return 0;
    }
    checkConsistent(picture, picture.format);
    checkProbe(data, size, picture);
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (pixels > kEncodeLimit) return 0;

    if (pixels <= kResizeLimit) {
        try {
            const Picture resized = resizeLanczos(picture, picture.width / 2 + 1, picture.height + 3);
            checkConsistent(resized, "resize");
            if (resized.mode != picture.mode) fault("resize changed the mode of a " + describe(picture) + " picture");
        } catch (const PictureError& e) {
            fault("resize refused a " + describe(picture) + " picture: " + e.what());
        }
    }

    for (const char* format : kFormats) {
        const std::string f = format;
        if (!formatAcceptsMode(f, picture.mode)) continue;
        std::vector<std::uint8_t> encoded;
        try {
            encoded = encodePicture(picture, f);
        } catch (const PictureError& e) {
            if (beyondFormatLimit(f, picture)) continue;
            fault(f + " refused a " + describe(picture) + " picture it stores: " + e.what());
        }
        if (f == "jpeg" || f == "webp") {
            checkLossyReadsBack(picture, f, encoded);
            continue;
        }
        // An icon keeps the picture's own size only below the smallest icon size.
        const bool iconKeepsSize = (picture.width < 16 || picture.height < 16) && picture.width <= 256 &&
                                   picture.height <= 256;
        if (f == "bmp" || f == "tga" || f == "png" || f == "tiff" || (f == "ico" && iconKeepsSize))
            checkReadsBack(picture, f, encoded);
    }
    return 0;
}
