// WEBP specifics: lossy writing from every mode, alpha, animated files.
#include <webp/encode.h>
#include <webp/mux.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"

using namespace imaging;
using namespace codectest;

namespace {

// Matches the first four characters of `tag` as a sequence anywhere in the bytes, so a chunk tag
// counts even when it appears inside payload data; `tag` must have at least four characters.
bool containsTag(const Bytes& bytes, const char* tag) {
    return std::search(bytes.begin(), bytes.end(), tag, tag + 4) != bytes.end();
}

// No quality means 80, so the default and explicit-80 outputs must be identical. A lower quality
// must give fewer bytes and 100 more. The "VP8 " chunk marks a lossy bitstream and "VP8L" a
// lossless one, so the default output must be lossy.
TEST(WebpCodec, LossyWithQualityEightyByDefault) {
    const Picture picture = makePicture(PixelMode::RGB, 64, 48);
    const Bytes byDefault = encodePicture(picture, "webp", std::nullopt);
    EXPECT_EQ(byDefault, encodePicture(picture, "webp", 80));
    EXPECT_LT(encodePicture(picture, "webp", 10).size(), byDefault.size());
    EXPECT_GT(encodePicture(picture, "webp", 100).size(), byDefault.size());
    EXPECT_TRUE(containsTag(byDefault, "VP8 "));
    EXPECT_FALSE(containsTag(byDefault, "VP8L"));
}

TEST(WebpCodec, AlphaComesBackExactly) {
    const Picture rgba = makePicture(PixelMode::RGBA, 37, 23);
    const Bytes webp = encodePicture(rgba, "webp", std::nullopt);
    const Picture decoded = codec::decodeWebp(webp.data(), webp.size());
    expectSameShape(decoded, PixelMode::RGBA, 37, 23);
    // Only the alpha bytes (indices 3, 7, 11, …) are compared, because colour is lossy while alpha
    // must come back byte for byte.
    for (std::size_t i = 3; i < rgba.data.size(); i += 4) ASSERT_EQ(decoded.data[i], rgba.data[i]) << i;
}

// CMYK ink to RGB light, rounded. For example, light(40, 30) = 215·225/255 = 189.7, which rounds
// to 190; light(100, 30) gives 137 and light(200, 30) gives 49.
std::uint8_t light(int ink, int black) {
    return static_cast<std::uint8_t>(std::lround((255 - ink) * (255 - black) / 255.0));
}

// Every source mode must decode as RGB, or as RGBA only when it carries real transparency; fully
// opaque RGBA is expected back as RGB.
TEST(WebpCodec, EveryModeIsWrittenAsRgbOrRgba) {
    Picture palette = flatPicture(PixelMode::P, 16, 16, {0});
    palette.palette = {10, 200, 30};
    Picture translucentPalette = palette;
    // Palette entry 0, the only one used, gets alpha 64, which turns the palette case into RGBA.
    translucentPalette.paletteAlpha = {64};
    Picture grey16(16, 16, PixelMode::I16);
    // All 256 = 16·16 samples are 0xAB12, and the expected grey is 0xAB, so the conversion keeps
    // the high byte rather than clamping the value.
    for (std::size_t i = 0; i < 256; ++i) set16(grey16, i, 0xAB12);  // the high byte counts
    const struct {
        const char* name;
        Picture picture;
        PixelMode expected;
        std::vector<std::uint8_t> pixel;
    } cases[] = {
        {"1", flatPicture(PixelMode::Bilevel, 16, 16, {255}), PixelMode::RGB, {255, 255, 255}},
        {"L", flatPicture(PixelMode::L, 16, 16, {77}), PixelMode::RGB, {77, 77, 77}},
        {"LA", flatPicture(PixelMode::LA, 16, 16, {77, 128}), PixelMode::RGBA, {77, 77, 77, 128}},
        {"P", palette, PixelMode::RGB, {10, 200, 30}},
        {"P with alpha", translucentPalette, PixelMode::RGBA, {10, 200, 30, 64}},
        {"CMYK",
         flatPicture(PixelMode::CMYK, 16, 16, {40, 100, 200, 30}),
         PixelMode::RGB,
         {light(40, 30), light(100, 30), light(200, 30)}},
        {"I;16", grey16, PixelMode::RGB, {0xAB, 0xAB, 0xAB}},
        {"opaque RGBA", flatPicture(PixelMode::RGBA, 16, 16, {90, 60, 30, 255}), PixelMode::RGB, {90, 60, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes webp = encodePicture(c.picture, "webp", std::nullopt);
        const Picture decoded = codec::decodeWebp(webp.data(), webp.size());
        expectSameShape(decoded, c.expected, 16, 16);
        // A tolerance of 1 covers lossy rounding on flat colour.
        EXPECT_LE(difference(decoded, flatPicture(c.expected, 16, 16, c.pixel)).max, 1);  // measured: 0 or 1
    }
}

// Frees the libwebp-owned buffer when the guard leaves scope, including when an ASSERT returns
// early.
struct WebpDataGuard {
    WebPData data;
    ~WebpDataGuard() { WebPDataClear(&data); }
};

// A lossless single picture of w x h in one colour.
Bytes losslessFlat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    std::uint8_t* out = nullptr;
    // libwebp allocates `out` with a stride of w·3 bytes; the bytes are copied out before WebPFree
    // releases it.
    const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// Two lossless opaque frames are written; the decoder must return only the first one, exactly, as
// RGB because no pixel is translucent.
TEST(WebpCodec, AnimationGivesItsFirstFrame) {
    WebPAnimEncoderOptions options;
    ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(32, 24, &options);
    ASSERT_NE(encoder, nullptr);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    const std::uint8_t colours[2][3] = {{200, 40, 90}, {10, 20, 250}};
    int timestamp = 0;
    for (const auto& colour : colours) {
        WebPPicture frame;
        ASSERT_TRUE(WebPPictureInit(&frame));
        frame.width = 32;
        frame.height = 24;
        frame.use_argb = 1;
        ASSERT_TRUE(WebPPictureAlloc(&frame));
        // Packs ARGB as 0xAARRGGBB with opaque alpha; {200, 40, 90} becomes 0xFFC8285A.
        for (int i = 0; i < 32 * 24; ++i)
            frame.argb[i] = 0xFF000000u | (colour[0] << 16) | (colour[1] << 8) | colour[2];
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &frame, timestamp, &config));
        WebPPictureFree(&frame);
        timestamp += 100;
    }
    WebpDataGuard assembled{};
    // A null frame at the final timestamp ends the animation and fixes the last frame's duration,
    // so this must come before assembling.
    EXPECT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr));
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &assembled.data));
    WebPAnimEncoderDelete(encoder);

    const Picture decoded = codec::decodeWebp(assembled.data.bytes, assembled.data.size);
    expectSameShape(decoded, PixelMode::RGB, 32, 24);
    EXPECT_EQ(difference(decoded, flatPicture(PixelMode::RGB, 32, 24, {200, 40, 90})).max, 0);
}

// A 16×12 first frame at (10, 6) on a 40×30 canvas must decode as RGBA, with everything outside
// that frame fully transparent and the later white frame ignored.
TEST(WebpCodec, FirstFrameSmallerThanTheCanvasLiesOnTransparency) {
    const Bytes small = losslessFlat(16, 12, 30, 220, 60);
    const Bytes full = losslessFlat(40, 30, 255, 255, 255);
    WebPMux* mux = WebPMuxNew();
    ASSERT_NE(mux, nullptr);
    const struct {
        const Bytes* bitstream;
        int x, y;
    } frames[] = {{&small, 10, 6}, {&full, 0, 0}};
    for (const auto& f : frames) {
        WebPMuxFrameInfo info{};
        info.bitstream = WebPData{f.bitstream->data(), f.bitstream->size()};
        info.x_offset = f.x;
        info.y_offset = f.y;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_BLEND;
        // Passing 1 makes the mux copy the bitstream, so `small` and `full` need not outlive it.
        ASSERT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
    }
    // Sets the background colour to all ones (opaque white) and a loop count of 0. The transparent
    // expectation below therefore requires the decoder to ignore the background colour.
    const WebPMuxAnimParams params{0xFFFFFFFFu, 0};
    ASSERT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
    ASSERT_EQ(WebPMuxSetCanvasSize(mux, 40, 30), WEBP_MUX_OK);
    WebpDataGuard assembled{};
    ASSERT_EQ(WebPMuxAssemble(mux, &assembled.data), WEBP_MUX_OK);
    WebPMuxDelete(mux);

    const Picture decoded = codec::decodeWebp(assembled.data.bytes, assembled.data.size);
    expectSameShape(decoded, PixelMode::RGBA, 40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The frame covers x from 10 up to 26 (10 + 16) and y from 6 up to 18 (6 + 12).
            const bool inside = x >= 10 && x < 26 && y >= 6 && y < 18;
            const std::vector<std::uint8_t> want =
                inside ? std::vector<std::uint8_t>{30, 220, 60, 255} : std::vector<std::uint8_t>{0, 0, 0, 0};
            ASSERT_TRUE(std::equal(want.begin(), want.end(), decoded.row(y) + 4 * x)) << x << "," << y;
        }
    }
}

// A photo-like picture: gradients, edges and noise, rows of odd count.
Picture photoLike(PixelMode mode, int w, int h) {
    // Deterministic: a fixed-seed xorshift32 (shifts 13, 17, 5) makes every run, and the Pillow
    // comparison, see the same pixels.
    Picture p(w, h, mode);
    std::uint32_t state = 0x9E3779B9u;
    // The mode needs at least three bands; a fourth band gets alpha.
    const int bands = imaging::bytesPerPixel(mode);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::uint8_t* px = p.row(y) + static_cast<std::size_t>(x) * bands;
            // A disc of radius about h/3 centred at (w/3, h/2), using integer division. Inside it
            // the first two channels are flat; outside they are gradients.
            const bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < h * h / 9;
            px[0] = static_cast<std::uint8_t>(disc ? 200 : x * 255 / w);
            px[1] = static_cast<std::uint8_t>(disc ? 60 : y * 255 / h);
            px[2] = static_cast<std::uint8_t>(((x + y) * 3 + static_cast<int>(state % 24)) & 0xFF);
            // The top half is opaque, and alpha then falls with y. For h = 389, the last row gets
            // 255 − 194·255/389 = 255 − 127 = 128.
            if (bands == 4) px[3] = y < h / 2 ? 255 : static_cast<std::uint8_t>(255 - (y - h / 2) * 255 / h);
        }
    }
    return p;
}

// Pillow saves each NAME.png as NAME.pil.webp at quality 80, with the
// profile in DIR/profile.icc when NAME ends in "_icc".
const char* kPillowWebpScript = R"PY(
import os, sys
from PIL import Image
d = sys.argv[1]
for name in sys.argv[2:]:
    options = {"quality": 80}
    if name.endswith("_icc"):
        options["icc_profile"] = open(os.path.join(d, "profile.icc"), "rb").read()
    Image.open(os.path.join(d, name + ".png")).save(os.path.join(d, name + ".pil.webp"), **options)
)PY";

// Pillow encodes each case from a PNG copy, and our quality-80 output must match its file byte for
// byte.
TEST(WebpCodec, SameBytesAsPillow) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    Bytes profile(3000);
    // Fills a 3000-byte pattern, then places "RGB " at offset 16, the ICC header's colour-space
    // field, so the profile fits an RGB picture.
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<std::uint8_t>(i * 7);
    std::memcpy(profile.data() + 16, "RGB ", 4);
    ASSERT_TRUE(writeFile(dir.filePath("profile.icc"), profile));

    Picture opaqueRgba = photoLike(PixelMode::RGBA, 701, 389);
    // Alpha is forced to 255 everywhere so the case tests opaque RGBA specifically.
    for (std::size_t i = 3; i < opaqueRgba.data.size(); i += 4) opaqueRgba.data[i] = 255;
    Picture withProfile = photoLike(PixelMode::RGB, 701, 389);
    withProfile.iccProfile = profile;
    const struct {
        const char* name;
        Picture picture;
    } cases[] = {
        {"rgb", photoLike(PixelMode::RGB, 701, 389)},
        {"rgba", photoLike(PixelMode::RGBA, 701, 389)},  // opaque bands above translucent ones
        {"opaque_rgba", opaqueRgba},
        {"small", photoLike(PixelMode::RGB, 37, 23)},
        {"rgb_icc", withProfile},
    };
    QStringList args{temp.path()};
    for (const auto& c : cases) {
        // PNG is lossless, so Pillow reads exactly these pixels. `args` holds the directory
        // followed by each case name, so one script run converts all cases.
        ASSERT_TRUE(writeFile(dir.filePath(QString(c.name) + ".png"), encodePicture(c.picture, "png")));
        args << c.name;
    }
    ASSERT_TRUE(runPython(kPillowWebpScript, args));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pillow = readFile(dir.filePath(QString(c.name) + ".pil.webp"));
        ASSERT_FALSE(pillow.empty());
        EXPECT_TRUE(encodePicture(c.picture, "webp", 80) == pillow) << "bytes differ";
    }
}

}  // namespace
