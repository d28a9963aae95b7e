// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Picture decodeWebp(const std::uint8_t*, std::size_t) { throw PictureError("WEBP reading is not available yet"); }
Bytes encodeWebp(const Picture&, std::optional<int>) { throw PictureError("WEBP writing is not available yet"); }
}  // namespace tlibrary::codec
