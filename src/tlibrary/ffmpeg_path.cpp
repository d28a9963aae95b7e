// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/ffmpeg_path.h"
#include <stdexcept>
namespace tlibrary {
void addFFMpegOsPath() { throw std::runtime_error("not available yet"); }
}  // namespace tlibrary
