#pragma once
#include <string>

namespace tlibrary {

// With [ffmpeg] autopath = 1 in system.ini, puts <working dir>/ffmpeg in front
// of the search path unless it is already in it.
void addFFMpegOsPath();

}  // namespace tlibrary
