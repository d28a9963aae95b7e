#pragma once
// Small pictures for codec tests, and a comparison that reports what differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tlibrary/picture.h"

namespace picture_fixture {

inline tlibrary::Picture makePicture(tlibrary::PixelMode mode, int width, int height, std::vector<std::uint8_t> data,
                                     std::vector<std::uint8_t> palette = {},
                                     std::vector<std::uint8_t> paletteAlpha = {}) {
    tlibrary::Picture p(width, height, mode);
    p.data = std::move(data);
    p.palette = std::move(palette);
    p.paletteAlpha = std::move(paletteAlpha);
    return p;
}

// A picture of `mode` whose samples run through many values (pattern by position).
inline tlibrary::Picture patternPicture(tlibrary::PixelMode mode, int width, int height) {
    tlibrary::Picture p(width, height, mode);
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
    if (mode == tlibrary::PixelMode::Bilevel)
        for (auto& v : p.data) v = (v & 4) ? 255 : 0;
    if (mode == tlibrary::PixelMode::P) {
        for (auto& v : p.data) v %= 5;
        p.palette = {255, 0, 0, 0, 128, 0, 0, 0, 255, 20, 30, 40, 250, 240, 230};
    }
    return p;
}

inline void expectSamePixels(const tlibrary::Picture& actual, const tlibrary::Picture& expected) {
    EXPECT_STREQ(tlibrary::modeName(actual.mode), tlibrary::modeName(expected.mode));
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.data, expected.data);
    if (expected.mode == tlibrary::PixelMode::P) {
        EXPECT_EQ(actual.palette, expected.palette);
        EXPECT_EQ(actual.paletteAlpha, expected.paletteAlpha);
    }
}

}  // namespace picture_fixture
