// Writes the fuzzer's seed corpus into a directory: every format our encoders
// write in every mode it accepts, files in the shapes real ones come in made
// with the image libraries (progressive JPEG, interlaced PNG, palette PNG with
// transparency, multi-page and tiled TIFF, animated WEBP ...), and hand-made
// variants no encoder of ours produces (BMP RLE, OS/2 headers, TGA RLE, icons
// with PNG and bitmap entries, short palettes).
#include <cstdio>
#include <fstream>
#include <string>

#include "imaging/file_write_signals.h"
#include "support/format_variants.h"

int main(int argc, char** argv) {
    imaging::setFileWriteSignals();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    int written = 0;
    for (const format_variants::Variant& v : format_variants::allVariants()) {
        std::ofstream out(directory + "/" + v.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(v.bytes.data()), static_cast<std::streamsize>(v.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), v.name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d seed files in %s\n", written, directory.c_str());
    return 0;
}
