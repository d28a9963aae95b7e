#pragma once
// Pictures as OpenCV pixel arrays: samples as stored, one channel per band in
// the picture's own band order (no BGR reordering).
#include <opencv2/core.hpp>

#include "imaging/picture.h"

namespace tlibrary {

cv::Mat pictureToMat(const imaging::Picture& picture);
// 8-bit arrays of 1 to 4 channels become L, LA, RGB, RGBA (16-bit 1-channel: I;16);
// the result has no format name.
imaging::Picture matToPicture(const cv::Mat& array);

}  // namespace tlibrary
