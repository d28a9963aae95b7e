#include "app/picture_size.h"

#include <QFile>

#include <exception>

#include "imaging/picture.h"

std::optional<QSize> readPictureSize(const QString& path) {
    try {
        // The header is enough: no pixels are decoded, so a large picture does
        // not hold the window and one whose pixels are damaged still has a size.
        const imaging::PictureInfo info = imaging::probePictureFile(QFile::encodeName(path).toStdString());
        return QSize(info.width, info.height);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
