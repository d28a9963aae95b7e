// Lanczos resizing of photo-sized pictures. scripts/bench.sh times Pillow's
// LANCZOS resize of the same cases beside it (bench/pillow_bench.py resize).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/picture.h"

using namespace imaging;

namespace {

// A linear congruential generator with a fixed seed. Each sample takes the state's top byte, so
// the source pixels are the same on every run.
Picture noisePicture(int width, int height, PixelMode mode) {
    Picture picture(width, height, mode);
    std::uint32_t state = 12345;
    for (auto& b : picture.data) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return picture;
}

void resize(benchmark::State& state, PixelMode mode, int fromW, int fromH, int toW, int toH) {
    // The source is built once, outside the timed loop, so only the resize is measured.
    const Picture source = noisePicture(fromW, fromH, mode);
    for (auto _ : state) {
        Picture out = resizeLanczos(source, toW, toH);
        // Uses the result so the resize is not dropped as dead code.
        benchmark::DoNotOptimize(out.data.data());
    }
    // Items are source pixels. The upscale case therefore counts 1600 * 1200 = 1,920,000 per
    // iteration, against 12,000,000 for the downscales.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fromW) * fromH);
}

}  // namespace

// The first three cases shrink each side by 2.5 in RGB, RGBA and L. The last case enlarges by the
// same factor.
BENCHMARK_CAPTURE(resize, rgb_4000x3000_to_1600x1200, PixelMode::RGB, 4000, 3000, 1600, 1200)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resize, rgba_4000x3000_to_1600x1200, PixelMode::RGBA, 4000, 3000, 1600, 1200)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resize, l_4000x3000_to_1600x1200, PixelMode::L, 4000, 3000, 1600, 1200)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resize, rgb_1600x1200_to_4000x3000, PixelMode::RGB, 1600, 1200, 4000, 3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Supplies main; benchmark flags come from the command line.
BENCHMARK_MAIN();
