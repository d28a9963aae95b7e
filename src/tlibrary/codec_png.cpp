// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Picture decodePng(const std::uint8_t*, std::size_t) { throw PictureError("PNG reading is not available yet"); }
Bytes encodePng(const Picture&) { throw PictureError("PNG writing is not available yet"); }
}  // namespace tlibrary::codec
