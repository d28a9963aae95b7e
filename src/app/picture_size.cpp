#include "app/picture_size.h"

#include <QFile>

#include <exception>

#include "imaging/picture.h"

std::optional<QSize> readPictureSize(const QString& path) {
    try {
        const imaging::Picture picture = imaging::openPicture(QFile::encodeName(path).toStdString());
        return QSize(picture.width, picture.height);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
