#pragma once
// Picture comparison for codec tests that reports what differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/sample_pictures.h"
#include "imaging/picture.h"

namespace picture_fixture {

using sample_pictures::makePicture;
using sample_pictures::patternPicture;

inline void expectSamePixels(const imaging::Picture& actual, const imaging::Picture& expected) {
    EXPECT_STREQ(imaging::modeName(actual.mode), imaging::modeName(expected.mode));
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.data, expected.data);
    if (expected.mode == imaging::PixelMode::P) {
        EXPECT_EQ(actual.palette, expected.palette);
        EXPECT_EQ(actual.paletteAlpha, expected.paletteAlpha);
    }
}

// What a decoder must do with damaged input: fail with PictureError, or give a
// sound picture (a positive size, as many samples as size and mode need,
// palette indices inside the palette, "1" samples 0 or 255). Returns whether
// it gave a picture.
inline bool expectErrorOrSoundPicture(const std::function<imaging::Picture()>& decode) {
    imaging::Picture p;
    try {
        p = decode();
    } catch (const imaging::PictureError& e) {
        EXPECT_STRNE(e.what(), "");
        return false;
    }
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
    EXPECT_EQ(p.data.size(), p.rowBytes() * static_cast<std::size_t>(std::max(p.height, 0)));
    if (p.mode == imaging::PixelMode::P) {
        EXPECT_EQ(p.palette.size() % 3, 0u);
        EXPECT_LE(p.palette.size(), 768u);
        const std::size_t highest = p.data.empty() ? 0 : *std::max_element(p.data.begin(), p.data.end());
        EXPECT_LT(3 * highest, p.palette.size()) << "palette index past the palette";
    }
    if (p.mode == imaging::PixelMode::Bilevel) {
        EXPECT_TRUE(std::all_of(p.data.begin(), p.data.end(), [](std::uint8_t v) { return v == 0 || v == 255; }));
    }
    return true;
}

}  // namespace picture_fixture
