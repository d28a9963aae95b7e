#pragma once
// The web-service client: JSON requests, picture fetches, and the plain GET of
// a web source. Only http and https are fetched, on redirects too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tlibrary/outcome.h"

namespace tlibrary {

struct HttpResponse {
    long status = 0;
    std::vector<std::uint8_t> body;
};

// POST `_postData` (members kept in their order) as JSON; ok only for status 200.
Outcome<HttpResponse> callJsonApi(const std::string& _apiUrl, const nlohmann::ordered_json& _postData);
// GET into memory; ok only for status 200.
Outcome<std::vector<std::uint8_t>> netImageBytes(const std::string& _imgUrl);
// GET into a file; (ok, error text).
std::pair<bool, std::string> downNetImage(const std::string& _imgUrl, const std::string& _savePath);
// GET of a web source without status check; throws std::runtime_error on a transport failure.
HttpResponse httpGet(const std::string& url);

}  // namespace tlibrary
