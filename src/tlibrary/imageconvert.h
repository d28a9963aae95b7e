#pragma once
// One complete conversion: open (file or web address), clarity, resize, save.
#include <string>

#include "tlibrary/outcome.h"
#include "tlibrary/record.h"

namespace tlibrary {

class ImageConvert {
public:
    explicit ImageConvert(std::string _api_url_imagehd) : api_url_imagehd(std::move(_api_url_imagehd)) {}
    // Never throws; writes `srcformat` into `_params` once the source is open.
    ConvertOutcome convert(ConvertParams& _params) const;

    const std::string api_url_imagehd;
};

}  // namespace tlibrary
