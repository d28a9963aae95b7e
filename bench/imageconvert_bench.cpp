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
#include "imaging/file_write_signals.h"
#include "imaging/picture.h"
#include "photo_like.h"

namespace {

using namespace tlibrary;
using namespace imaging;

// Path of the input JPEG. main sets it from --input= or a temporary default before any benchmark
// runs, and every conversion reads it as its source.
std::string g_input;
// Absolute directory of the input; paramsFor puts every output here, so the outputs lie beside the
// input.
std::string g_outputDir;

// Encodes a 4000 x 3000 photo-like picture as a quality-90 JPEG and replaces whatever is at the
// path. A failed write throws, and main reports it before any timing starts.
void writeInput(const std::string& path) {
    const std::vector<std::uint8_t> jpeg = encodePicture(bench::photoLikePicture(4000, 3000), "jpeg", 90);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A local conversion of the shared input to the given file name in the output directory. Callers
// add quality or resize settings to the result.
ConvertParams paramsFor(const std::string& target) {
    return ConvertParams{{"isremote", false}, {"srcpic", g_input}, {"tarpic", g_outputDir + "/" + target}};
}

// One job serves every iteration. The prototype is copied inside the timed loop, so each
// conversion starts from the same parameters, and the copy's cost is part of the time.
void runConversions(benchmark::State& state, const ConvertParams& prototype) {
    const ImageConvert job("");
    for (auto _ : state) {
        ConvertParams params = prototype;
        const ConvertOutcome out = job.convert(params);
        // A failed conversion marks the benchmark as errored and leaves the loop, so no timing is
        // reported for that case.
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

// Resizing with only a width given: size_ratio and size_h are 0, the same settings convert_once
// uses for --width.
void BM_JpegToJpegQ75Width1600(benchmark::State& state) {
    ConvertParams params = paramsFor("bench_out.jpg");
    params.set("quality", std::int64_t{75});
    params.set("isresize", true);
    params.set("size_ratio", std::int64_t{0});
    params.set("size_w", std::int64_t{1600});
    params.set("size_h", std::int64_t{0});
    runConversions(state, params);
}

// Wall-clock milliseconds, so time the engine spends waiting on the disk counts too.
BENCHMARK(BM_JpegToPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegToWebpQ80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegToJpegQ75Width1600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    imaging::setFileWriteSignals();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // --input= is taken out of the list passed to the benchmark library, which would otherwise
        // reject it as unrecognized. 8 is the length of "--input=".
        if (arg.rfind("--input=", 0) == 0) g_input = arg.substr(8);
        else args.push_back(argv[i]);
    }
    if (g_input.empty()) g_input = (std::filesystem::temp_directory_path() / "picconvert_bench_photo.jpg").string();
    // Made absolute first: for --input=x.jpg the plain parent path would be empty, and the outputs
    // would be named "/bench_out.png".
    g_outputDir = std::filesystem::absolute(g_input).parent_path().string();
    try {
        writeInput(g_input);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the input picture: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "input: %s\n", g_input.c_str());

    // Initialize takes the count by pointer and removes the flags it consumes. Any argument left
    // after that makes the program exit 1.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
