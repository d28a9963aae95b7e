#include "tlibrary/aimg.h"

#include <opencv2/imgproc.hpp>

#include <array>

#include "tlibrary/outcome.h"
#include "tlibrary/picture_mat.h"

namespace tlibrary {

using namespace imaging;

namespace {

// A palette picture as its colours: RGB, or RGBA when the palette has
// transparency. Indices past the palette are black, as the common imaging
// library shows them.
Picture paletteColours(const Picture& picture) {
    const bool alpha = picture.hasAlpha();
    Picture out(picture.width, picture.height, alpha ? PixelMode::RGBA : PixelMode::RGB);
    std::array<std::array<std::uint8_t, 4>, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        for (std::size_t c = 0; c < 3 && 3 * i + c < picture.palette.size(); ++c) colours[i][c] = picture.palette[3 * i + c];
        colours[i][3] = i < picture.paletteAlpha.size() ? picture.paletteAlpha[i] : 255;
    }
    const std::size_t bands = alpha ? 4 : 3;
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    if (picture.data.size() != pixels) throw PictureError("picture has no valid pixel data");
    for (std::size_t p = 0; p < pixels; ++p)
        for (std::size_t c = 0; c < bands; ++c) out.data[p * bands + c] = colours[picture.data[p]][c];
    return out;
}

// The array the filters work on. They work on colours: a palette picture is
// filtered as its colours, a bi-level one as grey (its stored 0 and 255).
// CMYK and 16-bit grey are filtered as their stored samples.
cv::Mat filterArray(const Picture& picture) {
    return pictureToMat(picture.mode == PixelMode::P ? paletteColours(picture) : picture);
}

// A filtered array as a new picture; CMYK samples stay CMYK.
Picture filteredPicture(const cv::Mat& array, PixelMode sourceMode) {
    Picture out = matToPicture(array);
    if (sourceMode == PixelMode::CMYK && out.mode == PixelMode::RGBA) out.mode = PixelMode::CMYK;
    return out;
}

}  // namespace

Picture Aimg::deblur(const Picture& _img, const ConvertParams&) const {
    // A normalised box of side 1: every sample comes out as it went in.
    const int kernel_size = 1;
    const cv::Mat kernel =
        cv::Mat::ones(kernel_size, kernel_size, CV_32F) / static_cast<float>(kernel_size * kernel_size);
    cv::Mat out;
    cv::filter2D(filterArray(_img), out, -1, kernel);
    return filteredPicture(out, _img.mode);
}

Picture Aimg::sharpen(const Picture& _img, const ConvertParams& _param) const {
    const cv::Mat array = filterArray(_img);
    cv::Mat blurred;
    cv::GaussianBlur(array, blurred, cv::Size(0, 0), 5);
    const double alpha = _param.getDouble("sharpen_alpha");
    const double beta = _param.getDouble("sharpen_beta");
    cv::Mat out;
    cv::addWeighted(array, alpha, blurred, beta, 0, out);
    return filteredPicture(out, _img.mode);
}

Picture Aimg::brightness(const Picture& _img, const ConvertParams& _param) const {
    const cv::Mat array = filterArray(_img);
    const double alpha = _param.getDouble("brightness_alpha");
    const double beta = _param.getDouble("brightness_beta");
    cv::Mat out;
    cv::convertScaleAbs(array, out, alpha, beta);  // always 8-bit: 16-bit grey comes back as L
    return filteredPicture(out, _img.mode);
}

CodedOutcome Aimg::clarity(const Picture& _srcImg, const ConvertParams& _param) const {
    CodedOutcome result{true, 0, std::nullopt, std::nullopt};
    std::optional<Picture> img;  // empty while the chain's picture is still _srcImg
    const auto current = [&]() -> const Picture& { return img ? *img : _srcImg; };

    if (_param.isOn("isdeblur")) img = deblur(current(), _param);
    if (_param.isOn("ishd")) {
        CodedOutcome hd = imageHd(current(), _param);
        result.ok = hd.ok;
        result.code = hd.code;
        result.err = std::move(hd.err);
        if (hd.ok && hd.img) {
            img = std::move(hd.img);
        } else if (hd.ok) {  // success without a picture would save the wrong one
            result.ok = false;
            result.code = CODE_UNEXPECTED;
            result.err = "the HD step returned no picture";
        }
    }
    if (_param.isOn("issharpen")) img = sharpen(current(), _param);

    result.img = img ? std::move(*img) : _srcImg;
    return result;
}

}  // namespace tlibrary
