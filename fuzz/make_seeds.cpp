// Writes the fuzzer's seed corpus into a directory: every format our encoders
// write, in every mode it accepts, and hand-made variants that our encoders
// never produce (RLE, bit fields, OS/2 headers, icon bitmaps, colour maps).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/picture_bytes.h"
#include "support/sample_pictures.h"
#include "imaging/picture.h"

using namespace imaging;
using namespace picture_bytes;

namespace {

std::string directory;
int written = 0;

void write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), name.c_str());
        std::exit(1);
    }
    ++written;
}

void encoded() {
    Picture transparentPalette = sample_pictures::patternPicture(PixelMode::P, 5, 3);
    transparentPalette.paletteAlpha = {255, 0, 128};
    std::vector<std::pair<std::string, Picture>> pictures;
    for (PixelMode m : {PixelMode::Bilevel, PixelMode::L, PixelMode::LA, PixelMode::P, PixelMode::RGB,
                        PixelMode::RGBA, PixelMode::CMYK, PixelMode::I16, PixelMode::I, PixelMode::F})
        pictures.emplace_back(modeName(m), sample_pictures::patternPicture(m, 5, 3));
    pictures.emplace_back("PA", transparentPalette);
    pictures.emplace_back("RGBA-icon", sample_pictures::patternPicture(PixelMode::RGBA, 24, 17));
    for (const auto& [name, picture] : pictures) {
        for (const char* format : {"bmp", "tga", "ico", "png", "jpeg", "webp", "tiff"}) {
            if (!formatAcceptsMode(format, picture.mode)) continue;
            try {
                std::string file = std::string(format) + "_" + name;
                for (char& c : file)
                    if (c == ';') c = '_';
                write(file, encodePicture(picture, format));
            } catch (const PictureError& e) {
                std::fprintf(stderr, "skipped %s %s: %s\n", format, name.c_str(), e.what());
            }
        }
    }
}

void handMade() {
    const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 100, 0};
    BitmapSpec s;
    s.width = 4, s.height = 3, s.bits = 8, s.compression = 1, s.colorsUsed = 4, s.palette = palette;
    s.pixels = {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    write("bmp_rle8", bmpBytes(s));
    s.bits = 4, s.compression = 2, s.pixels = {3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 1, 1, 4, 0x33, 0, 1};
    write("bmp_rle4", bmpBytes(s));

    s = {};
    s.width = 3, s.height = 2, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = bitmapRows({{0x00, 0x00, 0xFF, 0xFF, 0x10, 0x84}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}});
    write("bmp_565", bmpBytes(s));
    s.headerSize = 108, s.bits = 32, s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    s.pixels = Bytes(24, 0x80);
    write("bmp_v4_alpha", bmpBytes(s));
    s.headerSize = 12, s.bits = 8, s.compression = 0, s.masks.clear(), s.palette = palette;
    s.pixels = bitmapRows({{3, 2, 1}, {0, 1, 2}});
    write("bmp_os2", bmpBytes(s));

    BitmapSpec icon;
    icon.width = 3, icon.height = 4, icon.bits = 4, icon.colorsUsed = 4, icon.palette = palette;
    icon.pixels = bitmapRows({{0x32, 0x10}, {0x01, 0x20}, {0x40}, {0x80}});
    BitmapSpec icon32 = icon;
    icon32.bits = 32, icon32.colorsUsed = 0, icon32.palette.clear();
    icon32.pixels = Bytes(24, 0x40);
    const Bytes mask = bitmapRows({{0x40}, {0x80}});
    icon32.pixels.insert(icon32.pixels.end(), mask.begin(), mask.end());
    write("ico_dib", icoBytes({{3, 2, 4, dibBytes(icon)}, {3, 2, 32, dibBytes(icon32)}}));

    TgaSpec t;
    t.imageType = 10, t.width = 3, t.height = 2, t.depth = 24, t.descriptor = 0x20;
    t.pixels = {0x83, 3, 2, 1, 0x01, 6, 5, 4, 9, 8, 7};
    write("tga_rle", tgaBytes(t));
    t = {};
    t.mapType = 1, t.imageType = 9, t.mapFirst = 1, t.mapLength = 2, t.mapDepth = 32;
    t.map = {0, 0, 255, 128, 255, 0, 0, 255};
    t.width = 2, t.height = 2, t.depth = 8, t.descriptor = 0x30, t.pixels = {0x82, 1, 0x00, 2};
    write("tga_rle_mapped", tgaBytes(t));
    t = {};
    t.imageType = 2, t.width = 3, t.height = 1, t.depth = 16, t.id = "seed";
    t.pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80};
    write("tga_16", tgaBytes(t));
    t = {};
    t.imageType = 3, t.width = 9, t.height = 2, t.depth = 1, t.pixels = {0xA5, 0x80, 0x5A, 0x00};
    write("tga_1bit", tgaBytes(t));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    directory = argv[1];
    encoded();
    handMade();
    std::printf("%d seed files in %s\n", written, directory.c_str());
    return 0;
}
