// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Picture decodeJpeg(const std::uint8_t*, std::size_t) { throw PictureError("JPEG reading is not available yet"); }
Bytes encodeJpeg(const Picture&, std::optional<int>) { throw PictureError("JPEG writing is not available yet"); }
}  // namespace tlibrary::codec
