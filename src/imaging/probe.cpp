#include "imaging/picture.h"

namespace imaging {

PictureInfo probePicture(const std::uint8_t* bytes, std::size_t size) {
    const Picture picture = decodePicture(bytes, size);
    return {picture.format, picture.width, picture.height};
}

PictureInfo probePictureFile(const std::string& path) {
    const Picture picture = openPicture(path);
    return {picture.format, picture.width, picture.height};
}

}  // namespace imaging
