// Zero-filled picture buffers: small ones and those backed by large pages
// alike hold exactly the bytes asked for, all zero, whatever was there before.
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/large_buffer.h"
#include "imaging/picture.h"

using imaging::assignZeroed;

TEST(LargeBuffer, HoldsExactlyTheZerosAskedFor) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Empty, tiny, just under the large-page size, and large with ragged ends.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, 4 * kMiB - 1, 9 * kMiB + 12345}) {
        for (const std::size_t before : {std::size_t{0}, std::size_t{100}, 12 * kMiB}) {
            std::vector<std::uint8_t> buffer(before, 0xAB);
            assignZeroed(buffer, size);
            ASSERT_EQ(buffer.size(), size) << "before " << before;
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }))
                << "size " << size << ", before " << before;
        }
    }
}

TEST(LargeBuffer, PictureStartsZeroed) {
    const imaging::Picture picture(2001, 1003, imaging::PixelMode::RGBA);
    ASSERT_EQ(picture.data.size(), std::size_t{2001} * 1003 * 4);
    EXPECT_TRUE(std::all_of(picture.data.begin(), picture.data.end(), [](std::uint8_t b) { return b == 0; }));
}
