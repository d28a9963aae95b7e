#pragma once
// Picture comparison for codec tests that reports what differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/sample_pictures.h"
#include "tlibrary/picture.h"

namespace picture_fixture {

using sample_pictures::makePicture;
using sample_pictures::patternPicture;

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
