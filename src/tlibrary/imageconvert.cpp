#include "tlibrary/imageconvert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tlibrary/aimg.h"
#include "tlibrary/http_client.h"
#include "imaging/picture.h"
#include "imaging/text_case.h"

namespace tlibrary {

using namespace imaging;

namespace {

// A side computed as a real number, truncated toward zero. Values far beyond
// any picture size are refused here, before the conversion to an integer.
std::int64_t truncatedSide(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15)
        throw PictureError("computed picture side is out of range");
    return static_cast<std::int64_t>(std::trunc(value));
}

// Opens the source and writes its format into the record as soon as the
// header is read, before any pixel is decoded: a source whose pixels are
// damaged still names its format.
Picture openSource(ConvertParams& params, const HttpSettings& http) {
    const bool isRemote = isTruthy(params.at("isremote"));
    const std::string source = params.getString("srcpic");
    // Whatever a server answers is taken as the picture; a page that is no
    // picture fails in the decoder. The GET has the service calls' limits
    // (600 s to connect, 600 s between data), so a silent server cannot hold
    // the conversion for ever.
    const std::vector<std::uint8_t> bytes = isRemote ? httpGet(source, http).body : readPictureFile(source);
    try {
        params.set("srcformat", asciiLower(probePicture(bytes.data(), bytes.size()).format));
    } catch (const PictureError&) {
        // No header to name a format by: the decoder says what is wrong.
    }
    try {
        return decodePicture(bytes);
    } catch (const UnidentifiedPictureError&) {
        if (isRemote) throw;
        throw UnidentifiedPictureError("cannot identify image file '" + source + "'");
    }
}

// Whether a rule value equals the whole number `n`: numbers (truth values
// as 0 and 1) are compared as they are, never truncated, so 0.5 is neither
// rule; a text or no value equals no number.
bool ruleIs(const RecordValue& rule, int n) {
    if (const auto* i = std::get_if<std::int64_t>(&rule)) return *i == n;
    if (const auto* d = std::get_if<double>(&rule)) return *d == n;
    if (const auto* b = std::get_if<bool>(&rule)) return (*b ? 1 : 0) == n;
    return false;
}

// The target size under the record's size rule: 0 the width rules, 1 the
// height rules, anything else both sides as given.
std::pair<int, int> targetSize(const Picture& picture, const ConvertParams& params) {
    std::int64_t width = params.getInt("size_w");
    std::int64_t height = params.getInt("size_h");
    const RecordValue& rule = params.at("size_ratio");
    // The ratio is taken first and then applied, so 100 x 100 at width 29
    // gives a height of 28 (100 * 0.29 is just under 29).
    if (ruleIs(rule, 0)) {
        const double ratio = static_cast<double>(width) / picture.width;
        height = truncatedSide(picture.height * ratio);
    } else if (ruleIs(rule, 1)) {
        const double ratio = static_cast<double>(height) / picture.height;
        width = truncatedSide(picture.width * ratio);
    }
    checkPictureSize(width, height);  // refuses 0, negatives and oversized targets
    return {static_cast<int>(width), static_cast<int>(height)};
}

std::optional<int> saveQuality(const ConvertParams& params) {
    if (!params.contains("quality")) return std::nullopt;
    const std::int64_t quality = params.getInt("quality");
    if (quality < INT_MIN || quality > INT_MAX) throw PictureError("quality is out of range");
    return static_cast<int>(quality);
}

}  // namespace

ConvertOutcome ImageConvert::convert(ConvertParams& _params) const {
    try {
        Picture picture = openSource(_params, http_);
        _params.set("srcformat", asciiLower(picture.format));  // also where the header alone could not tell

        // With no step switched on the chain hands back the picture as it is;
        // not calling it then spares a copy of the whole picture.
        if (_params.isOn("isdeblur") || _params.isOn("ishd") || _params.isOn("issharpen")) {
            const Aimg aimg(api_url_imagehd, http_);
            CodedOutcome chain = aimg.clarity(picture, _params);
            if (!chain.ok) return {false, chain.code, chain.err};
            if (!chain.img) throw PictureError("the clarity chain returned no picture");
            picture = std::move(*chain.img);
        }

        if (_params.isOn("isresize")) {
            const auto [width, height] = targetSize(picture, _params);
            picture = resizeLanczos(picture, width, height);
        }

        savePicture(picture, _params.getString("tarpic"), saveQuality(_params));
        return {true, 0, std::nullopt};
    } catch (const std::exception& e) {
        return {false, CODE_UNEXPECTED, std::string(e.what())};
    } catch (...) {
        return {false, CODE_UNEXPECTED, std::string("unknown error")};
    }
}

}  // namespace tlibrary
