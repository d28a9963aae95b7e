// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Picture decodeTiff(const std::uint8_t*, std::size_t) { throw PictureError("TIFF reading is not available yet"); }
Bytes encodeTiff(const Picture&) { throw PictureError("TIFF writing is not available yet"); }
}  // namespace tlibrary::codec
