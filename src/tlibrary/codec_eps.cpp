// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/codecs.h"
namespace tlibrary::codec {
Bytes encodeEps(const Picture&) { throw PictureError("EPS writing is not available yet"); }
}  // namespace tlibrary::codec
