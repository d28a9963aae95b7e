// Opens one picture with the picture layer and prints what it holds: "ok",
// the mode, the size and a hash of the samples, palette and colour key; or
// "err" and the error's text. scripts/compare-builds.sh builds it against
// two commits' picture libraries and compares what each reads of a corpus.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "imaging/picture.h"

namespace {

template <typename T>
std::uint64_t fnv1a(const std::vector<T>& values, std::uint64_t hash) {
    for (const T value : values) {
        hash ^= static_cast<std::uint64_t>(value);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_digest FILE\n");
        return 2;
    }
    try {
        const imaging::Picture p = imaging::openPicture(argv[1]);
        std::uint64_t hash = 1469598103934665603ull;
        hash = fnv1a(p.data, hash);
        hash = fnv1a(p.palette, hash);
        hash = fnv1a(p.paletteAlpha, hash);
        hash = fnv1a(p.colourKey, hash);
        std::printf("ok\t%s\t%dx%d\t%016llx\n", imaging::modeName(p.mode), p.width, p.height,
                    static_cast<unsigned long long>(hash));
    } catch (const std::exception& e) {
        std::printf("err\t%s\n", e.what());
    }
    return 0;
}
