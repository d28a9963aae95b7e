// JPEG, PNG, WEBP and TIFF through the picture layer: round trips of every
// mode, detection by content, damaged input, and agreement with Pillow.
#include <zlib.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <sstream>

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"

using namespace imaging;
using namespace codectest;

namespace {

// One row of the round-trip table: the format to write, the mode of the picture built, the mode
// expected back and three bounds on how far the decoded samples may stray.
struct RoundTripCase {
    const char* format;
    PixelMode mode;
    PixelMode expected;
    int maxDiff;  // 0: samples identical
    // Bound on Difference::mean. Like bandBias, it is read only when maxDiff is nonzero, because
    // the exact branch returns before any bound is looked at.
    double meanDiff;
    double bandBias;  // mean signed difference of any one band
};

// Builds the parameter name as format, underscore, mode, so {"png", I16} gives "png_I16". The
// semicolon of "I;16" is dropped because gtest accepts only letters, digits and underscores in
// parameter names.
std::string caseName(const RoundTripCase& c) {
    std::string mode = modeName(c.mode);
    if (mode == "I;16") mode = "I16";
    return std::string(c.format) + "_" + mode;
}

// Lets gtest print a failing parameter by its case name rather than as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << caseName(c); }

class CodecRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Builds a 37 x 23 picture of the mode, encodes it and decodes it through decodePicture, which
// must report the format it detected from the bytes.
TEST_P(CodecRoundTrip, GivesBackModeSizeAndSamples) {
    const RoundTripCase& c = GetParam();
    const Picture original = makePicture(c.mode, 37, 23);
    const Bytes encoded = encodePicture(original, c.format);
    const Picture decoded = decodePicture(encoded);
    EXPECT_EQ(decoded.format, std::string(c.format));

    // The expected picture is the original with the mode the table gives back. In the current rows
    // that mode is always the one written.
    Picture expected = original;
    expected.mode = c.expected;
    if (std::string(c.format) == "tiff") expected.paletteAlpha.clear();  // TIFF has no per-index alpha
    // Lossless rows must give identical samples. Palette alpha is compared on its own for P so
    // that a lost tRNS entry shows up.
    if (c.maxDiff == 0) {
        expectSamePicture(decoded, expected);
        if (c.mode == PixelMode::P) {
            EXPECT_EQ(decoded.paletteAlpha, expected.paletteAlpha);
        }
        return;
    }
    // Lossy rows check mode and size first, then the three bounds, each over the whole picture.
    expectSameShape(decoded, c.expected, original.width, original.height);
    const Difference d = difference(decoded, expected);
    EXPECT_LE(d.max, c.maxDiff);
    EXPECT_LE(d.mean, c.meanDiff);
    EXPECT_LE(d.bias, c.bandBias);
}

const RoundTripCase kRoundTrips[] = {
    {"png", PixelMode::Bilevel, PixelMode::Bilevel, 0, 0, 0},
    {"png", PixelMode::L, PixelMode::L, 0, 0, 0},
    {"png", PixelMode::LA, PixelMode::LA, 0, 0, 0},
    {"png", PixelMode::P, PixelMode::P, 0, 0, 0},
    {"png", PixelMode::RGB, PixelMode::RGB, 0, 0, 0},
    {"png", PixelMode::RGBA, PixelMode::RGBA, 0, 0, 0},
    {"png", PixelMode::I16, PixelMode::I16, 0, 0, 0},
    {"tiff", PixelMode::Bilevel, PixelMode::Bilevel, 0, 0, 0},
    {"tiff", PixelMode::L, PixelMode::L, 0, 0, 0},
    {"tiff", PixelMode::LA, PixelMode::LA, 0, 0, 0},
    {"tiff", PixelMode::P, PixelMode::P, 0, 0, 0},
    {"tiff", PixelMode::RGB, PixelMode::RGB, 0, 0, 0},
    {"tiff", PixelMode::RGBA, PixelMode::RGBA, 0, 0, 0},
    {"tiff", PixelMode::CMYK, PixelMode::CMYK, 0, 0, 0},
    {"tiff", PixelMode::I16, PixelMode::I16, 0, 0, 0},
    {"tiff", PixelMode::I, PixelMode::I, 0, 0, 0},
    {"tiff", PixelMode::F, PixelMode::F, 0, 0, 0},
    // Lossy: smooth content stays close. About 1.3 times the error measured
    // (max / mean / band bias: JPEG L 3 / 0.69 / 0.06, RGB 13 / 2.03 / 0.46,
    // CMYK 3 / 0.61 / 0.16; WEBP RGB 16 / 2.42 / 0.21, RGBA 16 / 1.81 / 0.21),
    // so that a shift of a level or two in one band fails.
    {"jpeg", PixelMode::L, PixelMode::L, 4, 0.9, 0.1},
    {"jpeg", PixelMode::RGB, PixelMode::RGB, 17, 2.6, 0.6},
    {"jpeg", PixelMode::CMYK, PixelMode::CMYK, 4, 0.8, 0.25},
    {"webp", PixelMode::RGB, PixelMode::RGB, 21, 3.1, 0.3},
    {"webp", PixelMode::RGBA, PixelMode::RGBA, 21, 2.4, 0.3},
};

// Names each instance by caseName, for example
// Modes/CodecRoundTrip.GivesBackModeSizeAndSamples/jpeg_CMYK.
INSTANTIATE_TEST_SUITE_P(Modes, CodecRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return caseName(info.param); });

// Each file gets the extension of a different format, so openPicture can only report the right
// format by looking at the bytes.
TEST(CodecDetection, FormatComesFromContentNotName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Picture rgb = makePicture(PixelMode::RGB, 20, 10);
    const struct {
        const char* format;
        const char* fileName;
    } cases[] = {{"png", "a.jpg"}, {"jpeg", "b.png"}, {"webp", "c.tiff"}, {"tiff", "d.webp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        ASSERT_TRUE(writeFile(path, encodePicture(rgb, c.format)));
        const Picture opened = openPicture(path.toStdString());
        EXPECT_EQ(opened.format, c.format);
        // The same 20 x 10 RGB picture must come back from every format, the lossy ones included;
        // only the shape is checked here.
        expectSameShape(opened, PixelMode::RGB, 20, 10);
    }
}

// ---- damaged input ----------------------------------------------------------------

using Decoder = Picture (*)(const std::uint8_t*, std::size_t);

// Pairs a format's name with its decoder, so damaged bytes reach each decoder directly without
// format detection.
struct DamagedCase {
    const char* format;
    Decoder decode;
};

const DamagedCase kDecoders[] = {
    {"jpeg", codec::decodeJpeg}, {"png", codec::decodePng}, {"webp", codec::decodeWebp}, {"tiff", codec::decodeTiff}};

// Decoding either fails with PictureError or gives a consistent picture.
void expectErrorOrPicture(Decoder decode, const Bytes& bytes, std::size_t size, int& failures) {
    // A decode that returns must give a buffer of exactly rowBytes times height; one that fails
    // must carry a non-empty message and is counted. Any other exception type escapes and fails
    // the test.
    try {
        const Picture p = decode(bytes.data(), size);
        EXPECT_EQ(p.data.size(), p.rowBytes() * static_cast<std::size_t>(p.height));
    } catch (const PictureError& e) {
        EXPECT_STRNE(e.what(), "");
        ++failures;
    }
}

// For each decoder: empty input and the first half of a sound 40 x 30 RGB file must both throw
// PictureError.
TEST(CodecDamage, EmptyTruncatedAndScrambledInputFailCleanly) {
    for (const DamagedCase& c : kDecoders) {
        SCOPED_TRACE(c.format);
        const Bytes good = encodePicture(makePicture(PixelMode::RGB, 40, 30), c.format);
        // A real byte supplies a valid pointer for the zero-length call.
        const std::uint8_t nothing = 0;
        EXPECT_THROW(c.decode(&nothing, 0), PictureError);
        EXPECT_THROW(c.decode(good.data(), good.size() / 2), PictureError);

        int failures = 0;
        // Every prefix from 1 byte up to one byte short of the whole file is tried.
        for (std::size_t n = 1; n < good.size(); ++n) expectErrorOrPicture(c.decode, good, n, failures);
        // More than nine tenths of the prefixes must fail, in integer arithmetic: a 1000-byte file
        // needs over 900 failures. A few prefixes that lack only trailing bytes may still decode.
        EXPECT_GT(failures, static_cast<int>(good.size()) * 9 / 10);

        // A fixed seed and a linear congruential step make every run scramble the same bytes, so a
        // failure can be reproduced.
        std::uint32_t seed = 12345;
        auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
        for (int round = 0; round < 300; ++round) {
            Bytes scrambled = good;
            // Each round changes 1 to 4 bytes. Each one is XORed with a value from 1 to 255, which
            // is never zero, so a chosen byte always changes.
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int f = 0; f < flips; ++f)
                scrambled[next() % scrambled.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
            // Scrambled input may decode or fail; only the consistency of the outcome is checked.
            int ignored = 0;
            expectErrorOrPicture(c.decode, scrambled, scrambled.size(), ignored);
        }
    }
}

// Appends v most significant byte first: 0x0102 gives 00 00 01 02.
void putBig32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Appends the low `bytes` bytes of v, least significant first, and drops the rest: 0x01234567 with
// 3 gives 67 45 23.
void putLittle(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A PNG chunk is a big-endian length of the body alone, the four type letters, the body, then a
// CRC-32 over type and body. The body is copied after the type so that one crc32 call covers
// exactly those bytes.
void pngChunk(Bytes& out, const char* type, const Bytes& body) {
    putBig32(out, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBig32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An RGB PNG whose header claims w x h over a few bytes of pixel data.
Bytes pngClaiming(std::uint32_t w, std::uint32_t h) {
    // The eight-byte PNG signature.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    putBig32(ihdr, w);
    putBig32(ihdr, h);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    pngChunk(out, "IHDR", ihdr);
    // 64 zero bytes are deflated. A 3 x 3 RGB picture needs 3 rows of 1 filter byte plus 9 sample
    // bytes, 30 bytes, so it decodes; 3000 x 3000 needs about 27 million.
    Bytes raw(64, 0), packed(128);
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, raw.data(), raw.size());
    packed.resize(packedSize);
    pngChunk(out, "IDAT", packed);
    // IEND has an empty body.
    pngChunk(out, "IEND", {});
    return out;
}

// A JPEG whose frame header claims w x h.
Bytes jpegClaiming(std::uint16_t w, std::uint16_t h) {
    // Takes a real 16 x 16 JPEG and rewrites its first baseline frame header (FF C0). Height and
    // width lie big-endian at offsets 5 to 8, after the marker, the two-byte length and the
    // precision byte.
    Bytes jpeg = encodePicture(makePicture(PixelMode::RGB, 16, 16), "jpeg");
    // The bound i + 9 < size keeps the four writes inside the buffer. If no FF C0 is found, an
    // empty buffer is returned.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            return jpeg;
        }
    }
    return {};
}

// An animated WEBP header (VP8X + ANIM) claiming a canvas of w x h, no frames.
Bytes webpClaiming(std::uint32_t w, std::uint32_t h) {
    // The VP8X body is 10 bytes: 4 bytes of flags, then canvas width minus 1 and height minus 1 in
    // 3 little-endian bytes each. ANIM is 6 bytes: background colour and loop count. No frame
    // chunk follows.
    Bytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    putLittle(body, 10, 4);
    body.insert(body.end(), {0x02, 0, 0, 0});  // animation flag
    putLittle(body, w - 1, 3);
    putLittle(body, h - 1, 3);
    body.insert(body.end(), {'A', 'N', 'I', 'M'});
    putLittle(body, 6, 4);
    body.insert(body.end(), {0, 0, 0, 0, 0, 0});
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after the size field itself.
    putLittle(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A little-endian 8-bit grey TIFF claiming w x h over `stripBytes` of data.
Bytes tiffClaiming(std::uint32_t w, std::uint32_t h, std::uint32_t stripBytes) {
    // 8 bytes of header, 2 of entry count, 9 entries of 12 bytes and 4 of next-directory offset
    // give 122, where the strip starts.
    const std::uint32_t entries = 9, dataOffset = 8 + 2 + entries * 12 + 4;
    Bytes out = {'I', 'I', 42, 0};
    putLittle(out, 8, 4);
    putLittle(out, entries, 2);
    // Every entry has a count of 1, so its value fits inline in the 4-byte value field,
    // little-endian.
    auto entry = [&out](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        putLittle(out, tag, 2);
        putLittle(out, type, 2);
        putLittle(out, 1, 4);
        putLittle(out, value, 4);
    };
    const std::uint16_t shortType = 3, longType = 4;
    // Width, height, 8 bits a sample, no compression, min-is-black, strip offset, one sample a
    // pixel, rows per strip equal to the height (a single strip) and that strip's byte count.
    entry(256, longType, w);
    entry(257, longType, h);
    entry(258, shortType, 8);
    entry(259, shortType, 1);
    entry(262, shortType, 1);
    entry(273, longType, dataOffset);
    entry(277, shortType, 1);
    entry(278, longType, h);
    entry(279, longType, stripBytes);
    // A next-directory offset of 0 ends the chain after one page.
    putLittle(out, 0, 4);
    // Strip bytes are i * 7 modulo 256, so each byte's value reveals where it came from.
    for (std::uint32_t i = 0; i < stripBytes; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
    return out;
}

// Returns the PictureError message, or "(no error)" when the decode succeeds. Other exceptions
// propagate.
std::string errorOf(Decoder decode, const Bytes& bytes) {
    try {
        decode(bytes.data(), bytes.size());
    } catch (const PictureError& e) {
        return e.what();
    }
    return "(no error)";
}

// Each header claims pixels far beyond the decoder's limit (PNG 100000 x 100000 RGB is 30 GB). The
// claim must be refused with "exceeds limit" instead of being allocated.
TEST(CodecDamage, HeadersClaimingHugeSizesAreRefusedBeforeDecoding) {
    const struct {
        const char* name;
        Decoder decode;
        Bytes bytes;
    } bombs[] = {
        {"png", codec::decodePng, pngClaiming(100000, 100000)},
        {"jpeg", codec::decodeJpeg, jpegClaiming(65000, 65000)},
        {"webp", codec::decodeWebp, webpClaiming(20000, 20000)},
        {"tiff", codec::decodeTiff, tiffClaiming(100000, 100000, 16)},
    };
    for (const auto& b : bombs) {
        SCOPED_TRACE(b.name);
        // errorOf runs a second time only to show the message when the check fails.
        EXPECT_NE(errorOf(b.decode, b.bytes).find("exceeds limit"), std::string::npos) << errorOf(b.decode, b.bytes);
    }
}

TEST(CodecDamage, HeadersClaimingMoreDataThanPresentFail) {
    // The same builders give good pictures when the data is all there.
    const Picture small = codec::decodeTiff(tiffClaiming(4, 4, 16).data(), tiffClaiming(4, 4, 16).size());
    expectSameShape(small, PixelMode::L, 4, 4);
    // Pixel (1, 1) of a 4-wide picture is index 5, and 5 * 7 = 35 shows the strip was read from
    // its offset.
    EXPECT_EQ(small.data[5], 35);
    expectSameShape(codec::decodePng(pngClaiming(3, 3).data(), pngClaiming(3, 3).size()), PixelMode::RGB, 3, 3);

    // At 3000 x 3000 the claim stays under the size limit but the data is far short. The read must
    // still fail, for a reason other than the limit.
    for (const std::string& error : {errorOf(codec::decodeTiff, tiffClaiming(3000, 3000, 16)),
                                     errorOf(codec::decodePng, pngClaiming(3000, 3000))}) {
        EXPECT_NE(error, "(no error)");
        EXPECT_EQ(error.find("exceeds limit"), std::string::npos) << error;
    }
}

// ---- agreement with Pillow ----------------------------------------------------------

// For every file in the directory (argv[1]) but *.raw: Pillow's mode and size
// on stdout, its raw bytes into <file>.raw. Given "make" first, it writes its
// own sample files there beforehand.
const char* kPillowScript = R"PY(
import os, sys
from PIL import Image
args = sys.argv[1:]
if args[0] == "make":
    d = args[1]
    w, h = 37, 23
    def save(im, name, **options):
        im.save(os.path.join(d, name), **options)
    def frombands(mode, *bands):
        return Image.frombytes(mode, (w, h), bytes(v for y in range(h) for x in range(w) for v in
                                                    (band(x, y) for band in bands)))
    rgb = frombands("RGB", lambda x, y: x * 255 // (w - 1), lambda x, y: y * 255 // (h - 1),
                    lambda x, y: (x * 3 + y * 5) % 256)
    rgba = rgb.copy()
    rgba.putalpha(frombands("L", lambda x, y: (x * 7 + y) % 256))
    grey16 = Image.frombytes("I;16", (w, h), b"".join(((i * 2741) & 0xFFFF).to_bytes(2, "little")
                                                       for i in range(w * h)))
    save(rgb.convert("CMYK"), "adobe_cmyk.jpg", quality=90)
    save(rgb, "progressive.jpg", progressive=True)
    save(rgb.convert("L"), "grey.jpg")
    save(rgb.convert("P", palette=Image.ADAPTIVE, colors=16), "palette_trns.png", transparency=3)
    save(rgba.convert("LA"), "grey_alpha.png")
    save(rgb, "lzw.tiff", compression="tiff_lzw")
    save(rgb.convert("CMYK"), "cmyk_deflate.tiff", compression="tiff_adobe_deflate")
    save(rgb.convert("1"), "group4.tiff", compression="group4")
    save(rgb, "jpeg.tiff", compression="jpeg")
    save(grey16, "grey16.tiff")
    wide = [(i * 2654435761) % 4294967296 - 2147483648 for i in range(w * h)]
    save(Image.frombytes("I", (w, h), b"".join(v.to_bytes(4, "little", signed=True) for v in wide)), "grey32.tiff")
    floats = Image.frombytes("I", (w, h), b"".join((i * 40503 - 700000).to_bytes(4, "little", signed=True)
                                                   for i in range(w * h))).convert("F")
    save(floats.point(lambda v: v / 1024.0), "float.tiff")
    save(floats, "float_lzw.tiff", compression="tiff_lzw")
    save(rgba, "lossless.webp", lossless=True)
    save(rgb, "lossy.webp", quality=80)
    save(rgb, "animated.webp", save_all=True, append_images=[rgb.rotate(180)], duration=100, lossless=True)
else:
    d = args[0]
for name in sorted(os.listdir(d)):
    if name.endswith(".raw"):
        continue
    im = Image.open(os.path.join(d, name))
    im.load()
    if im.mode == "I" and name.startswith("png"):  # 16-bit PNG, which we read as I;16
        im = im.convert("I;16")
    with open(os.path.join(d, name + ".raw"), "wb") as f:
        f.write(im.tobytes())
    print(name, im.mode, im.size[0], im.size[1])
)PY";

// One line of the script's output: the file's mode as Pillow names it, and its size.
struct PillowView {
    std::string mode;
    int width = 0;
    int height = 0;
};

// Reads whitespace-separated name, mode, width and height until a line fails to parse. A repeated
// name keeps its last line, and names with spaces would break the parse.
std::map<std::string, PillowView> parsePillowOutput(const QByteArray& output) {
    std::map<std::string, PillowView> views;
    std::istringstream lines(output.toStdString());
    std::string name;
    PillowView v;
    while (lines >> name >> v.mode >> v.width >> v.height) views[name] = v;
    return views;
}

// Our reading of `file` against Pillow's: same mode, size and raw bytes (within `tolerance`).
void expectSameAsPillow(const QDir& dir, const std::string& file, const PillowView& pillow, int tolerance) {
    SCOPED_TRACE(file);
    const Picture ours = openPicture(dir.filePath(QString::fromStdString(file)).toStdString());
    // Our mode names must match Pillow's strings, "I;16" included.
    EXPECT_EQ(modeName(ours.mode), pillow.mode);
    EXPECT_EQ(ours.width, pillow.width);
    EXPECT_EQ(ours.height, pillow.height);
    // The .raw file holds Pillow's tobytes() output for the same file.
    const Bytes theirs = readFile(dir.filePath(QString::fromStdString(file + ".raw")));
    const Bytes mine = rawPixelBytes(ours);
    // Asserted first, so the loop below cannot index past theirs.
    ASSERT_EQ(mine.size(), theirs.size());
    int worst = 0;
    // Samples wider than a byte are compared byte by byte, so the tolerance applies to each byte.
    for (std::size_t i = 0; i < mine.size(); ++i) worst = std::max(worst, std::abs(int(mine[i]) - int(theirs[i])));
    EXPECT_LE(worst, tolerance);
}

// JPEG files, lossy WEBP and JPEG-compressed TIFF are recognised by name and allowed a difference
// of 1.
bool isLossy(const std::string& file) {
    return file.find(".jpg") != std::string::npos || file.find("lossy") != std::string::npos ||
           file.find("jpeg.tiff") != std::string::npos;
}

// Writes 18 files in our own codecs and runs the script without "make", so Pillow only reads them;
// its modes, sizes and bytes must match our reading.
TEST(CodecPillow, PillowReadsWhatWeWriteAsWeDo) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    const struct {
        const char* format;
        PixelMode mode;
    } written[] = {
        {"jpeg", PixelMode::L},       {"jpeg", PixelMode::RGB}, {"jpeg", PixelMode::CMYK}, {"png", PixelMode::Bilevel},
        {"png", PixelMode::LA},       {"png", PixelMode::P},    {"png", PixelMode::RGBA},  {"png", PixelMode::I16},
        {"tiff", PixelMode::Bilevel}, {"tiff", PixelMode::LA},  {"tiff", PixelMode::P},    {"tiff", PixelMode::RGBA},
        {"tiff", PixelMode::CMYK},    {"tiff", PixelMode::I16}, {"tiff", PixelMode::I},    {"tiff", PixelMode::F},
        {"webp", PixelMode::RGB},     {"webp", PixelMode::RGBA}};
    std::vector<std::string> files;
    for (const auto& w : written) {
        std::string name = std::string(w.format) + "_" + modeName(w.mode);
        // "I;16" becomes "I_16" in the file name. The script converts a 16-bit PNG that Pillow
        // opens as "I" back to "I;16" when the name starts with "png", which these names keep.
        std::replace(name.begin(), name.end(), ';', '_');
        files.push_back(name);
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromStdString(name)),
                              encodePicture(makePicture(w.mode, 37, 23), w.format)));
    }
    QByteArray output;
    ASSERT_TRUE(runPython(kPillowScript, {temp.path()}, &output));
    const auto views = parsePillowOutput(output);
    for (const std::string& file : files) {
        ASSERT_TRUE(views.count(file)) << file;
        // rfind(prefix, 0) == 0 is a starts-with test, so JPEG and WEBP files get a tolerance of 1
        // and the rest must match exactly.
        expectSameAsPillow(dir, file, views.at(file), file.rfind("jpeg", 0) == 0 || file.rfind("webp", 0) == 0 ? 1 : 0);
    }
}

// With "make", the script first writes its own sample files into the directory, then reports on
// each of them as before.
TEST(CodecPillow, WeReadWhatPillowWritesAsPillowDoes) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    QByteArray output;
    ASSERT_TRUE(runPython(kPillowScript, {QStringLiteral("make"), temp.path()}, &output));
    const auto views = parsePillowOutput(output);
    // The script saves exactly 16 files, so a missing line means Pillow could not write or open
    // one of them.
    EXPECT_EQ(views.size(), 16u);
    for (const auto& [file, view] : views) expectSameAsPillow(dir, file, view, isLossy(file) ? 1 : 0);

    // The transparent palette entry survives.
    const Picture palette = openPicture(dir.filePath("palette_trns.png").toStdString());
    // The palette was saved with transparency=3, so entry 3 must be fully transparent. The size
    // check keeps index 3 in range.
    ASSERT_GE(palette.paletteAlpha.size(), 4u);
    EXPECT_EQ(palette.paletteAlpha[3], 0);
}

}  // namespace
