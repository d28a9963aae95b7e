// Colour-key transparency (tRNS of a grey or RGB PNG) through a conversion,
// against the common imaging library: kept into PNG, also after a resize, and
// into an icon's PNG entries; left out of every other format and of a picture
// read from an icon. At 16 bits only the key's own pixels are transparent,
// turned and resized with the picture; where other colours share the key's
// high bytes, the picture still converts to every format as any keyed one.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/key_mask.h"
#include "imaging/le_bytes.h"
#include "imaging/picture.h"
#include "support/format_variants.h"
#include "support/picture_bytes.h"
#include "support/pil_bridge.h"
#include "support/scratch_files.h"

using namespace imaging;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// A logo on a background of the key colour: a disc of a gradient, 8 or 16
// bits a sample (16 big-endian), one or three samples a pixel.
Bytes logoSamples(int depth, int channels, const std::vector<std::uint16_t>& background) {
    Bytes rows;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = (x - 20) * (x - 20) + (y - 15) * (y - 15) < 100;
            for (int c = 0; c < channels; ++c) {
                const unsigned v = inside ? static_cast<unsigned>(20 + x * 3 + y * 2 + c * 40) * (depth == 16 ? 257 : 1)
                                          : background[static_cast<std::size_t>(c)];
                if (depth == 16) rows.push_back(static_cast<std::uint8_t>(v >> 8));
                rows.push_back(static_cast<std::uint8_t>(v));
            }
        }
    return rows;
}

struct Source {
    const char* name;
    int depth;
    bool rgb;
    std::vector<std::uint16_t> key;  // also the background
};

const Source kGrey{"grey", 8, false, {200}};
const Source kRgb{"rgb", 8, true, {30, 160, 90}};
const Source kGrey16{"grey16", 16, false, {1000}};

Bytes keyedPng(const Source& s) {
    const Bytes samples = logoSamples(s.depth, s.rgb ? 3 : 1, s.key);
    return format_variants::pngWithColourKey(kWidth, kHeight, s.depth, s.rgb, samples, s.key);
}

struct Conversion {
    const Source* source;
    const char* extension;
    int width = 0;  // resized to width x height when above 0
    int height = 0;
};

std::string describe(const Conversion& c) {
    return std::string(c.source->name) + " to " + c.extension + (c.width > 0 ? " resized" : "");
}

// What a conversion job does: open, resize when asked, save by extension.
void convertOurs(const std::string& source, const std::string& target, int width, int height) {
    Picture picture = openPicture(source);
    if (width > 0) picture = resizeLanczos(picture, width, height);
    savePicture(picture, target);
}

TEST(ColourKey, ConvertsAsTheCommonLibraryDoes) {
    const std::vector<Conversion> conversions = {
        {&kGrey, "png"},  {&kGrey, "png", 25, 19}, {&kGrey, "bmp"}, {&kGrey, "tga"},  {&kGrey, "tiff"},
        {&kGrey, "jpg"},  {&kGrey, "webp"},        {&kRgb, "png"},  {&kRgb, "png", 25, 19}, {&kRgb, "bmp"},
        {&kRgb, "tga"},   {&kRgb, "tiff"},         {&kRgb, "jpg"},  {&kRgb, "webp"},  {&kGrey16, "png"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<pil_bridge::PilConvert> theirs;
    std::vector<std::string> written;  // ours, theirs, ours, theirs ...
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        const Conversion& c = conversions[i];
        const std::string source = dir.filePath(QString("%1.png").arg(c.source->name)).toStdString();
        testsupport::writeBytes(source, keyedPng(*c.source));
        const std::string ours = dir.filePath(QString("ours_%1.%2").arg(i).arg(c.extension)).toStdString();
        convertOurs(source, ours, c.width, c.height);
        const std::string pil = dir.filePath(QString("pil_%1.%2").arg(i).arg(c.extension)).toStdString();
        theirs.push_back({source, pil, c.width, c.height});
        written.insert(written.end(), {ours, pil});
    }
    pil_bridge::pilConvert(theirs);
    const std::vector<pil_bridge::PilPicture> read = pil_bridge::pilRead(written);

    for (std::size_t i = 0; i < conversions.size(); ++i) {
        const Conversion& c = conversions[i];
        SCOPED_TRACE(describe(c));
        const pil_bridge::PilPicture& ours = read[2 * i];
        const pil_bridge::PilPicture& pil = read[2 * i + 1];
        const bool png = std::string(c.extension) == "png";
        const bool lossy = std::string(c.extension) == "jpg" || std::string(c.extension) == "webp";
        // Only PNG carries the key; the common library reads it back as it was.
        EXPECT_EQ(pil.transparency, !png ? "None" : c.source->rgb ? "(30,160,90)" : std::to_string(c.source->key[0]));
        EXPECT_EQ(ours.transparency, pil.transparency);
        EXPECT_EQ(ours.mode, pil.mode);
        EXPECT_EQ(ours.width, pil.width);
        EXPECT_EQ(ours.height, pil.height);
        ASSERT_EQ(ours.rgba.size(), pil.rgba.size());
        if (lossy) {  // no transparency left
            for (std::size_t k = 3; k < ours.rgba.size(); k += 4) ASSERT_EQ(ours.rgba[k], 255) << k / 4;
        } else if (c.width == 0) {
            EXPECT_EQ(ours.rgba, pil.rgba);  // the background transparent in PNG only
        } else {
            // Resampling agrees within a level; samples at the key's value
            // show as transparent, so alpha may differ beside the logo's edge.
            for (std::size_t k = 0; k < ours.rgba.size(); ++k) {
                if (k % 4 == 3) continue;
                ASSERT_LE(std::abs(ours.rgba[k] - pil.rgba[k]), 1) << k;
            }
        }
        if (png && c.source->depth == 8) {  // the background is transparent, the logo is not
            EXPECT_EQ(ours.rgba[3], 0);
            const std::size_t centre = static_cast<std::size_t>(ours.height / 2 * ours.width + ours.width / 2);
            EXPECT_EQ(ours.rgba[4 * centre + 3], 255);
        }
    }
}

// A 16-bit picture on a background of the key with a ring, around the logo,
// of a colour that may share the key's high bytes. Only the key's own pixels
// may turn transparent, resized or not.
enum class Area { Key, Ring, Logo };

Area areaAt(int x, int y) {
    const int d = (x - 20) * (x - 20) + (y - 15) * (y - 15);
    return d < 49 ? Area::Logo : d < 144 ? Area::Ring : Area::Key;
}

struct RingSource {
    const char* name;
    bool rgb;
    std::vector<std::uint16_t> key;
    std::vector<std::uint16_t> ring;
    bool interlaced = false;
};

const std::vector<std::uint16_t> kKey16 = {0x1234, 0xFF56, 0x0078};
const RingSource kSharedRing{"rgb16 ring sharing the key's high bytes", true, kKey16, {0x12AA, 0xFF00, 0x00FF}};

// `keyed` false: the same samples without tRNS.
Bytes ringedPng(const RingSource& s, bool keyed = true) {
    Bytes rows;
    const int channels = s.rgb ? 3 : 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                const Area area = areaAt(x, y);
                const unsigned v = area == Area::Key    ? s.key[static_cast<std::size_t>(c)]
                                   : area == Area::Ring ? s.ring[static_cast<std::size_t>(c)]
                                                        : static_cast<unsigned>(20 + x * 3 + y * 2 + c * 40) * 257;
                rows.push_back(static_cast<std::uint8_t>(v >> 8));
                rows.push_back(static_cast<std::uint8_t>(v));
            }
    const std::vector<std::uint16_t> key = keyed ? s.key : std::vector<std::uint16_t>{};
    return format_variants::pngWithColourKey(kWidth, kHeight, 16, s.rgb, rows, key, s.interlaced);
}

// Transparent on the key's pixels only, opaque elsewhere.
Bytes keyMaskRgba() {
    Bytes rgba;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t alpha = areaAt(x, y) == Area::Key ? 0 : 255;
            rgba.insert(rgba.end(), {90, 90, 90, alpha});
        }
    return rgba;
}

// A PNG as libpng's own reader gives it, which decides a key on the full
// samples: RGBA rows and the width, or nothing when it cannot read the file.
struct LibpngRgba {
    int width = 0;
    Bytes rgba;
};

LibpngRgba rgbaByLibpng(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    return {static_cast<int>(image.width), rgba};
}

Bytes channelsOf(const Bytes& rgba, bool alpha) {
    Bytes out;
    for (std::size_t k = 0; k < rgba.size(); ++k)
        if ((k % 4 == 3) == alpha) out.push_back(rgba[k]);
    return out;
}

Bytes alphaByLibpng(const std::string& path) {
    return channelsOf(rgbaByLibpng(testsupport::readBytes(path)).rgba, true);
}

// The mask's alpha at each size a test needs, resampled by the common library.
std::map<std::pair<int, int>, Bytes> keyMasks(const QTemporaryDir& dir, const std::vector<std::pair<int, int>>& sizes) {
    const std::string mask = dir.filePath("mask.png").toStdString();
    pil_bridge::pilWrite({{mask, "RGBA", kWidth, kHeight, keyMaskRgba(), ""}});
    std::vector<pil_bridge::PilConvert> jobs;
    for (const auto& [w, h] : sizes)
        jobs.push_back({mask, dir.filePath(QString("mask_%1x%2.png").arg(w).arg(h)).toStdString(), w, h});
    pil_bridge::pilConvert(jobs);
    std::map<std::pair<int, int>, Bytes> masks{{{kWidth, kHeight}, alphaByLibpng(mask)}};
    for (std::size_t i = 0; i < sizes.size(); ++i) masks[sizes[i]] = alphaByLibpng(jobs[i].target);
    for (const auto& [size, alpha] : masks)
        if (alpha.size() != static_cast<std::size_t>(size.first * size.second))
            throw std::runtime_error("mask not read");
    return masks;
}

// Empty when `alpha` is transparent where the mask is and nowhere else. Once
// resampled, samples beside the key's edge no longer match it exactly: then
// opaque where the mask is, and transparent over most of it.
std::string keyMaskMismatch(const Bytes& alpha, const Bytes& expected, bool resized) {
    if (alpha.size() != expected.size())
        return std::to_string(alpha.size()) + " pixels, " + std::to_string(expected.size()) + " expected";
    std::size_t transparent = 0, expectedTransparent = 0, differing = 0, opaqueLost = 0;
    for (std::size_t k = 0; k < alpha.size(); ++k) {
        transparent += alpha[k] == 0;
        expectedTransparent += expected[k] == 0;
        differing += alpha[k] != expected[k];
        opaqueLost += expected[k] == 255 && alpha[k] < 254;
    }
    const bool fits = resized ? opaqueLost == 0 && transparent * 4 >= expectedTransparent * 3 : differing == 0;
    if (fits) return {};
    return std::to_string(transparent) + " transparent, " + std::to_string(expectedTransparent) + " expected, " +
           std::to_string(differing) + " differing, " + std::to_string(opaqueLost) + " opaque ones lost";
}

TEST(ColourKey, OnlyTheKeysOwnPixelsTurnTransparentAt16Bits) {
    const struct {
        RingSource source;
        PixelMode mode;  // as read
        std::vector<std::uint16_t> keyRead;
        bool masked;  // the key's own pixels marked
    } cases[] = {
        // Cut as the samples are, the key also matches the ring.
        {kSharedRing, PixelMode::RGB, {0x12, 0xFF, 0x00}, true},
        {{"the same interlaced", true, kKey16, kSharedRing.ring, true}, PixelMode::RGB, {0x12, 0xFF, 0x00}, true},
        // A key that no other colour shares stays a key, cut as the samples are.
        {{"rgb16 ring apart from the key", true, kKey16, {0x5555, 0x6666, 0x7777}}, PixelMode::RGB, {0x12, 0xFF, 0x00},
         false},
        {{"grey16 ring sharing the key's high byte", false, {0x03E8}, {0x03FF}}, PixelMode::I16, {0x03E8}, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto masks = keyMasks(dir, {{25, 19}});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.name);
        const std::string source = dir.filePath("ringed.png").toStdString();
        testsupport::writeBytes(source, ringedPng(c.source));
        const Picture read = openPicture(source);
        EXPECT_STREQ(modeName(read.mode), modeName(c.mode));
        EXPECT_EQ(read.colourKey, c.keyRead);
        if (c.masked) {
            ASSERT_EQ(read.keyMask.size(), keyMaskBytes(kWidth, kHeight));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(keyMaskBit(read.keyMask.data(), static_cast<std::size_t>(y * kWidth + x)),
                              areaAt(x, y) == Area::Key)
                        << x << ", " << y;
        } else {
            EXPECT_TRUE(read.keyMask.empty());
        }
        for (int resized = 0; resized < 2; ++resized) {
            const std::string ours = dir.filePath("ours.png").toStdString();
            convertOurs(source, ours, resized ? 25 : 0, resized ? 19 : 0);
            const Bytes& expected = masks.at(resized ? std::make_pair(25, 19) : std::make_pair(kWidth, kHeight));
            EXPECT_EQ(keyMaskMismatch(alphaByLibpng(ours), expected, resized), "") << (resized ? "resized" : "");
        }
    }
}

// The PNG entries of an icon, as stored.
std::vector<Bytes> iconEntries(const Bytes& icon) {
    std::vector<Bytes> entries;
    for (std::size_t i = 0; i < le::u16(icon.data() + 4); ++i) {
        const std::uint8_t* e = icon.data() + 6 + 16 * i;
        const std::uint8_t* start = icon.data() + le::u32(e + 12);
        entries.emplace_back(start, start + le::u32(e + 8));
    }
    return entries;
}

// Where other colours share the key's high bytes, the picture converts as any
// keyed picture does: a format that leaves the key out gets the colours alone,
// the very file that the samples without a key give; PNG and an icon's PNG
// entries keep the key's own pixels transparent, and no other.
TEST(ColourKey, SharedAt16BitsConvertsToEveryFormatAsAnyKey) {
    const struct {
        const char* extension;
        int width = 0;  // resized to width x height when above 0
        int height = 0;
    } targets[] = {{"jpg"}, {"jpeg"}, {"eps"}, {"webp"}, {"tiff"}, {"tga"}, {"bmp"}, {"png"}, {"ico"}, {"jpg", 25, 19}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto masks = keyMasks(dir, {{16, 12}, {24, 18}});  // the icon's entries
    const std::string keyed = dir.filePath("keyed.png").toStdString();
    const std::string plain = dir.filePath("plain.png").toStdString();
    testsupport::writeBytes(keyed, ringedPng(kSharedRing));
    testsupport::writeBytes(plain, ringedPng(kSharedRing, false));
    ASSERT_TRUE(QDir(dir.path()).mkpath("keyed") && QDir(dir.path()).mkpath("plain"));

    for (const auto& t : targets) {
        const std::string name = std::string("out_") + std::to_string(t.width) + "." + t.extension;
        SCOPED_TRACE(name);
        const std::string ours = dir.filePath(QString::fromStdString("keyed/" + name)).toStdString();
        const std::string theirs = dir.filePath(QString::fromStdString("plain/" + name)).toStdString();
        ASSERT_NO_THROW(convertOurs(keyed, ours, t.width, t.height));
        convertOurs(plain, theirs, t.width, t.height);
        const Bytes written = testsupport::readBytes(ours);
        const Bytes unkeyed = testsupport::readBytes(theirs);
        const std::string extension = t.extension;
        if (extension != "png" && extension != "ico") {
            EXPECT_EQ(written, unkeyed);
            continue;
        }
        const std::vector<Bytes> pngs = extension == "png" ? std::vector<Bytes>{written} : iconEntries(written);
        const std::vector<Bytes> unkeyedPngs = extension == "png" ? std::vector<Bytes>{unkeyed} : iconEntries(unkeyed);
        ASSERT_EQ(pngs.size(), extension == "png" ? 1u : 2u);
        ASSERT_EQ(unkeyedPngs.size(), pngs.size());
        for (std::size_t i = 0; i < pngs.size(); ++i) {
            const LibpngRgba entry = rgbaByLibpng(pngs[i]);
            const LibpngRgba unkeyedEntry = rgbaByLibpng(unkeyedPngs[i]);
            ASSERT_GT(entry.width, 0);
            const int height = static_cast<int>(entry.rgba.size() / 4 / static_cast<std::size_t>(entry.width));
            SCOPED_TRACE(std::to_string(entry.width) + " x " + std::to_string(height));
            EXPECT_EQ(channelsOf(entry.rgba, false), channelsOf(unkeyedEntry.rgba, false));
            EXPECT_EQ(keyMaskMismatch(channelsOf(entry.rgba, true), masks.at({entry.width, height}),
                                      entry.width != kWidth),
                      "");
        }
    }
}

// Stored pixel (x, y) of a w x h picture lies at shownAt(...) once the
// picture is turned upright by its orientation.
std::pair<int, int> shownAt(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {h - 1 - y, x};
        case 7: return {h - 1 - y, w - 1 - x};
        case 8: return {y, w - 1 - x};
        default: return {x, y};
    }
}

TEST(ColourKey, TheKeysOwnPixelsTurnWithThePicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string source = dir.filePath("turned.png").toStdString();
        const std::string ours = dir.filePath("ours.png").toStdString();
        testsupport::writeBytes(source, format_variants::withPngChunk(ringedPng(kSharedRing), "eXIf",
                                                                      picture_bytes::exifWithOrientation(orientation),
                                                                      "IDAT"));
        convertOurs(source, ours, 0, 0);
        const LibpngRgba turned = rgbaByLibpng(testsupport::readBytes(ours));
        const bool swapped = orientation >= 5;
        ASSERT_EQ(turned.width, swapped ? kHeight : kWidth);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto [shownX, shownY] = shownAt(orientation, x, y, kWidth, kHeight);
                const std::size_t at = static_cast<std::size_t>(shownY * turned.width + shownX);
                ASSERT_EQ(turned.rgba[4 * at + 3], areaAt(x, y) == Area::Key ? 0 : 255) << x << ", " << y;
            }
    }
}

// The colour key of each PNG entry of an icon.
std::vector<std::vector<std::uint16_t>> entryKeys(const Bytes& icon) {
    std::vector<std::vector<std::uint16_t>> keys;
    for (const Bytes& png : iconEntries(icon)) keys.push_back(codec::decodePng(png.data(), png.size()).colourKey);
    return keys;
}

TEST(ColourKey, IconEntriesKeepItAndAnIconIsReadWithout) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string source = dir.filePath("grey.png").toStdString();
    testsupport::writeBytes(source, keyedPng(kGrey));
    const std::string ours = dir.filePath("ours.ico").toStdString();
    const std::string pil = dir.filePath("pil.ico").toStdString();
    convertOurs(source, ours, 0, 0);
    pil_bridge::pilConvert({{source, pil}});
    const auto ourKeys = entryKeys(testsupport::readBytes(ours));
    EXPECT_EQ(ourKeys, entryKeys(testsupport::readBytes(pil)));
    EXPECT_EQ(ourKeys, (std::vector<std::vector<std::uint16_t>>(2, {200})));  // 16 and 24

    // Back from either icon to PNG: no key.
    const std::string oursBack = dir.filePath("ours_back.png").toStdString();
    const std::string pilBack = dir.filePath("pil_back.png").toStdString();
    convertOurs(pil, oursBack, 0, 0);
    pil_bridge::pilConvert({{pil, pilBack}});
    const auto read = pil_bridge::pilRead({oursBack, pilBack});
    EXPECT_EQ(read[0].transparency, "None");
    EXPECT_EQ(read[1].transparency, "None");
    EXPECT_EQ(read[0].rgba, read[1].rgba);
}

}  // namespace
