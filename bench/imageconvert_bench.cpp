// Whole conversions of a 4000 x 3000 photo-like JPEG: to PNG, to WEBP at
// quality 80, and to JPEG at quality 75 scaled to a width of 1600.
//   imageconvert_bench --input=PATH [google benchmark flags]
// writes the input picture to PATH (default: a temporary directory) and the
// outputs beside it, so other tools can be timed on the same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tlibrary/imageconvert.h"
#include "imaging/picture.h"

namespace {

using namespace tlibrary;
using namespace imaging;

std::string g_input;
std::string g_outputDir;

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Smooth light falling across the frame, a few hard-edged shapes with their
// own shading, and sensor-like noise: what a camera picture gives an encoder.
Picture photoLikePicture(int width, int height) {
    Picture pic(width, height, PixelMode::RGB);
    std::vector<double> sx(width), sy(height);
    for (int x = 0; x < width; ++x) sx[x] = std::sin(x * 0.0019) * 0.6 + std::sin(x * 0.011) * 0.15;
    for (int y = 0; y < height; ++y) sy[y] = std::cos(y * 0.0023) * 0.6 + std::sin(y * 0.017) * 0.1;

    struct Shape { int cx, cy, r; bool disc; int red, green, blue; };
    const Shape shapes[] = {
        {width / 5, height / 4, height / 6, true, 200, 60, 40},   {width / 2, height / 2, height / 5, false, 40, 90, 180},
        {4 * width / 5, height / 3, height / 8, true, 230, 210, 80}, {width / 3, 3 * height / 4, height / 7, false, 30, 140, 70},
        {3 * width / 4, 4 * height / 5, height / 6, true, 250, 250, 245}, {width / 10, 9 * height / 10, height / 12, false, 15, 15, 20},
    };

    std::uint32_t noise = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pic.row(y);
        for (int x = 0; x < width; ++x) {
            int r = static_cast<int>(120 + 70 * sx[x] + 40 * sy[y]);
            int g = static_cast<int>(110 + 50 * sy[y] - 30 * sx[x]);
            int b = static_cast<int>(140 + 60 * sx[x] * sy[y]);
            for (const Shape& s : shapes) {
                const int dx = x - s.cx, dy = y - s.cy;
                const bool inside = s.disc ? dx * dx + dy * dy <= s.r * s.r : std::abs(dx) <= s.r && std::abs(dy) <= s.r;
                if (inside) {
                    const int shade = (dx + dy) * 40 / (2 * s.r);
                    r = s.red + shade;
                    g = s.green + shade;
                    b = s.blue + shade;
                }
            }
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int n = static_cast<int>(noise % 17) - 8;
            row[3 * x] = clampByte(r + n);
            row[3 * x + 1] = clampByte(g + n);
            row[3 * x + 2] = clampByte(b + (n >> 1));
        }
    }
    return pic;
}

void writeInput(const std::string& path) {
    const std::vector<std::uint8_t> jpeg = encodePicture(photoLikePicture(4000, 3000), "jpeg", 90);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

ConvertParams paramsFor(const std::string& target) {
    return ConvertParams{{"isremote", false}, {"srcpic", g_input}, {"tarpic", g_outputDir + "/" + target}};
}

void runConversions(benchmark::State& state, const ConvertParams& prototype) {
    const ImageConvert job("");
    for (auto _ : state) {
        ConvertParams params = prototype;
        const ConvertOutcome out = job.convert(params);
        if (!out.ok) {
            state.SkipWithError(out.err.value_or("conversion failed").c_str());
            break;
        }
    }
}

void BM_JpegToPng(benchmark::State& state) { runConversions(state, paramsFor("bench_out.png")); }

void BM_JpegToWebpQ80(benchmark::State& state) {
    ConvertParams params = paramsFor("bench_out.webp");
    params.set("quality", std::int64_t{80});
    runConversions(state, params);
}

void BM_JpegToJpegQ75Width1600(benchmark::State& state) {
    ConvertParams params = paramsFor("bench_out.jpg");
    params.set("quality", std::int64_t{75});
    params.set("isresize", true);
    params.set("size_ratio", std::int64_t{0});
    params.set("size_w", std::int64_t{1600});
    params.set("size_h", std::int64_t{0});
    runConversions(state, params);
}

BENCHMARK(BM_JpegToPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegToWebpQ80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegToJpegQ75Width1600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--input=", 0) == 0) g_input = arg.substr(8);
        else args.push_back(argv[i]);
    }
    if (g_input.empty()) g_input = (std::filesystem::temp_directory_path() / "picconvert_bench_photo.jpg").string();
    g_outputDir = std::filesystem::absolute(g_input).parent_path().string();
    try {
        writeInput(g_input);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the input picture: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "input: %s\n", g_input.c_str());

    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
