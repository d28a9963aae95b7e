// Encapsulated PostScript (write only): the picture as one `image` (L) or
// `colorimage` (RGB, CMYK) operator reading hexadecimal samples from the file
// itself, one point per pixel. No showpage: the file is meant to be placed in
// other documents, which supply their own page. The %ImageData comment tells
// readers that do not run PostScript the picture's size and colour space.
// The samples go to the sink in pieces as they are made.
#include <algorithm>
#include <string>

#include "imaging/codecs.h"

namespace imaging::codec {

namespace {

// PostScript strings hold at most 65535 bytes.
constexpr std::size_t kMaxStringLength = 65535;
constexpr std::size_t kHexBytesPerLine = 32;
constexpr std::size_t kChunk = 1 << 16;  // bytes handed to the sink at a time

void append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

void encodeEps(const Picture& picture, ByteSink& sink) {
    std::string op;
    int colourSpace = 1;  // %ImageData's numbering: 1 grey, 3 RGB, 4 CMYK
    switch (picture.mode) {
        case PixelMode::L: op = "image"; break;
        case PixelMode::RGB:
            op = "false 3 colorimage";
            colourSpace = 3;
            break;
        case PixelMode::CMYK:
            op = "false 4 colorimage";  // samples are ink amounts, as PostScript wants
            colourSpace = 4;
            break;
        default: throw PictureError(std::string("cannot write mode ") + modeName(picture.mode) + " as EPS");
    }
    const std::string w = std::to_string(picture.width);
    const std::string h = std::to_string(picture.height);
    // Each call of the data procedure reads one buffer; the samples are padded
    // to whole buffers so that the last read stops inside the data.
    const std::size_t buffer = std::min(picture.rowBytes(), kMaxStringLength);
    const std::size_t total = picture.data.size();
    const std::size_t padded = (total + buffer - 1) / buffer * buffer;

    Bytes out;
    out.reserve(kChunk + 2 * kHexBytesPerLine + 1024);
    append(out,
           "%!PS-Adobe-3.0 EPSF-3.0\n"
           "%%Creator: PicConvert\n"
           "%%BoundingBox: 0 0 " + w + " " + h + "\n"
           "%%LanguageLevel: 2\n"
           "%%Pages: 1\n"
           "%%DocumentData: Clean7Bit\n"
           "%%EndComments\n"
           "%%BeginProlog\n"
           "%%EndProlog\n"
           "%%Page: 1 1\n"
           // columns, rows, bits per sample, colour space, no extra channels,
           // interleaved samples, hexadecimal, and the line after which they start
           "%ImageData: " + w + " " + h + " 8 " + std::to_string(colourSpace) + " 0 1 2 \"" + op + "\"\n"
           "gsave\n"
           "10 dict begin\n"
           "/buffer " + std::to_string(buffer) + " string def\n" +
           w + " " + h + " scale\n" +
           w + " " + h + " 8 [" + w + " 0 0 -" + h + " 0 " + h + "]\n"
           "{ currentfile buffer readhexstring pop } bind\n" +
           op + "\n");

    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < padded; ++i) {
        const std::uint8_t v = i < total ? picture.data[i] : 0;
        out.push_back(static_cast<std::uint8_t>(digits[v >> 4]));
        out.push_back(static_cast<std::uint8_t>(digits[v & 15]));
        if ((i + 1) % kHexBytesPerLine == 0 || i + 1 == padded) {
            out.push_back('\n');
            if (out.size() >= kChunk) {
                sink.write(out);
                out.clear();
            }
        }
    }

    append(out,
           "end\n"
           "grestore\n"
           "%%Trailer\n"
           "%%EOF\n");
    sink.write(out);
}

}  // namespace imaging::codec
