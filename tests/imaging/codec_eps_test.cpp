/*
 * Checks the EPS encoder by searching its text for the expected DSC comments and PostScript lines,
 * turning the hex sample block back into bytes to compare with the picture's data, and asking
 * Pillow through a Python script what mode and size it sees. hexSamples is the shared parser for
 * the sample block.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <QDir>
#include <QTemporaryDir>

#include "codecs_main_fixtures.h"
#include "support/picture_fixture.h"
#include "imaging/codecs.h"

using namespace imaging;
using picture_fixture::patternPicture;

namespace {

// The hexadecimal samples between the image operator's line and "end".
std::vector<std::uint8_t> hexSamples(const std::string& eps, const std::string& op) {
    // The operator must stand alone on its line; sampling starts after that line and stops at the
    // next line holding only end. Any non-hex character, newlines included, is skipped, and an odd
    // last digit is dropped.
    const auto start = eps.find("\n" + op + "\n");
    const auto stop = eps.find("\nend\n", start);
    std::vector<std::uint8_t> out;
    std::string digits;
    for (std::size_t i = start + op.size() + 2; i < stop; ++i)
        if (std::isxdigit(static_cast<unsigned char>(eps[i]))) digits += eps[i];
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

TEST(EpsCodec, WritesAStandardHeaderAndTheSamplesOfEachMode) {
    const struct {
        PixelMode mode;
        const char* op;
        int bands;
    } modes[] = {{PixelMode::L, "image", 1}, {PixelMode::RGB, "false 3 colorimage", 3},
                 {PixelMode::CMYK, "false 4 colorimage", 4}};  // %ImageData numbers the colour spaces as bands
    for (const auto& m : modes) {
        SCOPED_TRACE(modeName(m.mode));
        const Picture picture = patternPicture(m.mode, 37, 5);
        const std::vector<std::uint8_t> bytes = encodePicture(picture, "EPS");
        const std::string eps(bytes.begin(), bytes.end());
        EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
        EXPECT_NE(eps.find("\n%%BoundingBox: 0 0 37 5\n"), std::string::npos);
        EXPECT_NE(eps.find("\n%%LanguageLevel: 2\n"), std::string::npos);
        EXPECT_NE(eps.find("\n%%Page: 1 1\n%ImageData: 37 5 8 " + std::to_string(m.bands) + " 0 1 2 \"" + m.op +
                           "\"\ngsave\n"),
                  std::string::npos);
        // The read buffer holds one row: 37 pixels times the bands, so 111 bytes for RGB.
        EXPECT_NE(eps.find("\n/buffer " + std::to_string(37 * m.bands) + " string def\n"), std::string::npos);
        // The matrix [37 0 0 -5 0 5] flips the y axis, so the first row of the data is the top of
        // the picture.
        EXPECT_NE(eps.find("\n37 5 8 [37 0 0 -5 0 5]\n{ currentfile buffer readhexstring pop } bind\n"),
                  std::string::npos);
        EXPECT_EQ(hexSamples(eps, m.op), picture.data);
        EXPECT_EQ(eps.substr(eps.size() - 6), "%%EOF\n");
        for (char c : eps) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "not clean 7-bit text";
    }
}

TEST(EpsCodec, PadsSamplesToWholeBuffersForVeryWideRows) {
    // Rows longer than a PostScript string are read in string-sized pieces.
    const Picture picture = patternPicture(PixelMode::RGB, 30000, 1);
    const std::vector<std::uint8_t> bytes = encodePicture(picture, "eps");
    const std::string eps(bytes.begin(), bytes.end());
    EXPECT_NE(eps.find("\n/buffer 65535 string def\n"), std::string::npos);
    std::vector<std::uint8_t> samples = hexSamples(eps, "false 3 colorimage");
    ASSERT_EQ(samples.size(), 2u * 65535);
    // The padding after the row's 90000 bytes is dropped before comparing.
    samples.resize(picture.data.size());
    EXPECT_EQ(samples, picture.data);
}

TEST(EpsCodec, RefusesModesWithoutAPostScriptColourSpace) {
    for (PixelMode m : {PixelMode::Bilevel, PixelMode::LA, PixelMode::P, PixelMode::RGBA, PixelMode::I16})
        EXPECT_THROW(encodePicture(Picture(2, 2, m), "eps"), PictureError) << modeName(m);
}

// Pillow takes the mode and size of an EPS file from %ImageData, without
// running PostScript; without it every EPS is RGB to it.
TEST(EpsCodec, PillowTakesTheColourSpaceFromTheHeader) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    QStringList args;
    for (PixelMode m : {PixelMode::L, PixelMode::RGB, PixelMode::CMYK}) {
        const QString path = dir.filePath(QString(modeName(m)) + ".eps");
        // Each file is named after its mode; args keeps the order L, RGB, CMYK, which the expected
        // output follows line by line.
        ASSERT_TRUE(codectest::writeFile(path, encodePicture(patternPicture(m, 21, 13), "eps")));
        args << path;
    }
    QByteArray output;
    ASSERT_TRUE(codectest::runPython("import sys\n"
                                     "from PIL import Image\n"
                                     "for path in sys.argv[1:]:\n"
                                     "    im = Image.open(path)\n"
                                     "    print(im.mode, im.size[0], im.size[1])\n",
                                     args, &output));
    EXPECT_EQ(output.toStdString(), "L 21 13\nRGB 21 13\nCMYK 21 13\n");
}
