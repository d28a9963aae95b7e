// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/aimg.h"
namespace tlibrary {
CodedOutcome Aimg::imageHd(const Picture&, const ConvertParams&) const { return {false, 300, std::nullopt, std::string("HD is not available yet")}; }
}  // namespace tlibrary
