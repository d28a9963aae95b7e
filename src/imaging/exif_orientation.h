#pragma once
// A photo keeps its pixels as the sensor read them and says in its metadata
// (the EXIF / TIFF orientation tag) how to turn them for viewing. Pictures are
// turned upright as they are read, so that nothing after the reading needs
// the tag and every output looks as the source does in a viewer.
#include <string>

#include "imaging/picture.h"

namespace imaging {

class ByteSource;

// The orientation as the tag defines it: 1 as stored, 2 mirrored left to
// right, 3 turned half round, 4 mirrored top to bottom, 5 mirrored along the
// main diagonal, 6 to be turned a quarter clockwise, 7 mirrored along the
// other diagonal, 8 to be turned a quarter anticlockwise.
//
// Read from a JPEG's EXIF block, a TIFF's first directory, a PNG's eXIf
// chunk and an extended WEBP's EXIF chunk; other formats, a missing tag,
// damaged metadata and values outside 1-8 read as 1. Reads only the container
// structure and the metadata, never the pixel data; errors of the source
// itself (a failed read) are thrown.
int readOrientation(ByteSource& source, const std::string& format);

// Whether a picture of this orientation is upright with its sides swapped.
inline bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Turns the pixels so that the picture shows upright: mirrors and the
// half turn in place, the quarter turns into a new buffer that replaces the
// old one (width and height swap). Palette, colour key and profile stay;
// the key's mask turns with the pixels.
void turnUpright(Picture& picture, int orientation);

}  // namespace imaging
