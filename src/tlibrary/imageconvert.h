#pragma once
// One complete conversion: open (file or web address), clarity, resize, save.
#include <atomic>
#include <memory>
#include <string>

#include "tlibrary/http_client.h"
#include "tlibrary/outcome.h"
#include "tlibrary/record.h"

namespace tlibrary {

class ImageConvert {
public:
    explicit ImageConvert(std::string _api_url_imagehd) : api_url_imagehd(std::move(_api_url_imagehd)) {}
    // Never throws; writes `srcformat` into `_params` once the source is open.
    ConvertOutcome convert(ConvertParams& _params) const;

    // Once the flag is true, a web request of a running conversion ends at
    // once and the conversion fails with code 300.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> _flag) { http_.cancel = std::move(_flag); }

    const std::string api_url_imagehd;

private:
    HttpSettings http_;
};

}  // namespace tlibrary
