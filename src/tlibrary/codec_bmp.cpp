// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Picture decodeBmp(const std::uint8_t*, std::size_t) { throw PictureError("BMP reading is not available yet"); }
Bytes encodeBmp(const Picture&) { throw PictureError("BMP writing is not available yet"); }
Picture decodeDib(const std::uint8_t*, std::size_t, bool) { throw PictureError("DIB reading is not available yet"); }
}  // namespace tlibrary::codec
