// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/imageconvert.h"
namespace tlibrary {
ConvertOutcome ImageConvert::convert(ConvertParams&) const { return {false, CODE_UNEXPECTED, std::string("conversion is not available yet")}; }
}  // namespace tlibrary
