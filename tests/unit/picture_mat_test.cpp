/*
 * Checks conversion between Picture and cv::Mat in both directions: samples keep their stored band
 * order, the pixel mode follows the channel count and depth, a window of a larger array is copied
 * as its own content, and unsupported types or empty inputs throw PictureError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tlibrary/picture_mat.h"

using namespace tlibrary;
using namespace imaging;

namespace {

TEST(PictureMat, ArraysHoldTheStoredSamplesInTheirOwnBandOrder) {
    Picture rgb(2, 1, PixelMode::RGB);
    rgb.data = {1, 2, 3, 4, 5, 6};
    const cv::Mat array = pictureToMat(rgb);
    EXPECT_EQ(array.type(), CV_8UC3);
    EXPECT_EQ(array.at<cv::Vec3b>(0, 1), cv::Vec3b(4, 5, 6));  // red first, not blue

    Picture grey16(1, 1, PixelMode::I16);
    const std::uint16_t v = 54321;
    // Copies the value in native byte order, which is what the 16-bit array element reads back.
    std::memcpy(grey16.data.data(), &v, 2);
    EXPECT_EQ(pictureToMat(grey16).at<std::uint16_t>(0, 0), 54321);
}

TEST(PictureMat, PicturesFromArraysFollowTheirChannelsAndOnlyTheirContent) {
    // A window into a larger array: rows are not contiguous.
    cv::Mat whole(4, 5, CV_8UC2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) whole.at<cv::Vec2b>(y, x) = cv::Vec2b(std::uint8_t(10 * y + x), 200);
    // The window covers x 1 to 3 and y 1 to 2, so its first sample is 10 × 1 + 1 = 11;
    // non-contiguous rows are packed into one buffer.
    const Picture p = matToPicture(whole(cv::Rect(1, 1, 3, 2)));
    EXPECT_EQ(p.mode, PixelMode::LA);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.data, (std::vector<std::uint8_t>{11, 200, 12, 200, 13, 200, 21, 200, 22, 200, 23, 200}));
    EXPECT_EQ(p.format, "");

    const std::pair<int, PixelMode> kinds[] = {{CV_8UC1, PixelMode::L},
                                               {CV_8UC3, PixelMode::RGB},
                                               {CV_8UC4, PixelMode::RGBA},
                                               {CV_16UC1, PixelMode::I16}};
    for (const auto& [type, mode] : kinds) EXPECT_EQ(matToPicture(cv::Mat::zeros(2, 3, type)).mode, mode);
}

TEST(PictureMat, RefusesWhatIsNoPicture) {
    // Float, five channels, 16-bit with three channels and signed 8-bit samples have no pixel
    // mode.
    for (int type : {CV_32FC1, CV_8UC(5), CV_16UC3, CV_8SC1})
        EXPECT_THROW(matToPicture(cv::Mat::zeros(2, 2, type)), PictureError) << cv::typeToString(type);
    EXPECT_THROW(matToPicture(cv::Mat()), PictureError);
    EXPECT_THROW(pictureToMat(Picture()), PictureError);
}

}  // namespace
