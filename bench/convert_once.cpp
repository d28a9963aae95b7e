// One whole conversion through the engine, as the program does it, so that
// scripts/bench.sh can time the process and read its peak memory.
//   convert_once SOURCE TARGET [--quality=Q] [--width=W]
//   convert_once --make-inputs DIR     writes the benchmark's input pictures
//   convert_once --open SOURCE         only opens (decodes) the picture, as a conversion does first
// Exits 0 on success; on failure prints the outcome's code and text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "imaging/file_write_signals.h"
#include "imaging/picture.h"
#include "photo_like.h"
#include "tlibrary/imageconvert.h"

namespace {

// Photo-like JPEGs at quality 90 (a 24-megapixel camera frame and a mid-size
// picture) and a translucent RGBA PNG.
int makeInputs(const std::string& dir) {
    imaging::savePicture(bench::photoLikePicture(6000, 4000), dir + "/photo_24mp.jpg", 90);
    imaging::savePicture(bench::photoLikePicture(1365, 1074), dir + "/photo_mid.jpg", 90);
    imaging::savePicture(bench::photoLikeRgba(4000, 3000), dir + "/rgba_12mp.png");
    return 0;
}

bool readIntOption(const char* arg, const char* name, std::int64_t& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    value = std::stoll(arg + n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    imaging::setFileWriteSignals();
    try {
        if (argc == 3 && std::string(argv[1]) == "--make-inputs") return makeInputs(argv[2]);
        if (argc == 3 && std::string(argv[1]) == "--open") {
            const imaging::Picture picture = imaging::openPicture(argv[2]);
            std::printf("%d x %d\n", picture.width, picture.height);
            return 0;
        }
        if (argc < 3) {
            std::fprintf(stderr, "usage: convert_once SOURCE TARGET [--quality=Q] [--width=W]\n"
                                 "       convert_once --make-inputs DIR\n"
                                 "       convert_once --open SOURCE\n");
            return 2;
        }
        tlibrary::ConvertParams params{{"isremote", false}, {"srcpic", std::string(argv[1])},
                                       {"tarpic", std::string(argv[2])}};
        for (int i = 3; i < argc; ++i) {
            std::int64_t value = 0;
            if (readIntOption(argv[i], "--quality=", value)) {
                params.set("quality", value);
            } else if (readIntOption(argv[i], "--width=", value)) {
                params.set("isresize", true);
                params.set("size_ratio", std::int64_t{0});
                params.set("size_w", value);
                params.set("size_h", std::int64_t{0});
            } else {
                std::fprintf(stderr, "unknown option %s\n", argv[i]);
                return 2;
            }
        }
        const tlibrary::ConvertOutcome outcome = tlibrary::ImageConvert("").convert(params);
        if (!outcome.ok) {
            std::fprintf(stderr, "conversion failed (%d): %s\n", outcome.code, outcome.err.value_or("").c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "convert_once: %s\n", e.what());
        return 1;
    }
}
