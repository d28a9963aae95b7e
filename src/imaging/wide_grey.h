#pragma once
// 32-bit grey samples (modes I and F) brought down to the narrower samples
// that most formats store, as the common imaging library does it: integers
// are clipped, floats clipped and truncated.
#include <cstdint>

#include "imaging/picture.h"

namespace imaging {

inline std::uint8_t clippedByte(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// NaN gives 0.
inline std::uint8_t truncatedByte(float v) {
    if (v >= 255.0f) return 255;
    if (v > 0.0f) return static_cast<std::uint8_t>(v);
    return 0;
}

// An I picture as I;16 with every sample clipped to 0 .. 65535.
Picture narrowedToI16(const Picture& picture);

}  // namespace imaging
