/*
 * Builds synthetic RGB and RGBA pictures that depend only on their size, so every benchmark run
 * encodes identical pixels. photoLikePicture blends per-column and per-row sine profiles into a
 * smooth background. It then paints six shaded shapes placed in proportion to the frame and adds
 * noise from a fixed-seed generator. photoLikeRgba copies that picture and adds an alpha band that
 * grows from the borders.
 */
#pragma once
// Photo-like pictures for the benchmarks: smooth light falling across the
// frame, a few hard-edged shapes with their own shading, and sensor-like
// noise, which is what a camera picture gives an encoder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/picture.h"

namespace bench {

using imaging::Picture;
using imaging::PixelMode;

// Keeps the sums of base, shading and noise in 0..255 rather than letting them wrap.
inline std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

inline Picture photoLikePicture(int width, int height) {
    Picture pic(width, height, PixelMode::RGB);
    // The gradient is separable: width + height sine evaluations instead of one per pixel.
    std::vector<double> sx(width), sy(height);
    for (int x = 0; x < width; ++x) sx[x] = std::sin(x * 0.0019) * 0.6 + std::sin(x * 0.011) * 0.15;
    for (int y = 0; y < height; ++y) sy[y] = std::cos(y * 0.0023) * 0.6 + std::sin(y * 0.017) * 0.1;

    // Centres scale with both dimensions, and radii only with the height. Where shapes overlap,
    // the later one in the list wins, because the loop goes through every shape without stopping.
    struct Shape { int cx, cy, r; bool disc; int red, green, blue; };
    const Shape shapes[] = {
        {width / 5, height / 4, height / 6, true, 200, 60, 40},   {width / 2, height / 2, height / 5, false, 40, 90, 180},
        {4 * width / 5, height / 3, height / 8, true, 230, 210, 80}, {width / 3, 3 * height / 4, height / 7, false, 30, 140, 70},
        {3 * width / 4, 4 * height / 5, height / 6, true, 250, 250, 245}, {width / 10, 9 * height / 10, height / 12, false, 15, 15, 20},
    };

    // Xorshift state with a fixed seed, advanced once per pixel in row order, so equal sizes give
    // equal pictures.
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
                    // Shading runs along the diagonal. For a square at dx = dy = r it is 2r * 40 /
                    // (2r) = 40, and at dx = dy = -r it is -40.
                    const int shade = (dx + dy) * 40 / (2 * s.r);
                    r = s.red + shade;
                    g = s.green + shade;
                    b = s.blue + shade;
                }
            }
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The noise lies in -8..8. Blue gets half of it through the shift, and -1 >> 1 stays
            // -1.
            const int n = static_cast<int>(noise % 17) - 8;
            row[3 * x] = clampByte(r + n);
            row[3 * x + 1] = clampByte(g + n);
            row[3 * x + 2] = clampByte(b + (n >> 1));
        }
    }
    return pic;
}

// The same with an alpha band: opaque in the middle, fading out towards the
// edges, fully transparent in the corners.
inline Picture photoLikeRgba(int width, int height) {
    const Picture rgb = photoLikePicture(width, height);
    Picture rgba(width, height, PixelMode::RGBA);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = rgb.row(y);
        std::uint8_t* d = rgba.row(y);
        // The ramp is 0 on the border and 1 at a quarter of the size. For height 3000, row 375
        // gives 0.5 and alpha 127; every border pixel gets alpha 0.
        const double fy = std::min(y, height - 1 - y) / (0.25 * height);
        for (int x = 0; x < width; ++x) {
            const double fx = std::min(x, width - 1 - x) / (0.25 * width);
            d[4 * x] = s[3 * x];
            d[4 * x + 1] = s[3 * x + 1];
            d[4 * x + 2] = s[3 * x + 2];
            d[4 * x + 3] = clampByte(static_cast<int>(255 * std::min(1.0, std::min(fx, fy))));
        }
    }
    return rgba;
}

}  // namespace bench
