/*
 * Checks the base64 helpers: bytesToBase64 on raw bytes, imgFileToBase64 on a file's contents,
 * pilImageToBase64 on a Picture's raw samples, and imgToBase64, which reads a picture file in mode
 * 0 and encodes a given Picture in mode 1. Results are decoded again with QByteArray::fromBase64
 * before comparison. Each result has ok, value and error, and the cases pin down whether error is
 * empty, absent or a message for each function on success and on failure. POSIX calls make a pipe,
 * a symlink to a device and a sparse file to check refusals.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tlibrary/encoders.h"

using namespace tlibrary;
using namespace imaging;

namespace {

// Embedded NULs are kept, since the string's full length is copied.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

std::vector<std::uint8_t> fromBase64(const std::string& text) {
    const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(text));
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

Picture rgbaPicture() {
    Picture p(2, 2, PixelMode::RGBA);
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>(i * 13);
    return p;
}

}  // namespace

// One byte gives two characters and "==", two give three and "=", three give four; 100 zero bytes
// make 33 full groups, 132 'A's, plus one byte left as "AA==". The last byte case uses both '+'
// and '/'.
TEST(BytesToBase64, StandardPaddedAlphabet) {
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {{}, ""},
        {bytesOf("M"), "TQ=="},
        {bytesOf("Ma"), "TWE="},
        {bytesOf("Man"), "TWFu"},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
        {std::vector<std::uint8_t>(100, 0), std::string(132, 'A') + "AA=="},  // one line, no breaks
    };
    for (const auto& [bytes, expected] : cases) {
        const auto result = bytesToBase64(bytes);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(*result.value, expected);
        // On success error is an empty string, not absent.
        EXPECT_EQ(result.error, std::string());
    }
}

TEST(ImgFileToBase64, AnyFileOrTheReasonItCannotBeRead) {
    QTemporaryDir dir;
    const std::string empty = dir.filePath("empty.bin").toStdString();
    const std::string data = dir.filePath("data.txt").toStdString();
    std::ofstream(empty, std::ios::binary).flush();
    // A NUL and a 0xFF byte in the content show the file is read whole as binary.
    std::ofstream(data, std::ios::binary) << std::string("not a picture\0\xFF", 15);

    auto result = imgFileToBase64(empty);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(*result.value, "");
    EXPECT_EQ(result.error, std::string());

    result = imgFileToBase64(data);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(fromBase64(*result.value), bytesOf(std::string("not a picture\0\xFF", 15)));

    for (const std::string& path : {dir.filePath("missing.png").toStdString(), dir.path().toStdString()}) {
        result = imgFileToBase64(path);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_FALSE(result.value.has_value());
        EXPECT_FALSE(result.error.value_or("").empty());
    }
    // The missing file's error carries the system's description of the failure.
    EXPECT_NE(imgFileToBase64(dir.filePath("missing.png").toStdString()).error->find("No such file"),
              std::string::npos);
}

// Read as a picture source is: a pipe would wait for a writer, a device
// never ends, and a sparse file costs nothing on disk but all of its size in
// memory, twice over with its base64 text.
TEST(ImgFileToBase64, RefusesPipesDevicesAndFilesOverTheLimit) {
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
    ASSERT_EQ(::mkfifo(path("pipe.bin").c_str(), 0600), 0);
    // The symlink resolves to a device, so the check applies to the file the link points at.
    ASSERT_EQ(::symlink("/dev/zero", path("zero.bin").c_str()), 0);
    std::ofstream(path("huge.bin"), std::ios::binary) << "x";
    // A sparse file one byte past the limit costs no disk space but must still be refused by its
    // size.
    ASSERT_EQ(::truncate(path("huge.bin").c_str(), static_cast<off_t>(kMaxLocalFileBytes + 1)), 0);

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"pipe.bin", "not a regular file"},
                 {"zero.bin", "not a regular file"},
                 {"huge.bin", "larger than the limit of 1073741824 bytes"}};
    for (const auto& c : cases) {
        const auto result = imgFileToBase64(path(c.name));
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_FALSE(result.value.has_value()) << c.name;
        EXPECT_NE(result.error.value_or("").find(c.reason), std::string::npos) << result.error.value_or("");
    }
}

TEST(PilImageToBase64, RawPixelBytesInTheModesLayout) {
    Picture rgb(2, 1, PixelMode::RGB);
    rgb.data = {1, 2, 3, 250, 251, 252};
    EXPECT_EQ(fromBase64(pilImageToBase64(rgb)), rgb.data);

    // Two-level: eight pixels a byte, first pixel in the highest bit, rows start on a new byte.
    Picture bilevel(10, 2, PixelMode::Bilevel);
    // Pixels 0 and 9 of row 0 land at bit 7 of byte 0 (0x80) and bit 6 of byte 1 (0x40); pixel 1
    // of row 1 starts byte 2 at bit 6 (0x40), and byte 3 stays 0.
    bilevel.data[0] = 255;
    bilevel.data[9] = 255;
    bilevel.data[10 + 1] = 255;
    EXPECT_EQ(fromBase64(pilImageToBase64(bilevel)), (std::vector<std::uint8_t>{0x80, 0x40, 0x40, 0x00}));
}

TEST(ImgToBase64, FailuresComeBackInTheResult) {
    QTemporaryDir dir;
    const std::string notPicture = dir.filePath("fake.png").toStdString();
    std::ofstream(notPicture) << "plain text";
    const Picture rgba = rgbaPicture();

    // Mode 0 without such a file: failure with the empty text.
    for (const std::string& path : {dir.filePath("missing.png").toStdString(), dir.path().toStdString()}) {
        // In mode 0 the picture is ignored, and a file that cannot be opened gives an empty error,
        // unlike each failure below, which carries a reason.
        const auto result = imgToBase64(path, "png", &rgba, 0);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.value.has_value());
        EXPECT_EQ(result.error, std::string()) << path;
    }

    struct Case {
        std::string file;
        std::string format;
        const Picture* picture;
        int mode;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {notPicture, "png", nullptr, 0, "cannot identify image file"},
        {"", "tif", &rgba, 1, "unknown image format 'tif'"},
        {"", "gif", &rgba, 1, "unknown image format 'gif'"},
        // "JPG" means JPEG, which has no alpha channel.
        {"", "JPG", &rgba, 1, "cannot write mode RGBA as JPEG"},
        {"", "jpeg", &rgba, 1, "cannot write mode RGBA as JPEG"},
        {"", "png", nullptr, 1, "no picture to encode"},
    };
    // A text file in mode 0 cannot be identified; in mode 1 an unknown format, an RGBA picture as
    // JPEG or a null picture is refused.
    for (const auto& c : cases) {
        const auto result = imgToBase64(c.file, c.format, c.picture, c.mode);
        EXPECT_FALSE(result.ok) << c.format;
        EXPECT_FALSE(result.value.has_value());
        EXPECT_NE(result.error.value_or("").find(c.reason), std::string::npos) << result.error.value_or("<none>");
    }
}

TEST(ImgToBase64, EncodesTheFileOrThePictureGiven) {
    QTemporaryDir dir;
    const Picture rgb = [] {
        Picture p(3, 2, PixelMode::RGB);
        for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>(i * 29);
        return p;
    }();
    // No extension: the file is recognised by its content.
    const std::string file = dir.filePath("picture").toStdString();
    // The PNG bytes go into a file with no extension.
    const std::vector<std::uint8_t> png = encodePicture(rgb, "png");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    const auto fromFile = imgToBase64(file, "PNG");
    ASSERT_TRUE(fromFile.ok) << fromFile.error.value_or("");
    // Success here leaves error absent, unlike bytesToBase64, which gives an empty string.
    EXPECT_FALSE(fromFile.error.has_value());
    const Picture decoded = decodePicture(fromBase64(*fromFile.value));
    EXPECT_EQ(decoded.format, "png");
    EXPECT_EQ(decoded.data, rgb.data);

    // Mode 1 ignores the file argument; "JPG" means JPEG.
    for (const std::string& name : {std::string("JPG"), std::string("jpg"), std::string("jpeg")}) {
        const auto given = imgToBase64("", name, &rgb, 1);
        ASSERT_TRUE(given.ok) << name << ": " << given.error.value_or("");
        const std::vector<std::uint8_t> bytes = fromBase64(*given.value);
        // Each name must yield JPEG bytes, recognised by content.
        EXPECT_EQ(detectFormat(bytes.data(), bytes.size()), "jpeg") << name;
    }
}
