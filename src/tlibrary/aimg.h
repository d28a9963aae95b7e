#pragma once
// The engine's filter object: deblur, sharpen, brightness, the clarity chain,
// the remote HD enlargement, recolouring and background fill.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/picture.h"
#include "tlibrary/http_client.h"
#include "tlibrary/outcome.h"
#include "tlibrary/record.h"

namespace tlibrary {

// Result of the HD step and of the clarity chain: (ok, code, picture, error text).
struct CodedOutcome {
    bool ok = false;
    int code = 0;
    std::optional<imaging::Picture> img;
    std::optional<std::string> err;
};

class Aimg {
public:
    explicit Aimg(std::string _api_url_imagehd = std::string(), HttpSettings _http = HttpSettings())
        : api_url_imagehd(std::move(_api_url_imagehd)), http(std::move(_http)) {}

    // Filters throw on failure (a missing key, an array OpenCV refuses).
    imaging::Picture deblur(const imaging::Picture& _img, const ConvertParams& _param) const;
    imaging::Picture sharpen(const imaging::Picture& _img, const ConvertParams& _param) const;
    imaging::Picture brightness(const imaging::Picture& _img, const ConvertParams& _param) const;
    // Deblur, HD, sharpen, each when its flag is on; throws what the filters throw.
    CodedOutcome clarity(const imaging::Picture& _srcImg, const ConvertParams& _param) const;
    // Never throws: every failure is a result code.
    CodedOutcome imageHd(const imaging::Picture& _img, const ConvertParams& _param) const;

    // Recolouring of an RGBA picture: every pixel that is neither near-white
    // (red, green and blue all 235 or above) nor fully transparent gets new red,
    // green and blue; alpha and all other pixels stay. Both throw on a picture
    // that is not RGBA.
    // One colour: the first three components (clamped to 0..255, fractions cut).
    imaging::Picture changeImageColor(const imaging::Picture& _img, const std::vector<double>& _color) const;
    // Three colours (start, middle, end) laid over the whole picture: type 0
    // vertical, 1 horizontal, 2 diagonal, 3 radial from `center` (default the
    // middle); any other value is vertical. Throws "colors is not valid" first.
    imaging::Picture changeImageGradient(const imaging::Picture& image,
                                         const std::vector<std::vector<double>>& colors, double gradientType,
                                         std::optional<std::pair<double, double>> center = std::nullopt) const;
    // The picture over a background of `_bgColor` (RGBA, or RGB taken as opaque),
    // mixed by its alpha, grey level or bi-level value. Never throws.
    Outcome<imaging::Picture> fillImageBgColor(const imaging::Picture& _img, const std::vector<int>& _bgColor) const;

    const std::string api_url_imagehd;
    const HttpSettings http;  // limits and cancel flag of the HD step's requests
};

}  // namespace tlibrary
