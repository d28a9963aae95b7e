#include "app/picture_size.h"

#include <QFile>

#include <exception>

#include "tlibrary/picture.h"

std::optional<QSize> readPictureSize(const QString& path) {
    try {
        const tlibrary::Picture picture = tlibrary::openPicture(QFile::encodeName(path).toStdString());
        return QSize(picture.width, picture.height);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
