/*
 * Tests whether a picture has a usable colour-key mask and converts masks between packed bits and
 * an L picture; a round trip keeps every bit.
 */
#include "imaging/key_mask.h"

namespace imaging {

bool hasKeyMask(const Picture& picture) {
    const std::vector<std::uint16_t>& k = picture.colourKey;
    // Any key component above 255 can never match an 8-bit sample, so such a picture counts as
    // unmasked.
    return picture.mode == PixelMode::RGB && k.size() == 3 && k[0] <= 255 && k[1] <= 255 && k[2] <= 255 &&
           picture.keyMask.size() == keyMaskBytes(picture.width, picture.height) &&
           picture.data.size() == picture.rowBytes() * static_cast<std::size_t>(picture.height);
}

Picture keyMaskLevels(const std::vector<std::uint8_t>& mask, int width, int height) {
    Picture levels(width, height, PixelMode::L);
    for (std::size_t i = 0; i < levels.data.size(); ++i)
        if (keyMaskBit(mask.data(), i)) levels.data[i] = 255;
    return levels;
}

std::vector<std::uint8_t> keyMaskOfLevels(const Picture& levels) {
    std::vector<std::uint8_t> mask(keyMaskBytes(levels.width, levels.height));
    // A level of 128 sets the bit, and 127 leaves it clear.
    for (std::size_t i = 0; i < levels.data.size(); ++i)
        if (levels.data[i] >= 128) setKeyMaskBit(mask.data(), i);
    return mask;
}

}  // namespace imaging
