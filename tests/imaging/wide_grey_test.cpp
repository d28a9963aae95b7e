// Modes I (32-bit integer grey) and F (32-bit float grey) in every format we
// write, against Pillow: which formats take them, and what they store.
#include <QDir>
#include <QTemporaryDir>
#include <climits>
#include <map>
#include <sstream>

#include "codecs_main_fixtures.h"

using namespace imaging;
using namespace codectest;

namespace {

const char* const kFormats[] = {"jpeg", "png", "bmp", "webp", "ico", "tga", "tiff", "eps"};

// Values around and beyond the 0 .. 255 of 8-bit grey, so that clipping,
// truncation and rounding all show.
Picture aroundEightBits(PixelMode mode, int w, int h) {
    Picture p(w, h, mode);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const double v = -30.0 + 320.0 * x / (w - 1) + 7.0 * y / h;
            if (mode == PixelMode::F) set32(p, i, static_cast<float>(v + 0.7));
            else set32(p, i, static_cast<std::int32_t>(v));
        }
    return p;
}

// For each mode and format: Pillow builds the picture from our raw bytes and
// saves it as <mode>.<format> in the directory; prints "<mode> <format> ok"
// or "<mode> <format> refused".
const char* kPillowSaves = R"PY(
import os, sys
from PIL import Image
d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for mode in ("I", "F"):
    im = Image.frombytes(mode, (w, h), open(os.path.join(d, mode + ".raw"), "rb").read())
    for fmt in sys.argv[4:]:
        path = os.path.join(d, mode + "." + fmt)
        try:
            im.save(path, fmt.upper())
            print(mode, fmt, "ok")
        except (OSError, ValueError):
            if os.path.exists(path):
                os.remove(path)
            print(mode, fmt, "refused")
)PY";

TEST(WideGrey, EveryFormatTakesOrRefusesThemAndStoresWhatPillowStores) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    const int w = 40, h = 30;
    std::map<std::string, Picture> pictures;
    for (PixelMode mode : {PixelMode::I, PixelMode::F}) {
        pictures[modeName(mode)] = aroundEightBits(mode, w, h);
        ASSERT_TRUE(writeFile(dir.filePath(QString(modeName(mode)) + ".raw"), rawPixelBytes(pictures[modeName(mode)])));
    }
    QStringList args{temp.path(), QString::number(w), QString::number(h)};
    for (const char* f : kFormats) args << f;
    QByteArray output;
    ASSERT_TRUE(runPython(kPillowSaves, args, &output));

    std::istringstream lines(output.toStdString());
    std::string mode, format, verdict;
    int checked = 0;
    while (lines >> mode >> format >> verdict) {
        SCOPED_TRACE(mode + " as " + format);
        ++checked;
        const Picture& picture = pictures.at(mode);
        const bool pillowTakes = verdict == "ok";
        EXPECT_EQ(formatAcceptsMode(format, picture.mode), pillowTakes);
        if (!pillowTakes) {
            EXPECT_THROW(encodePicture(picture, format), PictureError);
            continue;
        }
        const Bytes ours = encodePicture(picture, format);
        const Bytes theirs = readFile(dir.filePath(QString::fromStdString(mode + "." + format)));
        if (format == "webp") {
            EXPECT_TRUE(ours == theirs) << "WEBP bytes differ";  // the same grey, the same encoder settings
            continue;
        }
        // PNG and ICO hold I as clipped 16-bit grey, TIFF holds I and F as they are.
        const Picture oursRead = decodePicture(ours);
        const Picture theirsRead = decodePicture(theirs);
        expectSamePicture(oursRead, theirsRead);
        if (format == "tiff") expectSamePicture(oursRead, picture);
    }
    EXPECT_EQ(checked, 16);
}

TEST(WideGrey, IntegersAreClippedToSixteenBitsForPng) {
    const std::int32_t values[] = {INT_MIN, -5, 0, 300, 65535, 65536, INT_MAX};
    Picture wide(7, 1, PixelMode::I);
    for (std::size_t i = 0; i < 7; ++i) set32(wide, i, values[i]);
    const Picture back = decodePicture(encodePicture(wide, "png"));
    ASSERT_EQ(back.mode, PixelMode::I16);
    const std::uint16_t expected[] = {0, 0, 0, 300, 65535, 65535, 65535};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(get16(back, i), expected[i]) << values[i];
}

TEST(WideGrey, RawBytesAreLittleEndianSamples) {
    Picture i(2, 1, PixelMode::I);
    set32(i, 0, std::int32_t{-2});
    set32(i, 1, std::int32_t{0x01020304});
    EXPECT_EQ(rawPixelBytes(i), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
    Picture f(1, 1, PixelMode::F);
    set32(f, 0, 1.0f);
    EXPECT_EQ(rawPixelBytes(f), (Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_STREQ(modeName(PixelMode::I), "I");
    EXPECT_STREQ(modeName(PixelMode::F), "F");
    EXPECT_EQ(bytesPerPixel(PixelMode::F), 4);
    EXPECT_EQ(bandCount(PixelMode::I), 1);
    EXPECT_FALSE(f.hasAlpha());
}

}  // namespace
