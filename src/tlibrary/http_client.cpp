// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/http_client.h"
#include <stdexcept>
namespace tlibrary {
Outcome<HttpResponse> callJsonApi(const std::string&, const nlohmann::ordered_json&) { return Outcome<HttpResponse>::failure(std::string("Network error")); }
Outcome<std::vector<std::uint8_t>> netImageBytes(const std::string&) { return Outcome<std::vector<std::uint8_t>>::failure(std::string("not available yet")); }
std::pair<bool, std::string> downNetImage(const std::string&, const std::string&) { return {false, "not available yet"}; }
HttpResponse httpGet(const std::string&) { throw std::runtime_error("HTTP is not available yet"); }
}  // namespace tlibrary
