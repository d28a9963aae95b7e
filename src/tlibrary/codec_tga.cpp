// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
bool looksLikeTga(const std::uint8_t*, std::size_t) { return false; }
Picture decodeTga(const std::uint8_t*, std::size_t) { throw PictureError("TGA reading is not available yet"); }
Bytes encodeTga(const Picture&) { throw PictureError("TGA writing is not available yet"); }
}  // namespace tlibrary::codec
