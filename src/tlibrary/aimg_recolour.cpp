/*
 * Recolours RGBA pictures and lays pictures over a background colour. Both recolourings check the
 * picture with requireRgba, copy its bytes, and overwrite red, green and blue only where
 * selected() accepts the pixel, so alpha and the skipped pixels stay as they were.
 * changeImageGradient picks a position from 0 to 1 for each pixel and blends between three colours
 * with toSample. fillImageBgColor accepts RGBA, LA, L and bi-level pictures, uses alpha or grey
 * level as a mask, and turns every exception into a failed Outcome instead of throwing.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "tlibrary/aimg.h"

namespace tlibrary {

using namespace imaging;

namespace {

// Red, green and blue all at or above this count as white and are left alone.
constexpr int white_threshold = 235;

// The mode is checked before the size, so a non-RGBA picture is reported by its mode name. A width
// or height of zero, or a byte count other than rowBytes() times height, is refused before any
// pixel is read.
void requireRgba(const Picture& picture) {
    if (picture.mode != PixelMode::RGBA)
        throw PictureError(std::string("recolouring needs an RGBA picture, not ") + modeName(picture.mode));
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.data.size() != picture.rowBytes() * static_cast<std::size_t>(picture.height))
        throw PictureError("picture has no valid pixel data");
}

bool selected(const std::uint8_t* px) {
    // (240,240,240,255) is near-white and skipped; (240,100,240,255) is selected; a pixel with
    // alpha 0 is never selected, whatever its colour.
    return (px[0] < white_threshold || px[1] < white_threshold || px[2] < white_threshold) && px[3] > 0;
}

// A blended component (0..1 as a float) as an 8-bit sample: scaled in float,
// clamped, then truncated toward zero (127.5 gives 127).
std::uint8_t toSample(float unit) {
    const float scaled = unit * 255.0f;
    // Written as !(scaled > 0) so that NaN also becomes 0.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

std::uint8_t clampedComponent(double value) {
    // NaN is refused here because clamp would not move it into range; other values are clamped and
    // cut, so 300.7 gives 255, 12.9 gives 12 and -4 gives 0.
    if (std::isnan(value)) throw std::invalid_argument("color is not valid");
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Position along the gradient, 0 at its start and 1 at its end; a position
// that cannot be computed (a picture one pixel across) is the start.
double clampedPosition(double pos) {
    // NaN comes from 0/0, for example a horizontal gradient on a picture one pixel wide (x / (w -
    // 1) is 0/0).
    if (std::isnan(pos)) return 0.0;
    return std::clamp(pos, 0.0, 1.0);
}

bool validColors(const std::vector<std::vector<double>>& colors) {
    // Exactly three colours of exactly three components each, every component within 0..255; an
    // alpha component makes the list invalid.
    if (colors.size() != 3) return false;
    for (const auto& colour : colors) {
        if (colour.size() != 3) return false;
        for (double c : colour)
            if (!(c >= 0.0 && c <= 255.0)) return false;  // NaN fails too
    }
    return true;
}

}  // namespace

Picture Aimg::changeImageColor(const Picture& _img, const std::vector<double>& _color) const {
    requireRgba(_img);
    // Components past the third are ignored, so a fourth (alpha) value has no effect.
    if (_color.size() < 3) throw std::invalid_argument("color is not valid");
    const std::uint8_t rgb[3] = {clampedComponent(_color[0]), clampedComponent(_color[1]),
                                 clampedComponent(_color[2])};
    Picture out(_img.width, _img.height, PixelMode::RGBA);
    // Starting from a copy keeps alpha and every unselected pixel unchanged.
    out.data = _img.data;
    for (std::size_t i = 0; i < out.data.size(); i += 4) {
        std::uint8_t* px = &out.data[i];
        if (selected(px)) std::copy(rgb, rgb + 3, px);
    }
    return out;
}

Picture Aimg::changeImageGradient(const Picture& image, const std::vector<std::vector<double>>& colors,
                                  double gradientType, std::optional<std::pair<double, double>> center) const {
    if (!validColors(colors)) throw std::invalid_argument("colors is not valid");
    // Only the exact values 1, 2 and 3 choose a type; 1.5 or -1 fall back to vertical. The colours
    // are checked before the picture, so a bad list is reported even for a non-RGBA picture.
    const int type = (gradientType == 1.0 || gradientType == 2.0 || gradientType == 3.0)
                         ? static_cast<int>(gradientType)
                         : 0;
    requireRgba(image);

    float scaled[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) scaled[c][k] = static_cast<float>(colors[c][k]) / 255.0f;

    const int w = image.width;
    const int h = image.height;
    // The default centre uses integer halves: a width of 5 gives 2, not 2.5.
    const double cx = center ? center->first : static_cast<double>(w / 2);
    const double cy = center ? center->second : static_cast<double>(h / 2);
    // Distance from the picture's middle to a corner: w=4, h=2 gives sqrt(4+1), about 2.236. A
    // centre away from the middle can give positions above 1, which clampedPosition limits to 1.
    const double maxDist = std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0));

    Picture out(w, h, PixelMode::RGBA);
    out.data = image.data;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = row + 4 * static_cast<std::size_t>(x);
            if (!selected(px)) continue;
            double pos;
            switch (type) {
                case 1: pos = static_cast<double>(x) / (w - 1); break;
                // Diagonal: the top-left pixel is 0 and the bottom-right pixel is 1.
                case 2: pos = static_cast<double>(x + y) / (w + h - 2); break;
                case 3: pos = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / maxDist; break;
                default: pos = static_cast<double>(y) / (h - 1); break;
            }
            pos = clampedPosition(pos);
            // Two halves: pos 0.25 gives t=0.5 between start and middle; pos 0.75 gives t=0.5
            // between middle and end; pos exactly 0.5 starts the second half at the middle colour.
            const float* from = pos < 0.5 ? scaled[0] : scaled[1];
            const float* to = pos < 0.5 ? scaled[1] : scaled[2];
            const double t = pos < 0.5 ? 2.0 * pos : 2.0 * (pos - 0.5);
            for (int k = 0; k < 3; ++k) {
                // The blend is done in double, then narrowed to float before scaling, so results
                // match toSample's truncation: a half-way value of 127.5 becomes 127.
                const auto blended = static_cast<float>((1.0 - t) * from[k] + t * to[k]);
                px[k] = toSample(blended);
            }
        }
    }
    return out;
}

Outcome<Picture> Aimg::fillImageBgColor(const Picture& _img, const std::vector<int>& _bgColor) const {
    try {
        // The count is checked first, because the next lines read indices 0 to 2 and possibly 3.
        if (_bgColor.size() != 3 && _bgColor.size() != 4)
            throw std::invalid_argument("background colour needs 3 or 4 components");
        for (int c : _bgColor)
            if (c < 0 || c > 255) throw std::invalid_argument("background colour component out of 0..255");
        // A three-component colour is taken as fully opaque (alpha 255).
        const std::uint8_t fill[4] = {static_cast<std::uint8_t>(_bgColor[0]), static_cast<std::uint8_t>(_bgColor[1]),
                                      static_cast<std::uint8_t>(_bgColor[2]),
                                      static_cast<std::uint8_t>(_bgColor.size() == 4 ? _bgColor[3] : 255)};

        const PixelMode mode = _img.mode;
        // Any other mode is refused; the catch below returns this as a failure with the message.
        if (mode != PixelMode::RGBA && mode != PixelMode::LA && mode != PixelMode::L && mode != PixelMode::Bilevel)
            throw PictureError(std::string("bad transparency mask: a picture of mode ") + modeName(mode) +
                               " has no alpha or grey level");
        if (_img.width <= 0 || _img.height <= 0 ||
            _img.data.size() != _img.rowBytes() * static_cast<std::size_t>(_img.height))
            throw PictureError("picture has no valid pixel data");

        Picture out(_img.width, _img.height, PixelMode::RGBA);
        const std::size_t pixels = static_cast<std::size_t>(_img.width) * _img.height;
        const int bands = bandCount(mode);
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint8_t* in = &_img.data[p * bands];
            std::uint8_t rgba[4];
            int m;
            if (mode == PixelMode::RGBA) {
                std::copy(in, in + 4, rgba);
                m = in[3];
            } else {
                // Grey is copied into red, green and blue; L and bi-level pictures count as
                // opaque.
                rgba[0] = rgba[1] = rgba[2] = in[0];
                rgba[3] = mode == PixelMode::LA ? in[1] : 255;
                // For L the grey level is the mask, so a black pixel becomes the fill colour
                // outright and a white one stays white.
                m = mode == PixelMode::LA ? in[1] : in[0];  // bi-level is stored as 0 or 255
            }
            std::uint8_t* o = &out.data[p * 4];
            // Every channel, alpha included, mixed by the mask and rounded to nearest.
            for (int k = 0; k < 4; ++k)
                o[k] = static_cast<std::uint8_t>((fill[k] * (255 - m) + rgba[k] * m + 127) / 255);
        }
        return Outcome<Picture>::success(std::move(out), std::string());
    } catch (const std::exception& error) {
        // Every exception, including bad arguments and picture errors, ends here as a failed
        // Outcome.
        return Outcome<Picture>::failure(std::string(error.what()));
    } catch (...) {
        return Outcome<Picture>::failure(std::string("unknown error"));
    }
}

}  // namespace tlibrary
