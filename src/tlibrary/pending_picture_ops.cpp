// Placeholders until the resampler and the array bridge land.
#include "tlibrary/picture.h"
#include "tlibrary/picture_mat.h"

namespace tlibrary {
Picture resizeLanczos(const Picture&, int, int) { throw PictureError("resizing is not available yet"); }
cv::Mat pictureToMat(const Picture&) { throw PictureError("pixel arrays are not available yet"); }
Picture matToPicture(const cv::Mat&) { throw PictureError("pixel arrays are not available yet"); }
}  // namespace tlibrary
