// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Picture decodeIco(const std::uint8_t*, std::size_t) { throw PictureError("ICO reading is not available yet"); }
Bytes encodeIco(const Picture&) { throw PictureError("ICO writing is not available yet"); }
}  // namespace tlibrary::codec
