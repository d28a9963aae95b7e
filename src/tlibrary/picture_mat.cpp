// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/picture_mat.h"
namespace tlibrary {
cv::Mat pictureToMat(const Picture&) { throw PictureError("pixel arrays are not available yet"); }
Picture matToPicture(const cv::Mat&) { throw PictureError("pixel arrays are not available yet"); }
}  // namespace tlibrary
