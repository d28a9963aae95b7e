#pragma once
// Pixel size of a picture file, read with the engine's own picture layer so
// that the window accepts what the conversion can read.
#include <QSize>
#include <QString>

#include <optional>

// No value when the file cannot be opened as a picture.
std::optional<QSize> readPictureSize(const QString& path);
