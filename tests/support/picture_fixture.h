#pragma once
// Picture comparison for codec tests that reports what differs.
#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace picture_fixture
