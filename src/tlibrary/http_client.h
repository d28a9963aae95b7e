#pragma once
// The web-service client: JSON requests, picture fetches, and the plain GET of
// a web source. Only http and https are fetched, on redirects too.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Transport limits of one request (redirects included). A request that breaks
// one fails as a transport error that names the limit.
struct HttpSettings {
    // Longest wait to establish the connection.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(600)};
    // Longest silence: the wait for the next data from the server (a header
    // line or body bytes), from the moment the request is sent; not a limit
    // on the whole exchange.
    std::chrono::milliseconds readTimeout{std::chrono::seconds(600)};
    // Longest a whole request may take, connecting included, however steadily
    // data flows; must be positive.
    std::chrono::milliseconds totalTimeout{std::chrono::minutes(30)};
    // Most body bytes one request collects, counted after any content coding
    // (gzip, br, zstd) is undone, so a small compressed answer cannot unpack
    // into gigabytes. 1 GiB holds any picture up to the pixel limit stored
    // uncompressed at four bytes a pixel.
    std::size_t maxBodyBytes = std::size_t(1) << 30;
    // When set to true, a running request ends at its next progress check and
    // fails as a transport error (used when the window closes mid-download).
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// POST `_postData` (members kept in their order) as JSON; ok only for status 200.
// Every failure without an HTTP answer is the text "Network error".
Outcome<HttpResponse> callJsonApi(const std::string& _apiUrl, const nlohmann::ordered_json& _postData,
                                  const HttpSettings& _settings = HttpSettings());
// GET into memory; ok only for status 200.
Outcome<std::vector<std::uint8_t>> netImageBytes(const std::string& _imgUrl,
                                                 const HttpSettings& _settings = HttpSettings());
// GET into a file; (ok, error text). The body is received whole before the
// file is written, and the file is replaced atomically; a failed fetch or
// write leaves an existing file as it was. Only a writable file in a
// directory that takes no new file is overwritten in place.
std::pair<bool, std::string> downNetImage(const std::string& _imgUrl, const std::string& _savePath,
                                          const HttpSettings& _settings = HttpSettings());
// GET of a web source without status check; throws std::runtime_error on a transport failure.
HttpResponse httpGet(const std::string& url, const HttpSettings& settings = HttpSettings());

// Capacity of the answer body's buffer when the calling thread's last request
// ended, whether it succeeded or broke a limit: never more than that
// request's maxBodyBytes. For tests and benchmarks of the memory a request holds.
std::size_t lastBodyCapacity();

}  // namespace tlibrary
