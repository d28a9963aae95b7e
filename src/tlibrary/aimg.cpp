// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/aimg.h"
namespace tlibrary {
Picture Aimg::deblur(const Picture&, const ConvertParams&) const { throw PictureError("deblur is not available yet"); }
Picture Aimg::sharpen(const Picture&, const ConvertParams&) const { throw PictureError("sharpen is not available yet"); }
Picture Aimg::brightness(const Picture&, const ConvertParams&) const { throw PictureError("brightness is not available yet"); }
CodedOutcome Aimg::clarity(const Picture&, const ConvertParams&) const { throw PictureError("clarity is not available yet"); }
}  // namespace tlibrary
