#pragma once
// The engine's filter object: deblur, sharpen, brightness, the clarity chain
// and the remote HD enlargement.
#include <optional>
#include <string>

#include "imaging/picture.h"
#include "tlibrary/http_client.h"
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

    const std::string api_url_imagehd;
    const HttpSettings http;  // limits and cancel flag of the HD step's requests
};

}  // namespace tlibrary
