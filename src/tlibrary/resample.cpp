// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/picture.h"
namespace tlibrary {
Picture resizeLanczos(const Picture&, int, int) { throw PictureError("resizing is not available yet"); }
}  // namespace tlibrary
