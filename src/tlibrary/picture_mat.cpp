/*
 * Copies pixels between Picture and cv::Mat in both directions, keeping samples and band order as
 * stored. Picture to array maps every pixel mode to an OpenCV element type. Array to picture
 * recognises only five types, so a Bilevel or P picture comes back as L, CMYK comes back as RGBA,
 * and 32-bit arrays are refused.
 */
#include "tlibrary/picture_mat.h"

#include <cstring>

namespace tlibrary {

using namespace imaging;

namespace {

int matType(PixelMode mode) {
    switch (mode) {
        case PixelMode::Bilevel:  // stored as bytes of 0 and 255, a grey plane
        case PixelMode::L:
        case PixelMode::P: return CV_8UC1;  // the plane of palette indices
        case PixelMode::LA: return CV_8UC2;
        case PixelMode::RGB: return CV_8UC3;
        case PixelMode::RGBA:
        case PixelMode::CMYK: return CV_8UC4;
        case PixelMode::I16: return CV_16UC1;
        case PixelMode::I: return CV_32SC1;
        case PixelMode::F: return CV_32FC1;
    }
    // Reached only for a mode value outside the listed enumerators, since each listed case
    // returns.
    throw PictureError("unknown pixel mode");
}

}  // namespace

cv::Mat pictureToMat(const Picture& picture) {
    // The buffer must hold exactly height rows of rowBytes each; any other size, or a zero width
    // or height, throws before anything is copied.
    if (picture.width <= 0 || picture.height <= 0 || picture.data.size() != picture.rowBytes() * picture.height)
        throw PictureError("picture has no valid pixel data");
    cv::Mat array(picture.height, picture.width, matType(picture.mode));
    // A freshly allocated array is continuous, with rows laid out as the picture's.
    std::memcpy(array.data, picture.data.data(), picture.data.size());
    return array;
}

Picture matToPicture(const cv::Mat& array) {
    if (array.dims != 2 || array.empty()) throw PictureError("pixel array is not a two-dimensional picture");
    PixelMode mode;
    if (array.depth() == CV_8U && array.channels() == 1) mode = PixelMode::L;
    else if (array.depth() == CV_8U && array.channels() == 2) mode = PixelMode::LA;
    else if (array.depth() == CV_8U && array.channels() == 3) mode = PixelMode::RGB;
    else if (array.depth() == CV_8U && array.channels() == 4) mode = PixelMode::RGBA;
    else if (array.depth() == CV_16U && array.channels() == 1) mode = PixelMode::I16;
    else
        throw PictureError("cannot make a picture of a pixel array of type " + cv::typeToString(array.type()));

    Picture picture(array.cols, array.rows, mode);
    const std::size_t rowBytes = picture.rowBytes();
    // Copies row by row through ptr(y) because an array that views part of a larger one has rows
    // further apart than their width, and one copy of the whole block would read the wrong bytes.
    for (int y = 0; y < array.rows; ++y) std::memcpy(picture.row(y), array.ptr(y), rowBytes);
    return picture;
}

}  // namespace tlibrary
