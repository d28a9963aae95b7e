#include "imaging/wide_grey.h"

#include <cstring>

namespace imaging {

Picture narrowedToI16(const Picture& picture) {
    Picture out(picture.width, picture.height, PixelMode::I16);
    out.iccProfile = picture.iccProfile;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    const std::uint8_t* in = picture.data.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t v;
        std::memcpy(&v, in + 4 * i, 4);
        // Clipping, not wrapping: -5 gives 0 and 70000 gives 65535.
        const auto narrow = static_cast<std::uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
        std::memcpy(out.data.data() + 2 * i, &narrow, 2);
    }
    return out;
}

}  // namespace imaging
