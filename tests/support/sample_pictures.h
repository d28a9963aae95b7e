#pragma once
// Small pictures for codec tests and fuzzing seeds, and the RGBA view of a
// picture used to compare pixels across modes. No test framework in here.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "imaging/picture.h"

namespace sample_pictures {

inline imaging::Picture makePicture(imaging::PixelMode mode, int width, int height, std::vector<std::uint8_t> data,
                                     std::vector<std::uint8_t> palette = {},
                                     std::vector<std::uint8_t> paletteAlpha = {}) {
    imaging::Picture p(width, height, mode);
    p.data = std::move(data);
    p.palette = std::move(palette);
    p.paletteAlpha = std::move(paletteAlpha);
    return p;
}

// A picture of `mode` whose samples run through many values (pattern by position).
inline imaging::Picture patternPicture(imaging::PixelMode mode, int width, int height) {
    imaging::Picture p(width, height, mode);
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
    if (mode == imaging::PixelMode::Bilevel)
        for (auto& v : p.data) v = (v & 4) ? 255 : 0;
    if (mode == imaging::PixelMode::P) {
        for (auto& v : p.data) v %= 5;
        p.palette = {255, 0, 0, 0, 128, 0, 0, 0, 255, 20, 30, 40, 250, 240, 230};
    }
    return p;
}

// Any 8-bit mode ("1", L, LA, P, RGB, RGBA) expanded to RGBA, as PIL converts it.
inline std::vector<std::uint8_t> toRgba(const imaging::Picture& p) {
    using imaging::PixelMode;
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    std::vector<std::uint8_t> out(n * 4, 255);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* d = &out[4 * i];
        switch (p.mode) {
            case PixelMode::Bilevel:
            case PixelMode::L: d[0] = d[1] = d[2] = p.data[i]; break;
            case PixelMode::LA:
                d[0] = d[1] = d[2] = p.data[2 * i];
                d[3] = p.data[2 * i + 1];
                break;
            case PixelMode::P: {
                const std::size_t k = p.data[i];
                for (int c = 0; c < 3; ++c) d[c] = 3 * k + c < p.palette.size() ? p.palette[3 * k + c] : 0;
                if (k < p.paletteAlpha.size()) d[3] = p.paletteAlpha[k];
                break;
            }
            case PixelMode::RGB:
                for (int c = 0; c < 3; ++c) d[c] = p.data[3 * i + c];
                break;
            case PixelMode::RGBA:
                for (int c = 0; c < 4; ++c) d[c] = p.data[4 * i + c];
                break;
            default: throw std::invalid_argument("toRgba: mode has no RGBA view");
        }
    }
    return out;
}

}  // namespace sample_pictures
