#pragma once
// The mask of a colour key cut from 16 bits (Picture::keyMask): which of the
// pixels at the key are transparent.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/picture.h"

namespace imaging {

inline std::size_t keyMaskBytes(int width, int height) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 7) / 8;
}

inline bool keyMaskBit(const std::uint8_t* mask, std::size_t pixel) { return (mask[pixel >> 3] >> (pixel & 7)) & 1; }

inline void setKeyMaskBit(std::uint8_t* mask, std::size_t pixel) {
    mask[pixel >> 3] = static_cast<std::uint8_t>(mask[pixel >> 3] | 1u << (pixel & 7));
}

// An RGB picture with an 8-bit key and a mask of its size; anything else is
// treated as having no mask.
bool hasKeyMask(const Picture& picture);

// Whether pixel `pixel` (y * width + x) of a picture with a key mask shows as
// transparent: it has the key's colour and its bit is set.
inline bool keyMaskedTransparent(const Picture& picture, std::size_t pixel) {
    const std::uint8_t* p = picture.data.data() + 3 * pixel;
    return p[0] == picture.colourKey[0] && p[1] == picture.colourKey[1] && p[2] == picture.colourKey[2] &&
           keyMaskBit(picture.keyMask.data(), pixel);
}

// The mask of a width x height picture as an L picture, 255 where the bit is
// set, so that it can be turned and resampled as pixels are; and back, a bit
// set where a level is at least half way.
Picture keyMaskLevels(const std::vector<std::uint8_t>& mask, int width, int height);
std::vector<std::uint8_t> keyMaskOfLevels(const Picture& levels);

}  // namespace imaging
